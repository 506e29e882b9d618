// The engine window on the X server: its size, place and class from the
// configuration, the multisample fall-back, the full-screen mode switch
// and its restore, the message loop with a game that draws, and input sent
// through XTest.
#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "core/Base.h"
#include "os/EndSignals.h"
#include "graphics/OpenGL.h"
#include <GL/glx.h>
#include "platform/Platform.h"
#include "math/Rectangle.h"
#include "RecordingGame.h"
#include "graphics/SpriteBatch.h"
#include "TestDisplay.h"
#include "graphics/Texture.h"
#include "math/Vector4.h"
#include "support/TempFolder.h"
#include "support/Wait.h"
#include "x11/DisplayMode.h"

using namespace gameplay;

namespace {

// Every test here has an X server of its own: they look windows up by
// class, move the pointer, type, and switch the screen's mode, none of
// which may meet another test's windows on a shared server. The server
// outlives the engine's connection, which closes as the process exits.
class OwnXServer : public ::testing::Environment {
public:
    void SetUp() override { static PrivateXServer server; }
    void TearDown() override { keepGlDriversLoaded(); }
};
const auto* ownXServer = ::testing::AddGlobalTestEnvironment(new OwnXServer);

// A working folder with the given configuration (none when empty) and the
// engine's shaders.
std::unique_ptr<TempFolder> gameFolder(const std::string& config)
{
    auto folder = std::make_unique<TempFolder>();
    if (!config.empty())
        folder->write("game.config", config);
    std::filesystem::create_directory_symlink(std::filesystem::path(TREMAVEN_SOURCE_DIR) / "data" / "res",
                                              folder->path() / "res");
    return folder;
}

struct WindowCase {
    const char* name;
    const char* config;
    const char* className;
    const char* title;
    TestDisplay::Geometry expected;
};

void PrintTo(const WindowCase& c, std::ostream* out)
{
    *out << c.name;
}

class WindowFromConfiguration : public ::testing::TestWithParam<WindowCase> {};

TEST_P(WindowFromConfiguration, HasTheSizePlaceAndClassAsked)
{
    const WindowCase& c = GetParam();
    auto folder = gameFolder(c.config);
    TestDisplay test;
    RecordingGame game;
    std::unique_ptr<Platform> platform(Platform::create(&game));

    const Window window = test.findByClass(c.className);
    ASSERT_NE(window, 0u);
    EXPECT_EQ(test.titleOf(window), c.title);
    const TestDisplay::Geometry g = test.geometryOf(window);
    EXPECT_EQ(g.x, c.expected.x);
    EXPECT_EQ(g.y, c.expected.y);
    EXPECT_EQ(g.width, c.expected.width);
    EXPECT_EQ(g.height, c.expected.height);
    EXPECT_EQ(Platform::getDisplayWidth(), (unsigned)c.expected.width);
    EXPECT_EQ(Platform::getDisplayHeight(), (unsigned)c.expected.height);
}

// The screen is 1920 x 1080; windows are centred on it, or on the screen
// size the configuration names, from the configured corner.
const WindowCase windowCases[] = {
    {"NoConfiguration", "", "gameplay", "", {320, 180, 1280, 720}},
    {"EmptyWindowNamespace", "window\n{\n}\n", "gameplay", "", {320, 180, 1280, 720}},
    {"SizeTitleAndClass",
     "window\n{\n    title = Engine Test\n    classname = EngineTest\n    width = 400\n    height = 300\n}\n",
     "EngineTest", "Engine Test", {760, 390, 400, 300}},
    {"CornerAndScreenSize",
     "window\n{\n    x = 100\n    y = 50\n    width = 200\n    height = 100\n    screenWidth = 800\n"
     "    screenHeight = 600\n    resizable = true\n}\n",
     "gameplay", "", {400, 300, 200, 100}},
    {"OnlyAWidth", "window\n{\n    width = 1000\n}\n", "gameplay", "", {460, 180, 1000, 720}},
    {"BorderlessFullScreenKeepsTheMode",
     "window\n{\n    fullscreen = true\n    borderless = true\n    width = 640\n    height = 480\n}\n",
     "gameplay", "", {640, 300, 640, 480}},
    {"FullScreenWithoutASizeTakesTheDesktop",
     "window\n{\n    fullscreen = true\n    borderless = true\n}\n", "gameplay", "", {0, 0, 1920, 1080}},
};

INSTANTIATE_TEST_SUITE_P(Configurations, WindowFromConfiguration, ::testing::ValuesIn(windowCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct FatalCase {
    const char* name;
    const char* config;
    const char* message;
};

void PrintTo(const FatalCase& c, std::ostream* out)
{
    *out << c.name;
}

class FatalConfiguration : public ::testing::TestWithParam<FatalCase> {};

// The process ends after GLX chose a configuration, and Mesa unloads its
// driver on the way out: the leak check then sees the driver's own once-only
// allocations (seen on some machines only) with two frames, the second in
// no module, and no suppression can name it. The full walk of each
// allocation's stack reaches the driver's library, so the suppressions hold
// and leaks of ours are still reported. Only this program's dying children
// walk so, for their cost.
class FullAllocationStacks {
public:
    FullAllocationStacks()
    {
        const char* inherited = std::getenv("ASAN_OPTIONS");
        if (inherited)
            previous_ = inherited;
        ::setenv("ASAN_OPTIONS", (previous_ + ":fast_unwind_on_malloc=0").c_str(), 1);
    }
    ~FullAllocationStacks()
    {
        if (previous_.empty())
            ::unsetenv("ASAN_OPTIONS");
        else
            ::setenv("ASAN_OPTIONS", previous_.c_str(), 1);
    }

private:
    std::string previous_;
};

TEST_P(FatalConfiguration, EndsTheProcessWithTheEngineError)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto folder = gameFolder(GetParam().config);
    const FullAllocationStacks fullStacks;  // read by the child the death test starts
    EXPECT_EXIT(
        {
            RecordingGame game;
            Platform::create(&game);
        },
        ::testing::ExitedWithCode(255), GetParam().message);
}

const FatalCase fatalCases[] = {
    {"NegativeWidth", "window\n{\n    width = -5\n    height = 100\n}\n",
     "gameplay::createWindow -- Failed to create window\\."},
    {"NegativeHeight", "window\n{\n    width = 100\n    height = -1\n}\n",
     "gameplay::createWindow -- Failed to create window\\."},
    // No mode of the size asked, and none of 1280 x 720 either.
    {"FullScreenModeTheMonitorLacks", "window\n{\n    fullscreen = true\n    width = 1000\n    height = 700\n}\n",
     "gameplay::Platform::create -- Failed to start game in full-screen mode with resolution 1280x720\\."},
};

INSTANTIATE_TEST_SUITE_P(Configurations, FatalConfiguration, ::testing::ValuesIn(fatalCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The screen offers at most 4 samples: a count it refuses gives one warning
// with that count and one with the count found, whatever the halvings
// between them.
class SampleFallBack : public ::testing::TestWithParam<int> {};

TEST_P(SampleFallBack, WarnsOnceForTheCountAskedAndOnceForTheCountFound)
{
    const int asked = GetParam();
    auto folder = gameFolder("window\n{\n    samples = " + std::to_string(asked) + "\n}\n");
    RecordingGame game;
    ::testing::internal::CaptureStderr();
    std::unique_ptr<Platform> platform(Platform::create(&game));
    const std::string messages = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(messages,
              "gameplay::initializeGL -- Failed to choose pixel format with WGL_SAMPLES_ARB == " +
                  std::to_string(asked) +
                  ". Attempting to fallback to lower samples setting.\n"
                  "gameplay::initializeGL -- Found pixel format with WGL_SAMPLES_ARB == 4.\n");
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    EXPECT_EQ(samples, 4);
}

INSTANTIATE_TEST_SUITE_P(Counts, SampleFallBack, ::testing::Values(8, 16),
                         [](const auto& info) { return "Asked" + std::to_string(info.param); });

TEST(EngineWindow, FourSamplesNeedNoFallBackAndNoneGiveASingleSampleContext)
{
    auto folder = gameFolder("window\n{\n    samples = 4\n}\n");
    RecordingGame game;
    ::testing::internal::CaptureStderr();
    std::unique_ptr<Platform> platform(Platform::create(&game));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    EXPECT_EQ(samples, 4);
}

// Quits on its first frame.
class QuittingGame : public RecordingGame {
protected:
    void render(float elapsed) override
    {
        RecordingGame::render(elapsed);
        quit();
    }
};

struct FullScreenCase {
    const char* name;
    int addedWidth, addedHeight;  // the mode the monitor is given
    int rate;                     // ... and its refresh rate
    const char* config;
    int width, height;            // the mode and window expected
    bool endByLoop;               // else by deleting the platform
};

void PrintTo(const FullScreenCase& c, std::ostream* out)
{
    *out << c.name;
}

class FullScreen : public ::testing::TestWithParam<FullScreenCase> {};

TEST_P(FullScreen, SwitchesThePrimaryMonitorsModeCoversItAndPutsItBack)
{
    const FullScreenCase& c = GetParam();
    TestDisplay test;
    test.addMode(c.addedWidth, c.addedHeight, c.rate);
    // the virtual server's own mode has no timings: its rate is unknown
    EXPECT_EQ(x11::refreshRate(test.get(), 10, 10), 0.0);
    auto folder = gameFolder(c.config);
    QuittingGame game;
    std::unique_ptr<Platform> platform(Platform::create(&game));

    const TestDisplay::Geometry mode = test.monitorMode();
    EXPECT_EQ(mode.width, c.width);
    EXPECT_EQ(mode.height, c.height);
    EXPECT_EQ(test.screenSize().width, c.width);
    EXPECT_EQ(test.screenSize().height, c.height);
    // Centred on the mode switched to, so it covers the monitor.
    const TestDisplay::Geometry g = test.geometryOf(test.findByClass("gameplay"));
    EXPECT_EQ(g.x, 0);
    EXPECT_EQ(g.y, 0);
    EXPECT_EQ(g.width, c.width);
    EXPECT_EQ(g.height, c.height);
    // the rate the loop paces to where the swap does not wait
    EXPECT_DOUBLE_EQ(x11::refreshRate(test.get(), g.x + g.width / 2, g.y + g.height / 2), c.rate);

    if (c.endByLoop)
        EXPECT_EQ(platform->runMessageLoop(), 0);
    else
        platform.reset();
    EXPECT_EQ(test.monitorMode().width, 1920);
    EXPECT_EQ(test.monitorMode().height, 1080);
    EXPECT_EQ(test.screenSize().width, 1920);
    EXPECT_EQ(test.screenSize().height, 1080);
}

const FullScreenCase fullScreenCases[] = {
    {"ModeOfTheSizeAsked", 1024, 768, 60, "window\n{\n    fullscreen = true\n    width = 1024\n    height = 768\n}\n",
     1024, 768, true},
    {"NoModeOfThatSizeGives1280x720", 1280, 720, 50,
     "window\n{\n    fullscreen = true\n    width = 1000\n    height = 700\n}\n", 1280, 720, false},
};

INSTANTIATE_TEST_SUITE_P(Configurations, FullScreen, ::testing::ValuesIn(fullScreenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Sends itself a signal from its first update.
class SignalledGame : public RecordingGame {
public:
    explicit SignalledGame(int signal = SIGTERM) : signal_(signal) {}

protected:
    void update(float) override
    {
        RecordingGame::update(0);
        if (std::count(calls.begin(), calls.end(), "update") == 1)
            raise(signal_);
    }

private:
    int signal_;
};

// In a death test's child: the window in full screen at 1024 x 768, then
// `leave`. The game and the platform are held where the leak checker sees
// them, since the child never returns.
void leaveFullScreen(TestDisplay& test, int signal, void (*leave)(Platform*, RecordingGame&))
{
    static SignalledGame game(signal);
    static Platform* platform = Platform::create(&game);
    keepGlDriversLoaded();
    if (test.monitorMode().width == 1024)
        leave(platform, game);
}

TEST(EngineWindow, AFatalErrorOrATerminationSignalInFullScreenStillRestoresTheMode)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TestDisplay test;
    test.addMode(1024, 768);
    auto folder = gameFolder("window\n{\n    fullscreen = true\n    width = 1024\n    height = 768\n}\n");

    EXPECT_EXIT(leaveFullScreen(test, SIGTERM, [](Platform*, RecordingGame&) { ENGINE_FATAL("Stopping in full screen."); }),
                ::testing::ExitedWithCode(255), "Stopping in full screen");
    EXPECT_EQ(test.monitorMode().width, 1920);
    EXPECT_EQ(test.monitorMode().height, 1080);

    // A termination signal ends the loop through the game's shut-down, with
    // the mode back, and leaves the end of the process to the program.
    const auto endLoop = [](Platform* platform, RecordingGame& game) {
        const int result = platform->runMessageLoop();
        const bool shutDown = std::count(game.calls.begin(), game.calls.end(), "finalize") == 1;
        std::exit(result == 0 && shutDown && os::endSignal() == SIGTERM ? 7 : 8);
    };
    EXPECT_EXIT(leaveFullScreen(test, SIGTERM, endLoop), ::testing::ExitedWithCode(7), "");
    EXPECT_EQ(test.monitorMode().width, 1920);
    EXPECT_EQ(test.monitorMode().height, 1080);

    // SIGQUIT still ends the process by itself, once the mode is back.
    EXPECT_EXIT(leaveFullScreen(test, SIGQUIT, endLoop), ::testing::KilledBySignal(SIGQUIT), "");
    EXPECT_EQ(test.monitorMode().width, 1920);
    EXPECT_EQ(test.monitorMode().height, 1080);
}

// In a window, with no mode switched, each signal that asks a program to
// end ends the loop through the game's shut-down; the process lives on for
// the program's own end.
class EndSignalInAWindow : public ::testing::TestWithParam<int> {};

TEST_P(EndSignalInAWindow, EndsTheLoopThroughTheShutDown)
{
    auto folder = gameFolder("");
    os::forgetEndSignal();
    SignalledGame game(GetParam());
    std::unique_ptr<Platform> platform(Platform::create(&game));
    EXPECT_EQ(platform->runMessageLoop(), 0);
    EXPECT_EQ(os::endSignal(), GetParam());
    EXPECT_EQ(std::count(game.calls.begin(), game.calls.end(), "update"), 1) << "frames after the signal";
    EXPECT_EQ(std::count(game.calls.begin(), game.calls.end(), "finalize"), 1) << "no shut-down";
    EXPECT_EQ(game.getState(), Game::UNINITIALIZED);
    platform.reset();
    os::forgetEndSignal();
}

INSTANTIATE_TEST_SUITE_P(Signals, EndSignalInAWindow, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// Draws a red quad through a sprite batch and reads the back buffer before
// the swap; quits after a few frames.
class DrawingGame : public RecordingGame {
public:
    ~DrawingGame() override
    {
        delete batch;
        if (texture)
            texture->release();
    }

    int initializeCount = 0;
    int updatesBeforeInitialize = 0;
    unsigned char inside[4] = {};
    unsigned char outside[4] = {};

protected:
    void initialize() override
    {
        RecordingGame::initialize();
        ++initializeCount;
        const unsigned char white[16] = {255, 255, 255, 255, 255, 255, 255, 255,
                                         255, 255, 255, 255, 255, 255, 255, 255};
        texture = Texture::create(GL_RGBA, 2, 2, white);
        batch = SpriteBatch::create(texture);
    }
    void update(float elapsed) override
    {
        if (initializeCount == 0)
            ++updatesBeforeInitialize;
        RecordingGame::update(elapsed);
    }
    void render(float elapsed) override
    {
        RecordingGame::render(elapsed);
        clear(CLEAR_COLOR_DEPTH, Vector4(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
        batch->start();
        batch->draw(Rectangle(40.0f, 30.0f, 20.0f, 10.0f), Rectangle(0.0f, 0.0f, 2.0f, 2.0f),
                    Vector4(1.0f, 0.0f, 0.0f, 1.0f));
        batch->finish();
        if (++frames == 3) {
            glReadBuffer(GL_BACK);
            const int height = (int)getHeight();
            glReadPixels(50, height - 1 - 35, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, inside);
            glReadPixels(10, height - 1 - 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, outside);
            quit();
        }
    }

private:
    Texture* texture = nullptr;
    SpriteBatch* batch = nullptr;
    int frames = 0;
};

TEST(EngineWindow, TheLoopInitializesOnceDrawsSpritesAndEndsWithZeroOnQuit)
{
    auto folder = gameFolder("window\n{\n    width = 320\n    height = 200\n}\n");
    TestDisplay test;
    DrawingGame game;
    std::unique_ptr<Platform> platform(Platform::create(&game));
    // Vsync stays on only where the screen offers swap control (Xvfb's
    // does not list it); otherwise it reads off.
    const char* extensions = glXQueryExtensionsString(test.get(), DefaultScreen(test.get()));
    EXPECT_EQ(Platform::isVsync(), std::strstr(extensions, "_swap_control") != nullptr);
    Platform::setCursorVisible(false);
    EXPECT_FALSE(Platform::isCursorVisible());
    Platform::setCursorVisible(true);
    EXPECT_TRUE(Platform::isCursorVisible());
    EXPECT_EQ(platform->runMessageLoop(), 0);
    EXPECT_EQ(game.initializeCount, 1);
    EXPECT_EQ(game.updatesBeforeInitialize, 0);
    EXPECT_EQ(game.calls.front(), "initialize");
    EXPECT_EQ(std::count(game.calls.begin(), game.calls.end(), "render"), 3);
    EXPECT_EQ(std::count(game.calls.begin(), game.calls.end(), "finalize"), 0);  // quit does not finalize
    EXPECT_EQ(game.getWidth(), 320u);
    EXPECT_EQ(game.getViewport().height, 200.0f);
    EXPECT_EQ(game.inside[0], 255);
    EXPECT_EQ(game.inside[1], 0);
    EXPECT_EQ(game.inside[2], 0);
    EXPECT_EQ(game.outside[0], 0);
}

// Sends input through XTest once its first frame has run, and quits when
// the input has come back (or it never will).
class InputGame : public RecordingGame {
public:
    InputGame(TestDisplay& test, std::function<void(TestDisplay&, Window)> send, size_t expectedCount)
        : test(test), send(std::move(send)), expectedCount(expectedCount)
    {
    }
    bool sent = false;

protected:
    void update(float) override
    {
        if (!sent) {
            sent = true;
            started = std::chrono::steady_clock::now();
            send(test, test.findByClass("gameplay"));
            test.flush();
            return;
        }
        if (input().size() >= expectedCount || std::chrono::steady_clock::now() - started > kWaitBound)
            quit();
    }
    void render(float) override {}

private:
    TestDisplay& test;
    std::function<void(TestDisplay&, Window)> send;
    size_t expectedCount;
    std::chrono::steady_clock::time_point started;
};

TEST(EngineWindow, XTestKeysReachTheGameWithTheirCodes)
{
    auto folder = gameFolder("window\n{\n    width = 400\n    height = 300\n}\n");
    TestDisplay test;
    const std::vector<std::string> expected = {"key 0 97",  "key 2 97",  "key 1 97",  "key 0 225", "key 0 66",
                                               "key 2 66",  "key 1 66",  "key 1 225", "key 0 8",   "key 2 8",
                                               "key 1 8",   "key 0 4177", "key 1 4177", "key 0 13", "key 2 13",
                                               "key 1 13"};
    InputGame game(
        test,
        [](TestDisplay& t, Window window) {
            const TestDisplay::Geometry g = t.geometryOf(window);
            t.moveTo(g.x + 10, g.y + 10);  // keys follow the pointer without a window manager
            t.key(XK_a, true);
            t.key(XK_a, false);
            t.key(XK_Shift_L, true);
            t.key(XK_b, true);
            t.key(XK_b, false);
            t.key(XK_Shift_L, false);
            t.key(XK_BackSpace, true);
            t.key(XK_BackSpace, false);
            t.key(XK_Left, true);
            t.key(XK_Left, false);
            t.key(XK_Return, true);
            t.key(XK_Return, false);
        },
        expected.size() + 1);
    std::unique_ptr<Platform> platform(Platform::create(&game));
    EXPECT_EQ(platform->runMessageLoop(), 0);
    std::vector<std::string> keys;
    for (const std::string& line : game.input()) {
        if (line.rfind("key", 0) == 0)
            keys.push_back(line);
    }
    EXPECT_EQ(keys, expected);
}

TEST(EngineWindow, XTestMouseReachesTheGameWithTouchesAndTheWheel)
{
    auto folder = gameFolder("window\n{\n    width = 400\n    height = 300\n}\n");
    TestDisplay test;
    const std::vector<std::string> expected = {
        "mouse 7 100 60 0", "mouse 0 100 60 0", "touch 0 100 60 0", "mouse 7 120 70 0", "touch 2 120 70 0",
        "mouse 1 120 70 0", "touch 1 120 70 0", "mouse 8 120 70 -1", "mouse 8 120 70 1", "mouse 5 120 70 0",
        "mouse 6 120 70 0"};
    InputGame game(
        test,
        [](TestDisplay& t, Window window) {
            const TestDisplay::Geometry g = t.geometryOf(window);
            t.moveTo(g.x + 100, g.y + 60);
            t.flush();
            t.button(1, true);
            t.flush();
            t.moveTo(g.x + 120, g.y + 70);
            t.flush();
            t.button(1, false);
            t.button(5, true);
            t.button(5, false);
            t.button(4, true);
            t.button(4, false);
            t.button(3, true);
            t.button(3, false);
        },
        expected.size());
    std::unique_ptr<Platform> platform(Platform::create(&game));
    EXPECT_EQ(platform->runMessageLoop(), 0);
    EXPECT_EQ(game.input(), expected);
}

TEST(EngineWindow, ClosingTheWindowShutsTheGameDownAndEndsTheLoop)
{
    auto folder = gameFolder("");
    TestDisplay test;
    InputGame game(test, [](TestDisplay& t, Window window) { t.sendClose(window); }, 1000);
    std::unique_ptr<Platform> platform(Platform::create(&game));
    EXPECT_EQ(platform->runMessageLoop(), 0);
    EXPECT_EQ(std::count(game.calls.begin(), game.calls.end(), "finalize"), 1);
    EXPECT_EQ(game.getState(), Game::UNINITIALIZED);
}

TEST(EngineWindow, ClosingBeforeTheFirstFrameEndsTheLoopWithoutInitializeOrFinalize)
{
    auto folder = gameFolder("");
    TestDisplay test;
    QuittingGame game;  // should the close be lost, it ends after one frame
    std::unique_ptr<Platform> platform(Platform::create(&game));
    test.sendClose(test.findByClass("gameplay"));
    EXPECT_EQ(platform->runMessageLoop(), 0);
    EXPECT_EQ(game.calls, std::vector<std::string>{});
    EXPECT_EQ(game.getState(), Game::UNINITIALIZED);
}

// Stands in for a window manager until the first window asks to be mapped:
// then sends it a close and maps it. The engine's create is waiting for the
// map at that moment, so the close reaches it inside that wait.
class CloseAtMapRequest {
public:
    CloseAtMapRequest()
    {
        XSelectInput(manager_.get(), DefaultRootWindow(manager_.get()), SubstructureRedirectMask);
        manager_.flush();
        thread_ = std::thread([this] { run(); });
    }
    ~CloseAtMapRequest() { finish(); }

    // Waits for the close to be sent; whether create had not returned then.
    bool sentWhileCreating()
    {
        finish();
        return sentWhileCreating_;
    }
    std::atomic<bool> createReturned{false};

private:
    void finish()
    {
        if (thread_.joinable())
            thread_.join();
    }
    void run()
    {
        Display* display = manager_.get();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            if (!XPending(display)) {
                pollfd descriptor{ConnectionNumber(display), POLLIN, 0};
                poll(&descriptor, 1, 20);
                continue;
            }
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == ConfigureRequest) {
                const XConfigureRequestEvent& request = event.xconfigurerequest;
                XWindowChanges changes{request.x, request.y, request.width, request.height, request.border_width,
                                       request.above, request.detail};
                XConfigureWindow(display, request.window, (unsigned)request.value_mask, &changes);
            } else if (event.type == MapRequest) {
                sentWhileCreating_ = !createReturned;
                manager_.sendClose(event.xmaprequest.window);
                XMapWindow(display, event.xmaprequest.window);
                manager_.flush();
                return;
            }
        }
    }

    TestDisplay manager_;
    std::thread thread_;
    bool sentWhileCreating_ = false;
};

TEST(EngineWindow, ACloseThatComesWhileCreateWaitsIsKeptAndEndsTheLoop)
{
    auto folder = gameFolder("");
    QuittingGame game;  // should the close be lost, it ends after one frame
    std::unique_ptr<Platform> platform;
    {
        CloseAtMapRequest manager;
        platform.reset(Platform::create(&game));
        manager.createReturned = true;
        ASSERT_TRUE(manager.sentWhileCreating());
    }
    EXPECT_EQ(platform->runMessageLoop(), 0);
    EXPECT_EQ(game.calls, std::vector<std::string>{});
    EXPECT_EQ(game.getState(), Game::UNINITIALIZED);
}

}  // namespace
