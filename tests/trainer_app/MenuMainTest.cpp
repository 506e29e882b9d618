// The trainer's game object without its window: the "window" values it
// writes for the platform, what real and camera input do to the cursor,
// the start-up settings, the failures of the start-up and what shut-down
// saves. The whole program under its own X server is the e2e test.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "GlobalSettings.h"
#include "Utility.h"
#include "app/MenuMain.h"
#include "core/Properties.h"
#include "os/SharedMemory.h"
#include "platform/FrameLoop.h"
#include "platform/Platform.h"
#include "services/CameraInterface.h"
#include "services/GameSettings.h"
#include "services/Options.h"
#include "services/ProgramState.h"
#include "services/Services.h"
#include "services/SpaceToStart.h"
#include "support/InChild.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "support/Wait.h"
#include "x11/Desktop.h"

namespace {

// The protected frame steps, called as the engine would.
class TestMenu : public MenuMain {
public:
    using MenuMain::MenuMain;
    using MenuMain::initialize;
    using MenuMain::update;
};

std::vector<std::string>& blockNamesGiven()
{
    static std::vector<std::string> names;
    return names;
}

// Every test its own camera block, so parallel test processes never share
// one; the block outlives the trainer's handle, so the test removes it.
class CameraBlockName {
public:
    CameraBlockName()
    {
        static int counter = 0;
        name = "tremaven-menu-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
        blockNamesGiven().push_back(name);
        ::setenv("TREMAVEN_CAMERA_BLOCK", name.c_str(), 1);
    }
    ~CameraBlockName()
    {
        ::unsetenv("TREMAVEN_CAMERA_BLOCK");
        os::SharedMemory::unlink(name);
    }
    std::string name;
};

// No camera block of this program is left in the system when it ends.
class NoCameraBlockLeft : public ::testing::Environment {
public:
    void TearDown() override
    {
        for (const std::string& name : blockNamesGiven()) {
            const int fd = ::shm_open(("/" + name).c_str(), O_RDONLY, 0);
            EXPECT_LT(fd, 0) << "left behind: " << name;
            if (fd >= 0)
                ::close(fd);
        }
    }
};
::testing::Environment* const noCameraBlockLeft = ::testing::AddGlobalTestEnvironment(new NoCameraBlockLeft);

std::string windowValue(MenuMain& game, const char* name)
{
    gameplay::Properties* window = game.getConfig()->getNamespace("window", true);
    const char* value = window ? window->getString(name) : nullptr;
    return value ? value : "";
}

}  // namespace

TEST(MenuMain, WindowValuesForThePlatform)
{
    x11::ScreenRect primary;
    const bool display = x11::primaryScreen(primary);
    if (!display)
        primary = {0, 0, 800, 600};  // the constructor's own rectangle below stands in
    struct Case {
        const char* name;
        unsigned flags;
        const char* borderfix;
        int width, height;
    } cases[] = {
        {"test mode", TestMode, nullptr, 1280, 720},
        {"test mode ignores borderfix", TestMode, "true", 1280, 720},
        {"primary screen", 0, nullptr, primary.width, primary.height},
        {"borderfix", 0, "true", primary.width + 2, primary.height + 2},
        {"borderfix false", 0, "false", primary.width, primary.height},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        std::string config = "window\n{\n    title = Tremaven Test\n";
        if (c.borderfix)
            config += std::string("    borderfix = ") + c.borderfix + "\n";
        folder.write("game.config", config + "}\n");
        commandLineFlags = c.flags;
        MenuMain game(-1920, 40, 800, 600);
        EXPECT_EQ(windowValue(game, "width"), std::to_string(c.width));
        EXPECT_EQ(windowValue(game, "height"), std::to_string(c.height));
        EXPECT_EQ(windowValue(game, "x"), "-1920");
        EXPECT_EQ(windowValue(game, "y"), "40");
        EXPECT_EQ(windowValue(game, "screenWidth"), "800");
        EXPECT_EQ(windowValue(game, "screenHeight"), "600");
        EXPECT_EQ(game.getTitle(), "Tremaven Test");
    }
    commandLineFlags = 0;

    TempFolder folder;
    folder.write("game.config", "other\n{\n    title = Elsewhere\n}\n");
    MenuMain game(0, 0, 800, 600);
    EXPECT_EQ(windowValue(game, "width"), "");
    EXPECT_EQ(game.getTitle(), "");
}

TEST(MenuMain, CameraShotsNeverWakeTheCursorRealInputDoes)
{
    TempFolder folder;
    TestMenu game(0, 0, 1280, 720);
    ASSERT_FALSE(game.isCursorHidden());
    game.update(1300);
    ASSERT_TRUE(game.isCursorHidden());
    EXPECT_FALSE(gameplay::Platform::isCursorVisible());

    using M = gameplay::Mouse;
    game.mouseEvent(M::MOUSE_PRESS_LEFT_BUTTON, 300, 200, kCameraMarker);
    game.mouseEvent(M::MOUSE_MOVE, 301, 201, kCameraMarker);
    EXPECT_TRUE(game.isCursorHidden()) << "a camera shot showed the cursor";

    game.mouseEvent(M::MOUSE_MOVE, 310, 210, 0);
    EXPECT_FALSE(game.isCursorHidden());
    EXPECT_TRUE(gameplay::Platform::isCursorVisible());

    game.update(1300);
    ASSERT_TRUE(game.isCursorHidden());
    game.mouseEvent(M::MOUSE_MOVE, 310, 210, 0);
    EXPECT_TRUE(game.isCursorHidden()) << "a move to the same spot is no movement";
    game.mouseEvent(M::MOUSE_PRESS_LEFT_BUTTON, 310, 210, 0);
    EXPECT_FALSE(game.isCursorHidden()) << "a real press shows it";
    // no run exists: every event is still reported as handled
    EXPECT_TRUE(game.mouseEvent(M::MOUSE_RELEASE_LEFT_BUTTON, 310, 210, 0));
}

TEST(MenuMain, StartupSettings)
{
    struct Case {
        const char* name;
        bool spaceFile, spaceFolder;
        const char* programSettings;
        const char* shared;  // ../../Settings/Settings.ini, null: missing
        bool expectSpace, expectPause;
        float expectDelay;
        const char* logged = "";
    } cases[] = {
        {"nothing", false, false, nullptr, nullptr, false, false, 1.25f},
        {"space file", true, false, nullptr, nullptr, true, false, 1.25f},
        {"space folder is no file", false, true, nullptr, nullptr, false, false, 1.25f,
         "Unable to read SpaceToStart.ini: a folder stands in its place"},
        {"pause on last frame", false, false, "pauseonlastframe = true\n", nullptr, false, true, 1.25f},
        {"True is not true", false, false, "pauseonlastframe = True\n", nullptr, false, false, 1.25f},
        {"hide time", false, false, nullptr, "mouseHideTime = 3.5\n", false, false, 3.5f},
        {"a shared file that does not read", false, false, nullptr, "mouseHideTime = 3.5\n[broken\n", false, false,
         1.25f, "Unable to read ../../Settings/Settings.ini: line 2 is not a section header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder root;
        if (c.shared)
            root.write("Settings/Settings.ini", c.shared);
        std::filesystem::create_directories(root.path() / "app/bin");
        std::filesystem::current_path(root.path() / "app/bin");
        if (c.spaceFile)
            root.write("app/bin/SpaceToStart.ini", "StartMessage = Go\n");
        if (c.spaceFolder)
            std::filesystem::create_directories(root.path() / "app/bin/SpaceToStart.ini");
        if (c.programSettings)
            root.write("app/bin/ProgramSettings.ini", c.programSettings);
        startFreshLog();
        setGameSettings(GameSettings::create("ProgramSettings.ini"));
        setSpaceToStart(nullptr);
        pauseOnLastFrame = !c.expectPause;

        CursorAutoHide cursor;
        loadStartupSettings(cursor);
        EXPECT_EQ(getSpaceToStart() != nullptr, c.expectSpace);
        EXPECT_EQ(pauseOnLastFrame.load(), c.expectPause);
        ASSERT_TRUE(getGlobalSettings());
        // the new delay counts from now: just short of it the cursor shows
        EXPECT_EQ(cursor.update(c.expectDelay * 1000 - 10), CursorAutoHide::Change::None);
        EXPECT_EQ(cursor.update(20), CursorAutoHide::Change::Hide);
        expectLogged(c.logged);

        setGameSettings(nullptr);
        setSpaceToStart(nullptr);
        setGlobalSettings(nullptr);
    }
}

// A failed start-up ends the program on the next frame; what the failing
// step logged, and no more, is kept for the trainer's line on stderr.
TEST(MenuMain, StartupFailureEndsTheProgramWithItsMessage)
{
    struct Case {
        const char* name;
        const char* optionsFile;  // null: none
        const char* blockName;
        std::vector<std::string> reasons;  // the failing step's lines, in the log's order
    } cases[] = {
        {"no shot appearance file", nullptr, nullptr,
         {"Unable to read Options/Options.ini: No such file or directory", "Unable to load settings."}},
        {"a shot appearance file that does not read", "[Options]\nShotSize\n", nullptr,
         {"Unable to read Options/Options.ini: line 2 is not a section header, a name = value line or a comment",
          "Unable to load settings."}},
        {"camera block refused",
         "[Options]\nShotSize = 8\n",
         "../escape",
         {"Unable to open the camera block \"../escape\" (a block is named with letters, digits, '-', '_' and '.' "
          "only)",
          "Unable to create camera interface."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        CameraBlockName block;
        if (c.blockName)
            ::setenv("TREMAVEN_CAMERA_BLOCK", c.blockName, 1);
        if (c.optionsFile)
            folder.write("Options/Options.ini", c.optionsFile);
        startFreshLog();
        quitRequested = false;
        std::vector<std::string> kept;
        {
            TestMenu game(0, 0, 1280, 720);
            game.initialize();
            EXPECT_TRUE(quitRequested.load());
            EXPECT_FALSE(game.isDialogOpen()) << "no scene list after a failed start-up";
            EXPECT_FALSE(getGameSettings()) << "the start-up went on after the failure";
            kept = game.getStartFailure();
        }
        const std::string page = finishLog();
        std::vector<std::string> expected = c.reasons;
        expected.emplace_back("Unable to initialize system");
        EXPECT_EQ(kept, expected);
        size_t at = 0;
        for (const std::string& line : expected) {
            const size_t found = page.find("Error: " + line + "</FONT>", at);
            EXPECT_NE(found, std::string::npos) << line << "\n" << page;
            at = found == std::string::npos ? at : found;
        }
        EXPECT_FALSE(getOptions()) << "shut-down left a service";
        quitRequested = false;
    }
}

// A chosen scene whose run cannot be made (here: no services at all, and
// none of the files every run loads) gives the list back with a line saying
// why, instead of a black screen: here the first file a run could not open.
TEST(MenuMain, ASceneThatCannotStartReopensTheListSayingSo)
{
    TempFolder folder;
    startFreshLog();
    selectedScene = "Broken";
    sceneListNotice.clear();
    showNotification = false;
    {
        TestMenu game(0, 0, 1280, 720);
        game.startScene();
        EXPECT_FALSE(game.isGameActive());
        EXPECT_TRUE(game.isDialogOpen()) << "the list did not open again";
        EXPECT_EQ(sceneListNotice, "InstallFileFailed res/Textures/Shot.png");
    }  // the list is asked to close and joined
    finishLog();
    selectedScene.clear();
    sceneListNotice.clear();
    showNotification = true;
}

// Under the scene list, with no run, nothing on the game's screen changes:
// the loop may draw it seldom. The list's end wakes the loop, and the turn
// the wake-up gives takes up what the list left (here: the program ends).
TEST(MenuMain, UnderTheSceneListThereIsNothingToDrawAndItsEndWakesTheLoop)
{
    using gameplay::Platform;
    TempFolder folder;
    std::filesystem::create_directory_symlink(TREMAVEN_SOURCE_DIR "/data/UI", folder.path() / "UI");
    // a list to show: without a scene folder the list fails at once, and
    // the turns below would race its end
    folder.write("Scenes/A/Scene.xml", "<Scene/>");
    startFreshLog();
    selectedScene = "Broken";
    showNotification = false;
    quitRequested = false;
    {
        TestMenu game(0, 0, 1280, 720);
        Platform::setNothingToDraw(true);
        game.update(16);
        EXPECT_FALSE(Platform::isNothingToDraw()) << "no list and no run: the loop is not held back";

        while (gameplay::waitForInputOrWake(-1, 0) != gameplay::WaitResult::Timeout) {
        }
        game.startScene();  // cannot start: the list opens again
        ASSERT_TRUE(game.isDialogOpen());
        for (int turn = 0; turn < 3; ++turn) {
            game.update(500);
            EXPECT_TRUE(Platform::isNothingToDraw()) << "turn " << turn;
        }
        EXPECT_TRUE(game.isDialogOpen()) << "the list did not stay open";
        EXPECT_FALSE(quitRequested.load());

        // the list closes without a choice, as when the display goes
        dialogEndRequested = true;
        // a limit only so that a lost wake-up fails instead of hanging
        EXPECT_EQ(gameplay::waitForInputOrWake(-1, 60000), gameplay::WaitResult::Woken);
        game.update(16);
        EXPECT_TRUE(quitRequested.load());
        EXPECT_FALSE(game.isDialogOpen());
        EXPECT_FALSE(Platform::isNothingToDraw());
    }
    dialogEndRequested = false;
    quitRequested = false;
    finishLog();
    selectedScene.clear();
    sceneListNotice.clear();
    showNotification = true;
}

// The scene list is the end of the start: a thread the system refuses or a
// window that cannot be made ends the program as a start that failed, with
// the line logged for it kept for stderr, not as the user's quit. Each case
// runs in a child, the thread limit being the whole process's; root is
// exempt from it, so that child gives up root first.
TEST(MenuMain, AListThatCannotShowEndsTheStartWithItsLine)
{
    struct Case {
        const char* what;
        bool refuseThreads;
        std::string line;
    };
    const Case cases[] = {
        {"its window cannot be made", false,
         "Unable to create window LoadSceneWindow: UI/English/LoadScene.xml: No such file or directory"},
        {"its thread is refused", true,
         "Unable to create dialog thread (" + std::system_category().message(EAGAIN) + ")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        folder.write("Scenes/A/Scene.xml", "<Scene/>");  // and no skins at all
        // the child, maybe as another user, logs here
        std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
        const int result = runInChild([&] {
            startFreshLog();
            selectedScene = "Broken";
            showNotification = false;
            quitRequested = false;
            TestMenu game(0, 0, 1280, 720);
            const rlimit none{0, 0};
            if (c.refuseThreads && (!becomeOtherUser() || ::setrlimit(RLIMIT_NPROC, &none) != 0))
                return 10;
            while (gameplay::waitForInputOrWake(-1, 0) != gameplay::WaitResult::Timeout) {
            }
            game.startScene();  // cannot start: the list opens again
            // a limit only so that a lost wake-up fails instead of hanging
            if (game.isDialogOpen() && gameplay::waitForInputOrWake(-1, 60000) != gameplay::WaitResult::Woken)
                return 11;
            game.update(16);
            if (game.isDialogOpen())
                return 12;
            if (!quitRequested)
                return 13;
            return game.getStartFailure() == std::vector<std::string>{c.line} ? 0 : 14;
        });
        EXPECT_EQ(result, 0) << "10: no thread limit, 11: no wake-up, 12: the list is still open, 13: the program "
                                "goes on, 14: another line kept";
        EXPECT_EQ(countOf(folder.read("Log.html"), "Error: " + c.line + "</FONT>"), 1) << folder.read("Log.html");
    }
}

TEST(MenuMain, ShutdownSavesTheSettingsAndLeavesTheCameraInactive)
{
    TempFolder folder;
    CameraBlockName block;
    folder.write("ProgramSettings.ini", "spacetostart = false\nzeta = 1\n");
    setOptions(Options::create());
    getOptions()->ShowNotification = false;
    setGameSettings(GameSettings::create("ProgramSettings.ini"));
    getGameSettings()->setBool("pauseonlastframe", true);
    auto camera = CameraInterface::create();
    ASSERT_TRUE(camera);
    camera->setActive(true);
    setCameraInterface(camera);

    shutdownSystem();

    EXPECT_FALSE(camera->isActive());
    EXPECT_FALSE(getCameraInterface());
    EXPECT_FALSE(getGameSettings());
    EXPECT_FALSE(getOptions());
    EXPECT_EQ(folder.read("ProgramSettings.ini"), "pauseonlastframe = true\r\nspacetostart = false\r\nzeta = 1\r\n");
    EXPECT_NE(folder.read("Options/SystemOptions.ini").find("ShowNotification"), std::string::npos);
}

// Without a window there is no trainer: the user gets the engine's reason and
// the log's line, and the program's own exit code, not the engine's.
TEST(MenuMainDeathTest, AWindowThatCannotBeMadeEndsWithOneAndALogLine)
{
    GTEST_FLAG_SET(death_test_style, "fast");  // the child writes into this test's folder
    TempFolder folder;
    // a working folder whose name breaks a line: the line on stderr stays one
    const std::string work = "work\nfolder";
    folder.write(work + "/game.config", "window\n{\n    title = Tremaven\n}\n");
    const std::string runtime = (folder.path() / "runtime").string();
    std::filesystem::create_directories(runtime);
    const auto startWithoutDisplay = [&] {
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::unsetenv("DISPLAY");
        std::filesystem::current_path(folder.path() / work);
        char name[] = "Tremaven";
        char* argv[] = {name, nullptr};
        std::exit(trainerMain(1, argv) == 0 ? 3 : 2);
    };
    // and its one line on stderr, where a terminal or a script sees it: the
    // whole of stderr, the engine's own fatal line held back
    EXPECT_EXIT(startWithoutDisplay(), ::testing::ExitedWithCode(1),
                "^Tremaven did not start: gameplay::Platform::create -- Failed to open the X display; Unable to "
                "initialize platform; see /[^\n]*/work folder/Log\\.html\n$");
    // the engine's reason first, then the trainer's line
    const std::string log = folder.read(work + "/Log.html");
    const size_t reason = log.find("Error: gameplay::Platform::create -- Failed to open the X display.</FONT>");
    const size_t line = log.find("Error: Unable to initialize platform</FONT>");
    EXPECT_NE(reason, std::string::npos) << log;
    EXPECT_NE(line, std::string::npos) << log;
    EXPECT_LT(reason, line) << log;
}

// Started from the launcher, the trainer hands control back to it however
// its run ends, here a start-up that fails on a missing options file: the
// window opens, the first frame ends the program (with 1, and its line on
// stderr), and the launcher named in "../../Settings/Launcher.ini" is
// started.
TEST(MenuMainDeathTest, EndingStartsTheLauncherItCameFrom)
{
    GTEST_FLAG_SET(death_test_style, "fast");  // the child writes into this test's folder
    TempFolder folder;
    folder.write("launcher/menu.sh", "#!/bin/sh\necho started > launched.tmp && mv launched.tmp launched.txt\n");
    ::chmod((folder.path() / "launcher/menu.sh").c_str(), 0755);
    folder.write("Settings/Launcher.ini", (folder.path() / "launcher/menu.sh").string() + "\r\n");
    folder.write("app/bin/game.config", "window\n{\n    title = Tremaven\n}\n");
    const std::string runtime = (folder.path() / "runtime").string();
    std::filesystem::create_directories(runtime);
    const auto runFromTheLauncher = [&] {
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        std::filesystem::current_path(folder.path() / "app/bin");
        char name[] = "Tremaven", launcher[] = "Launcher", testMode[] = "TestMode";
        char* argv[] = {name, testMode, launcher, nullptr};
        std::exit(trainerMain(3, argv));
    };
    EXPECT_EXIT(runFromTheLauncher(), ::testing::ExitedWithCode(1),
                "Tremaven did not start: Unable to read Options/Options\\.ini: No such file or directory; Unable to "
                "load settings; Unable to initialize system; see /[^\n]*/app/bin/Log\\.html\n");
    EXPECT_NE(folder.read("app/bin/Log.html").find("Unable to initialize system"), std::string::npos)
        << folder.read("app/bin/Log.html");
    // the launcher runs on its own: wait for what it writes
    const auto launched = folder.path() / "launcher/launched.txt";
    waitUntil([&launched] { return std::filesystem::exists(launched); });
    EXPECT_EQ(folder.read("launcher/launched.txt"), "started\n");
}
