// How the configuration attaches scripts to the game's events.
#include <gtest/gtest.h>

#include <memory>

#include "core/FileSystem.h"
#include "game/GameScriptTarget.h"
#include "core/Properties.h"
#include "game/ScriptedGameTarget.h"
#include "support/TempFolder.h"

using namespace gameplay;

namespace {

// Writes the text as game.config in the temporary folder and parses it with the resource path set
// to the current directory, so the relative name below finds the file just written. Every caller
// asserts the result is non-null before reading from it.
std::unique_ptr<Properties> configFrom(const TempFolder& folder, const std::string& text)
{
    folder.write("game.config", text);
    FileSystem::setResourcePath("./");
    return std::unique_ptr<Properties>(Properties::create("game.config"));
}

// The configuration has a top-level script key and also a scripts namespace. readSetup keeps the
// single script and returns no callbacks at all, so the namespace is ignored rather than merged
// with it.
TEST(GameScriptSetup, OneScriptFileWinsOverAScriptsNamespace)
{
    TempFolder folder;
    auto config = configFrom(folder, "script = res/game.lua\nscripts\n{\n    update = res/a.lua#onUpdate\n}\n");
    ASSERT_TRUE(config);
    const GameScriptTarget::Setup setup = GameScriptTarget::readSetup(config.get());
    EXPECT_EQ(setup.script, "res/game.lua");
    EXPECT_TRUE(setup.callbacks.empty());
}

// The file lists mouse, initialize, long tap, an unknown key and key, yet the expected callbacks
// come out as initialize, key, mouse, long tap. The order follows the event table, not the file,
// and notAnEvent is dropped. The namespace is found even though it sits inside the game namespace.
TEST(GameScriptSetup, NamedEventsAreTakenInTableOrderFromANestedNamespace)
{
    TempFolder folder;
    auto config = configFrom(folder,
                             "game\n{\n    scripts\n    {\n        mouseEvent = m.lua#mouse\n"
                             "        initialize = i.lua#init\n        gestureLongTapevent = g.lua#tap\n"
                             "        notAnEvent = x.lua#x\n        keyEvent = k.lua#key\n    }\n}\n");
    ASSERT_TRUE(config);
    const GameScriptTarget::Setup setup = GameScriptTarget::readSetup(config.get());
    // There is no script key at any level, so the single-script field stays empty.
    EXPECT_TRUE(setup.script.empty());
    using Callback = std::pair<GameScriptTarget::EventId, std::string>;
    EXPECT_EQ(setup.callbacks, (std::vector<Callback>{{GameScriptTarget::INITIALIZE, "i.lua#init"},
                                                      {GameScriptTarget::KEY_EVENT, "k.lua#key"},
                                                      {GameScriptTarget::MOUSE_EVENT, "m.lua#mouse"},
                                                      {GameScriptTarget::GESTURE_LONG_TAP_EVENT, "g.lua#tap"}}));
}

TEST(GameScriptSetup, NoScriptsNoTarget)
{
    TempFolder folder;
    auto config = configFrom(folder, "window\n{\n    width = 640\n}\n");
    ASSERT_TRUE(config);
    EXPECT_TRUE(GameScriptTarget::readSetup(config.get()).isEmpty());
    // A null Properties pointer is accepted and gives an empty setup, the same as a configuration
    // without scripts.
    EXPECT_TRUE(GameScriptTarget::readSetup(nullptr).isEmpty());
    // Until a game has started its script controller, which installs the
    // Lua target's factory, no target is made even when asked.
    ASSERT_EQ(GameScriptTarget::getFactory(), nullptr);
    // The factory is global state. Without one, create returns null even for a setup that names a
    // script.
    EXPECT_EQ(GameScriptTarget::create(GameScriptTarget::Setup{"a.lua", {}}), nullptr);
    // With the factory, an empty setup still makes none.
    GameScriptTarget::setFactory(ScriptedGameTarget::create);
    // Both fields are empty, so no target is made even though the factory is installed.
    EXPECT_EQ(GameScriptTarget::create(GameScriptTarget::Setup{}), nullptr);
    GameScriptTarget* target = GameScriptTarget::create(GameScriptTarget::Setup{"", {{GameScriptTarget::UPDATE, "f"}}});
    ASSERT_NE(target, nullptr);
    // The cast relies on the installed factory being ScriptedGameTarget::create. The UPDATE
    // callback from the setup must show up as a listener for the matching script event.
    EXPECT_TRUE(dynamic_cast<ScriptedGameTarget*>(target)->hasScriptListener(
        ScriptedGameTarget::getScriptEvent(GameScriptTarget::UPDATE)));
    // The test owns what create returns and deletes it. It then clears the global factory so later
    // tests start without one.
    delete target;
    GameScriptTarget::setFactory(nullptr);
}

// A value that names a variable no namespace defines reads as nothing; it
// must not become a script or a callback (nor bring the program down).
TEST(GameScriptSetup, AnUndefinedVariableGivesNoScriptAndNoCallback)
{
    TempFolder folder;
    // ${nowhere} is defined by no namespace, so the value counts as absent and the setup is empty.
    auto single = configFrom(folder, "script = ${nowhere}\n");
    ASSERT_TRUE(single);
    EXPECT_TRUE(GameScriptTarget::readSetup(single.get()).isEmpty());

    // The first line defines ${dir} as res/. The update value names an undefined variable and is
    // dropped. The render value resolves to res/.
    auto named = configFrom(folder, "${dir} = res/\nscripts\n{\n    update = ${nowhere}\n"
                                    "    render = ${dir}\n}\n");
    ASSERT_TRUE(named);
    const GameScriptTarget::Setup setup = GameScriptTarget::readSetup(named.get());
    using Callback = std::pair<GameScriptTarget::EventId, std::string>;
    // Only the callback whose variable was defined remains.
    EXPECT_EQ(setup.callbacks, (std::vector<Callback>{{GameScriptTarget::RENDER, "res/"}}));
}

// In a signature, [Type] is an enum argument, i an int, u an unsigned, f a float and <Type> an
// object pointer. RecordingScriptTarget::record in the game tests reads these same letters.
TEST(GameScriptSetup, TheEventTableNamesAndSignatures)
{
    EXPECT_STREQ(GameScriptTarget::getEvent(GameScriptTarget::MOUSE_EVENT).name, "mouseEvent");
    EXPECT_STREQ(GameScriptTarget::getEvent(GameScriptTarget::MOUSE_EVENT).signature, "[Mouse::MouseEvent]iii");
    EXPECT_STREQ(GameScriptTarget::getEvent(GameScriptTarget::TOUCH_EVENT).signature, "[Touch::TouchEvent]iiu");
    EXPECT_STREQ(GameScriptTarget::getEvent(GameScriptTarget::GAMEPAD_EVENT).signature,
                 "[Gamepad::GamepadEvent]<Gamepad>");
    EXPECT_STREQ(GameScriptTarget::getEvent(GameScriptTarget::UPDATE).signature, "f");
    EXPECT_STREQ(GameScriptTarget::getTypeName(), "GameScriptTarget");
}

}  // namespace
