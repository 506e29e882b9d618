// The game object's start, frames, shutdown, dispatchers and clear, in the
// engine window (the loop itself is driven by hand here).
#include <gtest/gtest.h>

#include <cstdarg>
#include <chrono>
#include <cstring>
#include <thread>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "animation/AnimationClip.h"
#include "animation/AnimationController.h"
#include "script/ScriptController.h"
#include "core/FileSystem.h"
#include "scene/Node.h"
#include "game/GameScriptTarget.h"
#include "input/Gamepad.h"
#include "physics/AIController.h"
#include "physics/PhysicsController.h"
#include "core/Properties.h"
#include "RecordingGame.h"
#include "graphics/OpenGL.h"
#include "platform/Platform.h"
#include "TestDisplay.h"
#include "support/TempFolder.h"

#include <btBulletDynamicsCommon.h>

using namespace gameplay;

namespace {

// Its TearDown runs once, after every test in the program has finished, and calls
// keepGlDriversLoaded.
class PinGlDrivers : public ::testing::Environment {
public:
    void TearDown() override { keepGlDriversLoaded(); }
};
// The environment is registered during static initialisation, and gtest takes ownership of the
// object passed to it.
const auto* pinGlDrivers = ::testing::AddGlobalTestEnvironment(new PinGlDrivers);

// Records the script events it is asked to fire, with their arguments as
// the event's signature gives them.
std::vector<std::string> scriptCalls;
// fireScriptEventBool returns this value. Tests set it to choose whether the script reports a
// mouse event as consumed, and must reset it to false afterwards.
bool scriptMouseResult = false;

class RecordingScriptTarget : public GameScriptTarget {
public:
    // Records "script " followed by the setup's script path. A setup with only callbacks therefore
    // records "script " with a trailing space.
    explicit RecordingScriptTarget(const Setup& setup) { scriptCalls.push_back("script " + setup.script); }
    // Recording the deletion lets tests see that shutdown destroys the target.
    ~RecordingScriptTarget() override { scriptCalls.push_back("script target deleted"); }

    void fireScriptEvent(EventId event, ...) override
    {
        va_list args;
        va_start(args, event);
        record(event, args);
        va_end(args);
    }
    bool fireScriptEventBool(EventId event, ...) override
    {
        va_list args;
        va_start(args, event);
        record(event, args);
        va_end(args);
        return scriptMouseResult;
    }

private:
    // Reads the variadic arguments in the order the event's signature lists them. For example,
    // touchEvent with signature [Touch::TouchEvent]iiu and arguments TOUCH_MOVE, 3, 4, 2 records
    // "script touchEvent 2 3 4 2". Characters other than the ones handled here consume no
    // argument.
    static void record(EventId event, va_list args)
    {
        std::string line = std::string("script ") + getEvent(event).name;
        for (const char* s = getEvent(event).signature; *s; ++s) {
            if (*s == '[') {
                // Moves to the closing bracket. The loop's increment then steps past it, and the
                // enum is read as an int.
                s = std::strchr(s, ']');
                line += " " + std::to_string(va_arg(args, int));
            } else if (*s == 'i') {
                line += " " + std::to_string(va_arg(args, int));
            } else if (*s == 'u') {
                line += " " + std::to_string(va_arg(args, unsigned int));
            } else if (*s == 'f') {
                // A float passed through varargs arrives promoted to double. The cast truncates
                // it, so an elapsed time of 0.0 records "0".
                line += " " + std::to_string((int)va_arg(args, double));
            } else if (*s == '<') {
                // Skips the type name inside the angle brackets and records only whether the
                // pointer is null.
                s = std::strchr(s, '>');
                line += va_arg(args, void*) ? " object" : " nil";
            }
        }
        scriptCalls.push_back(line);
    }
};

// Matches the signature setFactory expects. Whoever calls create owns the new target.
GameScriptTarget* makeRecordingTarget(const GameScriptTarget::Setup& setup)
{
    return new RecordingScriptTarget(setup);
}

class GameTest : public ::testing::Test {
protected:
    // Deleting a null platform is harmless. Clearing the factory keeps one test's recording or Lua
    // factory from reaching the next test.
    void TearDown() override
    {
        delete platform;
        GameScriptTarget::setFactory(nullptr);
    }

    // A configuration attaching scripts, and a recording script target.
    void useScripts(const std::string& config)
    {
        // This must run before the game is constructed, as every test here does, so the game's
        // configuration and script target see the new file and factory.
        folder.write("game.config", config);
        scriptCalls.clear();
        GameScriptTarget::setFactory(makeRecordingTarget);
    }

    // The window and its context, made for a game already constructed.
    void openWindow(Game& game) { platform = Platform::create(&game); }

    // The RGBA of the back buffer's bottom-left pixel.
    static std::vector<unsigned char> cornerPixel()
    {
        std::vector<unsigned char> pixel(4);
        // clear draws into the back buffer and nothing swaps, so the pixel is read from there.
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        return pixel;
    }

    TempFolder folder;
    Platform* platform = nullptr;
};

class ElapsedGame : public RecordingGame {
public:
    std::vector<float> elapsed;
    void update(float elapsedTime) override
    {
        RecordingGame::update(elapsedTime);
        elapsed.push_back(elapsedTime);
    }
};

// run returns 0 and leaves the game RUNNING. A second run while running returns -1. run itself
// calls no handler: initialize waits for the first frame.
TEST_F(GameTest, WithoutAConfigurationTheGameRunsAndInitializesOnceBeforeTheFirstUpdate)
{
    ElapsedGame game;
    EXPECT_EQ(Game::getInstance(), &game);
    openWindow(game);
    EXPECT_EQ(game.run(), 0);
    EXPECT_EQ(game.getState(), Game::RUNNING);
    EXPECT_EQ(game.run(), -1);
    ASSERT_NE(game.getConfig(), nullptr);
    // The configuration object exists even without a file, but it holds no namespaces.
    EXPECT_EQ(game.getConfig()->getNextNamespace(), nullptr);
    EXPECT_TRUE(game.calls.empty());

    game.frame();
    game.frame();
    game.frame();
    EXPECT_EQ(game.calls, (std::vector<std::string>{"initialize", "update", "render", "update", "render",
                                                    "update", "render"}));
    ASSERT_EQ(game.elapsed.size(), 3u);
    // The first update gets exactly zero elapsed time. Later updates are at least zero.
    EXPECT_EQ(game.elapsed[0], 0.0f);
    EXPECT_GE(game.elapsed[1], 0.0f);
    EXPECT_TRUE(game.isInitialized());
}

// Notes the frame rate it sees at each update, and quits once a little
// more than a second of game time has passed and it has seen two frames
// (on a busy machine the first frame alone may take longer than that).
class FrameRateGame : public RecordingGame {
public:
    // Game time in milliseconds paired with the frame rate the game reported at that moment.
    std::vector<std::pair<double, unsigned>> seen;  // game time, frame rate

protected:
    void update(float) override
    {
        seen.emplace_back(getGameTime(), getFrameRate());
        // Going past 1100 ms makes sure at least one frame falls after the one-second mark.
        if (getGameTime() > 1100.0 && seen.size() >= 2)
            quit();
    }
    void render(float) override {}
};

TEST_F(GameTest, TheFrameRateIsZeroForTheFirstSecondAndThenTheFramesOfThatSecond)
{
    FrameRateGame game;
    openWindow(game);
    // The real message loop drives the frames until quit, then returns 0.
    EXPECT_EQ(platform->runMessageLoop(), 0);
    ASSERT_GE(game.seen.size(), 2u);
    unsigned framesBefore = 0;
    // Every frame before the first second must report a rate of zero. These frames are counted for
    // the check below.
    for (const auto& [time, rate] : game.seen) {
        if (time < 1000.0) {
            EXPECT_EQ(rate, 0u) << "at " << time << " ms";
            ++framesBefore;
        }
    }
    // The frame that crossed the second counted itself too.
    const unsigned last = game.seen.back().second;
    // The last rate may include the frame that crossed the second, so it is framesBefore or
    // framesBefore plus one.
    EXPECT_GE(last, framesBefore);
    EXPECT_LE(last, framesBefore + 1);
}

TEST_F(GameTest, QuitStopsTheFramesWithoutFinalizeAndShutdownFinalizesOnce)
{
    RecordingGame game;
    openWindow(game);
    game.run();
    game.frame();
    // quit sets the state to UNINITIALIZED at once. The following frame draws nothing, and neither
    // it nor the shutdown after it calls finalize.
    game.quit();
    EXPECT_EQ(game.getState(), Game::UNINITIALIZED);
    game.frame();
    game.shutdown();  // nothing left to shut down after quit
    EXPECT_EQ(game.calls, (std::vector<std::string>{"initialize", "update", "render"}));

    RecordingGame other;
    other.run();
    other.frame();
    other.calls.clear();
    // shutdown is called twice on a running game, and finalize is recorded only once.
    other.shutdown();
    other.shutdown();
    EXPECT_EQ(other.calls, (std::vector<std::string>{"finalize"}));
    EXPECT_EQ(other.getState(), Game::UNINITIALIZED);
}

TEST_F(GameTest, AliasesFromTheConfigurationReachTheFileSystem)
{
    // The aliases namespace is handed to the file system when the game is constructed, before run.
    // The config is read from the file written here.
    folder.write("game.config", "aliases\n{\n    logo = textures/logo.png\n}\nwindow\n{\n    width = 5\n}\n");
    RecordingGame game;
    ASSERT_NE(game.getConfig()->getNamespace("window", true), nullptr);
    EXPECT_STREQ(FileSystem::resolvePath("@logo"), "textures/logo.png");
}

TEST_F(GameTest, ScriptEventsFollowTheHandlersAndAConsumedMouseEventStopsAtTheGame)
{
    useScripts("script = res/game.lua\n");
    {
        RecordingGame game;
        openWindow(game);
        game.run();
        game.frame();
        game.calls.clear();
        scriptCalls.clear();

        // Each dispatcher calls the game's handler first and the script after it. The key 'x'
        // arrives as 120.
        game.dispatchKeyEvent(Keyboard::KEY_PRESS, 'x');
        game.dispatchTouchEvent(Touch::TOUCH_MOVE, 3, 4, 2);
        // The script reports false for this event and the game does not consume it, so the
        // dispatch returns false.
        EXPECT_FALSE(game.dispatchMouseEvent(Mouse::MOUSE_MOVE, 5, 6, 7));
        scriptMouseResult = true;
        // The script now reports true, so the dispatch returns true, but the game's handler still
        // received the event.
        EXPECT_TRUE(game.dispatchMouseEvent(Mouse::MOUSE_WHEEL, 5, 6, -1));
        game.consumeMouse = true;
        // The game's handler consumes this press, so the script never sees it; no third mouse line
        // appears in the script record.
        EXPECT_TRUE(game.dispatchMouseEvent(Mouse::MOUSE_PRESS_LEFT_BUTTON, 8, 9, 0));
        scriptMouseResult = false;
        // A resize to the current size reaches neither the game nor the script. Only the 100 by 50
        // resize is delivered.
        game.dispatchResizeEvent(game.getWidth(), game.getHeight());
        game.dispatchResizeEvent(100, 50);

        EXPECT_EQ(game.input(), (std::vector<std::string>{"key 0 120", "touch 2 3 4 2", "mouse 7 5 6 7",
                                                          "mouse 8 5 6 -1", "mouse 0 8 9 0", "resize 100 50"}));
        EXPECT_EQ(scriptCalls,
                  (std::vector<std::string>{"script keyEvent 0 120", "script touchEvent 2 3 4 2",
                                            "script mouseEvent 7 5 6 7", "script mouseEvent 8 5 6 -1",
                                            "script resizeEvent 100 50"}));
        scriptCalls.clear();
        game.shutdown();
        // shutdown fires the script's finalize and then deletes the target.
        EXPECT_EQ(scriptCalls, (std::vector<std::string>{"script finalize", "script target deleted"}));
    }
}

TEST_F(GameTest, TheFrameFiresTheScriptEventsAfterTheHandlers)
{
    useScripts("scripts\n{\n    update = a.lua#u\n}\n");
    RecordingGame game;
    openWindow(game);
    game.run();
    // The setup has only callbacks, so the target is built at run with an empty script path.
    EXPECT_EQ(scriptCalls, (std::vector<std::string>{"script "}));
    scriptCalls.clear();
    game.frame();
    // The first frame fires initialize, then update with elapsed 0, then render to the script.
    EXPECT_EQ(scriptCalls, (std::vector<std::string>{"script initialize", "script update 0", "script render 0"}));
    EXPECT_EQ(game.calls, (std::vector<std::string>{"initialize", "update", "render"}));
}

TEST_F(GameTest, ClearSendsOnlyChangedValuesAndClearsTheBuffers)
{
    RecordingGame game;
    openWindow(game);
    game.run();

    // Red clears the colour buffer, as the corner pixel shows.
    game.clear(Game::CLEAR_COLOR_DEPTH, Vector4(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    std::vector<unsigned char> pixels = cornerPixel();
    EXPECT_EQ(pixels[0], 255);
    EXPECT_EQ(pixels[1], 0);

    // A value changed behind the game's back stays: the game sends only
    // what differs from what it sent last.
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    game.clear(Game::CLEAR_COLOR, Vector4(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    pixels = cornerPixel();
    EXPECT_EQ(pixels[0], 0);
    EXPECT_EQ(pixels[2], 255);

    // Green differs from the cached red, so the game sends it and the buffer turns green.
    game.clear(Game::CLEAR_COLOR, Vector4(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
    pixels = cornerPixel();
    EXPECT_EQ(pixels[1], 255);

    // The new depth and stencil values are checked through GL's state queries and by reading the
    // depth buffer itself.
    game.clear(Game::CLEAR_DEPTH_STENCIL, Vector4(0.0f, 1.0f, 0.0f, 1.0f), 0.25f, 3);
    GLfloat clearDepth = 0.0f;
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &clearDepth);
    EXPECT_EQ(clearDepth, 0.25f);
    GLint clearStencil = 0;
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &clearStencil);
    EXPECT_EQ(clearStencil, 3);
    GLfloat depth = 0.0f;
    glReadPixels(0, 0, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_NEAR(depth, 0.25f, 1e-4);
}

// Appends its updates to the file the script appends to, so the file shows
// the order of the two.
class OrderGame : public RecordingGame {
public:
    void update(float elapsedTime) override
    {
        RecordingGame::update(elapsedTime);
        // Opened in append mode, so each game update and each script update adds one line in the
        // order they ran.
        std::ofstream("order.txt", std::ios::app) << "game\n";
    }
};

std::string readFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(GameTest, AConfiguredScriptsUpdateRunsAfterTheGamesUpdate)
{
    const std::string script = "function update(elapsed)\n"
                               "    local f = io.open('order.txt', 'a')\n"
                               "    f:write('script\\n')\n"
                               "    f:close()\n"
                               "end\n";
    const struct {
        const char* name;
        const char* config;
    } cases[] = {
        {"one script", "script = game.lua\n"},
        {"a scripts namespace", "scripts\n{\n    update = game.lua#update\n}\n"},
    };
    // Each case deletes any old order file and builds a fresh game and window.
    for (const auto& c : cases) {
        folder.write("game.config", c.config);
        folder.write("game.lua", script);
        std::filesystem::remove("order.txt");
        OrderGame game;
        openWindow(game);
        game.run();
        ASSERT_NE(game.getScriptController(), nullptr) << c.name;
        ASSERT_NE(game.getAnimationController(), nullptr) << c.name;
        game.frame();
        game.frame();
        // Two frames produce two game-then-script pairs.
        EXPECT_EQ(readFile("order.txt"), "game\nscript\ngame\nscript\n") << c.name;
        game.shutdown();
        // shutdown removes the animation controller. The script controller object stays but is no
        // longer initialized.
        EXPECT_EQ(game.getAnimationController(), nullptr);
        EXPECT_FALSE(game.getScriptController()->isInitialized());
        // This case does by hand what TearDown does, so the next case starts without a window or
        // the factory the script controller installed.
        delete platform;
        platform = nullptr;
        GameScriptTarget::setFactory(nullptr);
    }
}

// The trainer ends through quit, which runs no shutdown: deleting the game
// must end the Lua state and the running clips itself (LeakSanitizer checks
// the rest at exit), and what outlives the game must not reach them.
TEST_F(GameTest, AGameEndedByQuitAndDeletedLeavesNothingBehind)
{
    folder.write("game.config", "script = game.lua\n");
    folder.write("game.lua", "function update() end\n");
    folder.write("node.lua", "function transformChanged(t) moved = true end\n");
    Node* survivor = nullptr;
    {
        RecordingGame game;
        openWindow(game);
        game.run();
        game.frame();
        // The node is created inside the game's lifetime and kept after the game is destroyed.
        survivor = Node::create("survivor");
        ASSERT_NE(survivor->addScript("node.lua"), nullptr);
        const float from = 0.0f;
        const float to = 1.0f;
        // A one-second clip is started, so the game's animation controller has a clip running when
        // quit is called.
        survivor->createAnimationFromTo("slide", Transform::ANIMATE_TRANSLATE_X, &from, &to, Curve::LINEAR, 1000)
            ->getClip()
            ->play();
        game.frame();
        EXPECT_EQ(game.getAnimationController()->getRunningClipCount(), 1u);
        game.quit();
        game.frame();
    }
    // Scripted and animated, after the game: no Lua call, no controller.
    survivor->translate(1.0f, 0.0f, 0.0f);
    testing::internal::CaptureStderr();
    // Playing the clip with no controller only writes a message to stderr.
    survivor->getAnimation("slide")->getClip()->play();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no animation controller"), std::string::npos);
    survivor->release();
    // Destroying the game clears its instance pointer.
    EXPECT_EQ(Game::getInstance(), nullptr);
}

// Records each gamepad it is told of, by its place in the gamepad list.
class GamepadGame : public RecordingGame {
public:
    // Finds the gamepad's place in the gamepad list. If the pointer is not in the list, the index
    // ends up equal to the count.
    void gamepadEvent(Gamepad::GamepadEvent event, Gamepad* gamepad) override
    {
        unsigned int index = 0;
        while (index < Gamepad::getGamepadCount() && Gamepad::getGamepad(index) != gamepad)
            ++index;
        calls.push_back("gamepad " + std::to_string(event) + " #" + std::to_string(index));
    }
};

// A gamepad form needs the sprite shaders of the default theme.
void writeGamepadForm(const TempFolder& folder)
{
    // Copies the sprite shaders from the source tree into res/shaders in the temporary folder.
    for (const char* shader : {"sprite.vert", "sprite.frag"}) {
        std::ifstream in(std::string(TREMAVEN_SOURCE_DIR) + "/data/res/shaders/" + shader, std::ios::binary);
        folder.write(std::string("res/shaders/") + shader,
                     std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    // A 100 by 100 form with one 20 by 20 button mapped to A.
    folder.write("pad.form", "form pad\n{\n    size = 100, 100\n    button a\n    {\n        size = 20, 20\n"
                             "        mapping = A\n    }\n}\n");
}

TEST_F(GameTest, ConfiguredGamepadsAreAnnouncedToTheGameBeforeAnyScriptExists)
{
    writeGamepadForm(folder);
    // Only top-level namespaces named exactly "gamepad" or "gamepads" that
    // name a form count.
    useScripts("script = res/game.lua\n"
               "gamepad\n{\n    form = pad.form\n}\n"
               "gamepads second\n{\n    form = pad.form\n}\n"
               "gamepads\n{\n}\n"
               "GAMEPAD\n{\n    form = pad.form\n}\n"
               "other\n{\n    gamepad\n    {\n        form = pad.form\n    }\n}\n");
    GamepadGame game;
    openWindow(game);
    game.run();
    // Only the gamepad and gamepads second namespaces count. The empty gamepads namespace has no
    // form, GAMEPAD differs in case, and the nested one is not top-level.
    EXPECT_EQ(Gamepad::getGamepadCount(), 2u);
    EXPECT_EQ(game.calls, (std::vector<std::string>{"gamepad 0 #0", "gamepad 0 #1"}));
    // run announces both gamepads only to the game's handler. The script target's construction is
    // the only script record.
    EXPECT_EQ(scriptCalls, (std::vector<std::string>{"script res/game.lua"}));

    // One added while the game runs reaches the handler and the script.
    game.frame();
    game.calls.clear();
    scriptCalls.clear();
    // A gamepad added while running gets index 2. The script receives it as an object.
    ASSERT_NE(Gamepad::add("pad.form"), nullptr);
    EXPECT_EQ(game.calls, (std::vector<std::string>{"gamepad 0 #2"}));
    EXPECT_EQ(scriptCalls, (std::vector<std::string>{"script gamepadEvent 0 object"}));

    game.shutdown();
    // shutdown removes every gamepad from the list.
    EXPECT_EQ(Gamepad::getGamepadCount(), 0u);
    EXPECT_EQ(Gamepad::getGamepad(0), nullptr);
}

TEST_F(GameTest, ThePhysicsAndAIControllersLiveFromStartupToShutdown)
{
    RecordingGame game;
    // The controllers do not exist until run creates them.
    EXPECT_EQ(game.getPhysicsController(), nullptr);
    EXPECT_EQ(game.getAIController(), nullptr);
    openWindow(game);
    game.run();
    ASSERT_NE(game.getPhysicsController(), nullptr);
    ASSERT_NE(game.getAIController(), nullptr);
    btDiscreteDynamicsWorld* world = game.getPhysicsController()->getWorld();
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->getGravity(), btVector3(0.0f, -9.8f, 0.0f));

    // Each running frame steps the world: a body added falls.
    btSphereShape shape(1.0f);
    btDefaultMotionState motion;
    // Mass 1 with a nonzero inertia, so gravity moves the body.
    btRigidBody body(1.0f, &motion, &shape, btVector3(0.4f, 0.4f, 0.4f));
    world->addRigidBody(&body);
    game.frame();
    // The pause gives the second frame a nonzero elapsed time, so the world has a step to take.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    game.frame();
    EXPECT_LT(body.getLinearVelocity().y(), 0.0f);
    // The body is removed before it goes out of scope, so the world keeps no pointer to it.
    world->removeRigidBody(&body);

    game.shutdown();
    // shutdown destroys both controllers.
    EXPECT_EQ(game.getPhysicsController(), nullptr);
    EXPECT_EQ(game.getAIController(), nullptr);
}

// The trainer's way out: quit, then delete. The gamepads and both
// controllers go with the game (LeakSanitizer checks at exit).
TEST_F(GameTest, AGameEndedByQuitTakesItsGamepadsAndControllersWithIt)
{
    writeGamepadForm(folder);
    folder.write("game.config", "gamepad\n{\n    form = pad.form\n}\n");
    {
        GamepadGame game;
        openWindow(game);
        game.run();
        game.frame();
        ASSERT_EQ(Gamepad::getGamepadCount(), 1u);
        ASSERT_NE(game.getPhysicsController(), nullptr);
        // The game ends through quit and then goes out of scope without shutdown. Its destruction
        // must still remove the gamepad, as the check after the block shows.
        game.quit();
        game.frame();
    }
    EXPECT_EQ(Gamepad::getGamepadCount(), 0u);
}

}  // namespace
