/*
 * Keeps the script events in EventId order, turns the configuration into a Setup and makes the
 * target through whichever factory was installed last. readSetup reads the configuration first,
 * then create hands the result to the factory. With no factory, or with an empty setup, create
 * gives null.
 */
#include "game/GameScriptTarget.h"

#include "core/Properties.h"

namespace gameplay {

namespace {

// The names are what scripts define; "gestureLongTapevent" is spelled as
// existing scripts spell it.
const GameScriptTarget::Event events[GameScriptTarget::EVENT_COUNT] = {
    {"initialize", ""},
    {"finalize", ""},
    {"update", "f"},
    {"render", "f"},
    {"resizeEvent", "ii"},
    {"keyEvent", "[Keyboard::KeyEvent]i"},
    {"touchEvent", "[Touch::TouchEvent]iiu"},
    {"mouseEvent", "[Mouse::MouseEvent]iii"},
    {"gestureSwipeEvent", "iii"},
    {"gesturePinchEvent", "iif"},
    {"gestureTapEvent", "ii"},
    {"gestureLongTapevent", "iif"},
    {"gestureDragEvent", "ii"},
    {"gestureDropEvent", "ii"},
    {"gamepadEvent", "[Gamepad::GamepadEvent]<Gamepad>"},
};

GameScriptTarget::Factory factory = nullptr;

}  // namespace

const GameScriptTarget::Event& GameScriptTarget::getEvent(EventId id)
{
    // The id indexes the table directly, so it must be below EVENT_COUNT.
    return events[id];
}

GameScriptTarget::Setup GameScriptTarget::readSetup(Properties* config)
{
    Setup setup;
    if (!config)
        return setup;
    // A value naming a variable that nothing defines reads as null: no
    // script, no callback.
    if (config->exists("script")) {
        // Returning here leaves any "scripts" namespace unread, even when the "script" value is
        // empty.
        setup.script = config->getString("script", "");
        return setup;
    }
    if (Properties* scripts = config->getNamespace("scripts", true)) {
        // Callbacks come out in table order, at most one per event; an event with no string in the
        // namespace gets no callback.
        for (int i = 0; i < EVENT_COUNT; ++i) {
            if (const char* function = scripts->getString(events[i].name))
                setup.callbacks.emplace_back((EventId)i, function);
        }
    }
    return setup;
}

void GameScriptTarget::setFactory(Factory f)
{
    factory = f;
}

GameScriptTarget::Factory GameScriptTarget::getFactory()
{
    return factory;
}

GameScriptTarget* GameScriptTarget::create(const Setup& setup)
{
    return factory && !setup.isEmpty() ? factory(setup) : nullptr;
}

}  // namespace gameplay
