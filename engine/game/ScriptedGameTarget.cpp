/*
 * Adapts the game's event table to the Lua script target. One shared registry maps each EventId to
 * a registered event, and every new target registers against it. The variadic fire calls forward
 * their argument lists to the script target's list-taking calls.
 */
#include "game/ScriptedGameTarget.h"

namespace gameplay {

namespace {

struct GameEvents {
    ScriptTarget::EventRegistry registry;
    const ScriptTarget::Event* events[GameScriptTarget::EVENT_COUNT];
    GameEvents()
    {
        for (int i = 0; i < GameScriptTarget::EVENT_COUNT; ++i) {
            const GameScriptTarget::Event& event = GameScriptTarget::getEvent((GameScriptTarget::EventId)i);
            // Registration follows table order, so events[i] holds the registered event for
            // EventId i.
            events[i] = registry.addEvent(event.name, event.signature);
        }
    }
};

GameEvents& gameEvents()
{
    // The registry is made on first use and never deleted, so it outlives every target that
    // registered against it.
    static GameEvents* events = new GameEvents();
    return *events;
}

}  // namespace

ScriptedGameTarget::ScriptedGameTarget()
{
    registerEvents(&gameEvents().registry);
}

const ScriptTarget::Event* ScriptedGameTarget::getScriptEvent(EventId id)
{
    return gameEvents().events[id];
}

GameScriptTarget* ScriptedGameTarget::create(const Setup& setup)
{
    ScriptedGameTarget* target = new ScriptedGameTarget();
    // A script file takes the place of per-event callbacks, which matches readSetup leaving the
    // callbacks empty in that case.
    if (!setup.script.empty()) {
        target->addScript(setup.script.c_str());
    } else {
        for (const auto& [event, url] : setup.callbacks)
            target->addScriptCallback(getScriptEvent(event), url.c_str());
    }
    return target;
}

void ScriptedGameTarget::fireScriptEvent(EventId event, ...)
{
    va_list list;
    va_start(list, event);
    fireScriptEventList(getScriptEvent(event), &list);
    va_end(list);
}

bool ScriptedGameTarget::fireScriptEventBool(EventId event, ...)
{
    va_list list;
    va_start(list, event);
    const bool result = fireScriptEventBoolList(getScriptEvent(event), &list);
    va_end(list);
    return result;
}

}  // namespace gameplay
