/*
 * Tests the scene list window and the upgrade notice on a headless backend. Each test writes scene
 * folders and settings into a fresh temporary folder and queues steps with headless::script. It
 * then calls show(), which runs the window with those steps as its input and reports whether the
 * window ended properly. The fixture resets the program-wide services and flags before each test
 * and clears the services after, so no outcome carries into the next test. The helpers find the
 * newest window of a class, click named controls, read list rows and make shell scripts that
 * record their arguments, so that updater and browser starts can be checked from files.
 */
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DuiLib.h"
#include "File.h"
#include "HeadlessBackend.h"
#include "Translations.h"
#include "UIThread.h"
#include "Utility.h"
#include "platform/FrameLoop.h"
#include "services/CameraInterface.h"
#include "services/GameSettings.h"
#include "services/Options.h"
#include "services/ProgramState.h"
#include "services/Services.h"
#include "services/SpaceToStart.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "support/Wait.h"
#include "windows/SceneList.h"
#include "windows/Updater.h"

using namespace DuiLib;

namespace {

class SceneListTest : public ::testing::Test {
protected:
    // headless::use() comes first so that every window made in the test uses the headless backend.
    // The UI skins are linked from the source tree while Translations.ini is copied in, and every
    // flag a window may set is reset here.
    void SetUp() override
    {
        headless::use();
        std::filesystem::create_directory_symlink(TREMAVEN_SOURCE_DIR "/data/UI", folder.path() / "UI");
        std::filesystem::copy_file(TREMAVEN_SOURCE_DIR "/data/Translations.ini", folder.path() / "Translations.ini");
        languageName = "English";
        setTranslations(Translations::create("Translations.ini", "English"));
        setGameSettings(GameSettings::create("ProgramSettings.ini"));
        setOptions(Options::create());
        // With no space-to-start object the space box's container stays hidden; only
        // CheckBoxesLoadAndSaveTable sets one, per case.
        setSpaceToStart(nullptr);
        selectedScene.clear();
        pauseOnLastFrame = false;
        quitRequested = false;
        cursorWakeRequested = false;
        gameInputBlocked = false;
        dialogEndRequested = false;
        commandLineFlags = 0;
        // Each test starts with an empty log; finishLog() in TearDown ends it, and some tests call
        // it themselves to read the text.
        startFreshLog();
    }
    void TearDown() override
    {
        setTranslations(nullptr);
        setGameSettings(nullptr);
        setOptions(nullptr);
        setSpaceToStart(nullptr);
        finishLog();
    }

    // A folder counts as a scene only with a Scene.xml file in it, so this writes the smallest
    // such file.
    void scene(const std::string& name) const { folder.write("Scenes/" + name + "/Scene.xml", "<Scene/>"); }

    // Picks the open window of that class with the highest windowId, so the newest window is found
    // when a list was closed and reopened; windows no longer open are skipped.
    static WindowImplBase* windowOf(const std::wstring& className)
    {
        WindowImplBase* found = nullptr;
        for (WindowImplBase* w : detail::windows())
            if (w->isWindow() && w->windowClassName() == className && (!found || w->windowId() > found->windowId()))
                found = w;
        return found;
    }
    // Asserts that both the window and the control exist before clicking, so a renamed control
    // fails under its own name instead of a click landing nowhere. A failed ASSERT returns only
    // from this helper.
    static void press(const std::wstring& className, const wchar_t* control)
    {
        WindowImplBase* window = windowOf(className);
        ASSERT_NE(window, nullptr);
        ASSERT_NE(window->paintManager().findControl(control), nullptr) << toUtf8(control);
        headless::click(headless::screenPoint(*window, control));
    }
    // Returns the text of each row's ListItem child in list order, "?" for a row without one, and
    // an empty vector when the window has no list.
    static std::vector<std::string> rowTexts(WindowImplBase& window)
    {
        std::vector<std::string> out;
        auto* list = dynamic_cast<List*>(window.paintManager().findControl(L"ListContainer"));
        if (!list)
            return out;
        for (int i = 0; i < list->count(); ++i) {
            Control* item = list->itemAt(i)->findByName(L"ListItem");
            out.push_back(item ? toUtf8(item->text()) : "?");
        }
        return out;
    }
    // An executable script at `path` that writes its arguments, one a line,
    // to `record` (relative to the folder it runs in).
    void recordingScript(const std::string& path, const std::string& record) const
    {
        // printf '%s\n' "$@" puts each argument on its own line, so a single -check gives
        // "-check\n". The file is written under a .tmp name and then moved, so awaitFile, which
        // waits only for the name to exist, never reads half a file.
        folder.write(path, "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + record + ".tmp && mv " + record + ".tmp " + record +
                               "\n");
        ::chmod((folder.path() / path).c_str(), 0755);
    }
    // Blocks until the file exists, then returns its contents; paired with recordingScript, the
    // contents are then complete.
    std::string awaitFile(const std::string& relative) const
    {
        waitUntil([&] { return std::filesystem::exists(folder.path() / relative); });
        return folder.read(relative);
    }

    TempFolder folder;
};

// hidden is left out because a file named Replaced sits in it, and kept stays because its Replaced
// is a folder. noscene has no Scene.xml, and folderxml's Scene.xml is a folder, so neither is
// listed.
TEST_F(SceneListTest, ListsSceneFoldersInNameOrderWithoutReplacedOnes)
{
    scene("bravo");
    scene("Alpha");
    scene("charlie");
    scene("hidden");
    folder.write("Scenes/hidden/Replaced", "");
    scene("kept");
    folder.write("Scenes/kept/Replaced/readme", "a folder named Replaced does not hide");
    folder.write("Scenes/noscene/video.ogv", "");
    folder.write("Scenes/folderxml/Scene.xml/x", "");

    // The scene names are read when the window is created, before it shows.
    auto window = LoadScene::create();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->scenes(), (std::vector<std::string>{"Alpha", "bravo", "charlie", "kept"}));

    // While the list shows, this checks that the rows match scenes(), that the first row is
    // selected and that the row layout is as expected. It then selects row 2, charlie, so the next
    // step's Load press picks it.
    headless::script([&] {
        WindowImplBase* w = windowOf(L"LoadSceneWindow");
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(rowTexts(*w), window->scenes());
        auto* list = dynamic_cast<List*>(w->paintManager().findControl(L"ListContainer"));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->currentSelection(), 0);
        EXPECT_EQ(list->itemAt(0)->name(), L"Row");
        EXPECT_EQ(list->itemAt(0)->fixedHeight(), 16);
        EXPECT_EQ(list->itemAt(2)->findByName(L"ListItem")->toolTip(), L"Load charlie scenario");
        list->selectItem(2);
    });
    headless::script([] { press(L"LoadSceneWindow", L"ButtonLoadScene"); });
    EXPECT_TRUE(window->show());
    EXPECT_EQ(window->choice(), LoadScene::Choice::Load);
    EXPECT_EQ(selectedScene, "charlie");
    EXPECT_FALSE(quitRequested);
}

// More scenes than the list shows at once: it opens at its top, the first
// row selected and in view, as with a few.
TEST_F(SceneListTest, MoreScenesThanItShowsOpenAtTheTopWithTheFirstSelectedInView)
{
    // Forty scenes are more than the list holds at once, so its scroll bar must show.
    for (int i = 0; i < 40; ++i)
        scene("Scene " + std::to_string(100 + i));
    auto window = LoadScene::create();
    ASSERT_TRUE(window);
    headless::script([] {
        WindowImplBase* w = windowOf(L"LoadSceneWindow");
        ASSERT_NE(w, nullptr);
        auto* list = dynamic_cast<List*>(w->paintManager().findControl(L"ListContainer"));
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(list->isScrollBarVisible());
        EXPECT_EQ(list->currentSelection(), 0);
        EXPECT_EQ(list->scrollPos(), 0);
        // The first row's top is not above the list's top, so the row is not scrolled out of view.
        EXPECT_GE(list->itemAt(0)->pos().top, list->pos().top);
        press(L"LoadSceneWindow", L"ButtonExit");
    });
    EXPECT_TRUE(window->show());
}

TEST_F(SceneListTest, MissingScenesFolderGivesNoWindowAndAnEmptyListDoesNothingOnLoad)
{
    // Without a Scenes folder create() gives no window; with an empty one it does.
    EXPECT_FALSE(LoadScene::create());
    std::filesystem::create_directory(folder.path() / "Scenes");
    auto window = LoadScene::create();
    ASSERT_TRUE(window);
    // Load with no rows keeps the window open; the next step checks this and exits, which sets
    // quitRequested.
    headless::script([] { press(L"LoadSceneWindow", L"ButtonLoadScene"); });
    headless::script([] {
        EXPECT_NE(windowOf(L"LoadSceneWindow"), nullptr) << "stays open without a scene";
        press(L"LoadSceneWindow", L"ButtonExit");
    });
    EXPECT_TRUE(window->show());
    EXPECT_EQ(window->choice(), LoadScene::Choice::Exit);
    EXPECT_TRUE(selectedScene.empty());
    EXPECT_TRUE(quitRequested);
}

TEST_F(SceneListTest, TitleShowsTheTranslatedVersion)
{
    scene("one");
    auto window = LoadScene::create();
    headless::script([] {
        Control* title = windowOf(L"LoadSceneWindow")->paintManager().findControl(L"Title");
        ASSERT_NE(title, nullptr);
        // The title joins the translated label with the version macro as one string literal.
        EXPECT_EQ(toUtf8(title->text()), "Tremaven Version " TREMAVEN_VERSION);
        press(L"LoadSceneWindow", L"ButtonExit");
    });
    EXPECT_TRUE(window->show());
    EXPECT_EQ(getFileVersionString(), fromUtf8(TREMAVEN_VERSION));
    const std::string version = TREMAVEN_VERSION;
    EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 3);
}

// One row of the check box table: the settings and flags before opening, the boxes to press, the
// closing button, and what must be shown and saved.
struct CheckCase {
    const char* name;
    bool spaceToStartFile;
    const char* programSettings;  // "ProgramSettings.ini" before
    bool pauseBefore;
    std::vector<const wchar_t*> toggles;
    const wchar_t* button;
    bool containerVisible;
    bool spaceBoxShown, pauseBoxShown;  // the states the boxes show on opening
    const char* savedSpace;             // nullptr: not written
    const char* savedPause;
};

TEST_F(SceneListTest, CheckBoxesLoadAndSaveTable)
{
    // In the second case, pause starts true, its box is toggled and Exit is pressed, yet "false"
    // is still saved, so the boxes are saved on either button. spacetostart is never written when
    // no space-to-start object exists.
    const std::vector<CheckCase> cases = {
        {"no space-to-start file: pause still loaded and kept", false, "", true, {}, L"ButtonLoadScene", false, false,
         true, nullptr, "true"},
        {"no space-to-start file: pause toggled off", false, "", true, {L"CheckPauseOnLastFrame"}, L"ButtonExit",
         false, false, true, nullptr, "false"},
        {"space-to-start file: both loaded", true, "spacetostart=false\n", false, {}, L"ButtonLoadScene", true, false,
         false, "false", "false"},
        {"space-to-start file: both toggled", true, "", false, {L"CheckSpaceToStart", L"CheckPauseOnLastFrame"},
         L"ButtonLoadScene", true, true, false, "false", "true"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scene("one");
        // The settings file is rewritten and GameSettings recreated for each case, so no value
        // from the previous case is read.
        folder.write("ProgramSettings.ini", c.programSettings);
        setGameSettings(GameSettings::create("ProgramSettings.ini"));
        setSpaceToStart(c.spaceToStartFile ? SpaceToStart::create("") : nullptr);
        pauseOnLastFrame = c.pauseBefore;

        auto window = LoadScene::create();
        headless::script([&] {
            WindowImplBase* w = windowOf(L"LoadSceneWindow");
            ASSERT_NE(w, nullptr);
            auto* container = w->paintManager().findControl(L"CheckSpaceContainer");
            ASSERT_NE(container, nullptr);
            EXPECT_EQ(container->isVisible(), c.containerVisible);
            auto* space = dynamic_cast<Option*>(w->paintManager().findControl(L"CheckSpaceToStart"));
            auto* pause = dynamic_cast<Option*>(w->paintManager().findControl(L"CheckPauseOnLastFrame"));
            ASSERT_TRUE(space && pause);
            if (c.containerVisible) {
                // The space box is only checked when its container shows.
                EXPECT_EQ(space->isSelected(), c.spaceBoxShown);
                // the box stands beside its label, in the pause box's column
                const auto label = w->paintManager().findControl(L"CheckText")->pos();
                EXPECT_GE(space->pos().left, label.right);
                EXPECT_EQ(space->pos().left, pause->pos().left);
            }
            EXPECT_EQ(pause->isSelected(), c.pauseBoxShown);
            for (const wchar_t* toggle : c.toggles)
                press(L"LoadSceneWindow", toggle);
        });
        headless::script([&] { press(L"LoadSceneWindow", c.button); });
        ASSERT_TRUE(window->show());
        auto settings = getGameSettings();
        const auto& values = settings->getValues();
        if (c.savedSpace) {
            EXPECT_EQ(values.at("spacetostart"), c.savedSpace);
        } else {
            EXPECT_EQ(values.count("spacetostart"), 0u);
        }
        EXPECT_EQ(values.at("pauseonlastframe"), c.savedPause);
        // Besides the settings file, the program-wide pauseOnLastFrame flag must follow the saved
        // value.
        EXPECT_EQ(pauseOnLastFrame.load(), std::string(c.savedPause) == "true");
    }
}

TEST_F(SceneListTest, ClosedWithoutAChoiceOrEndedByTheProgram)
{
    scene("one");
    {
        auto window = LoadScene::create();
        // A window-manager close is no choice: show() still succeeds, but the choice is None and
        // the program does not quit.
        headless::script([] { headless::requestClose(*windowOf(L"LoadSceneWindow")); });
        EXPECT_TRUE(window->show());
        EXPECT_EQ(window->choice(), LoadScene::Choice::None);
        EXPECT_FALSE(quitRequested);
        EXPECT_FALSE(window->endedByProgram());
    }
    {
        auto window = LoadScene::create();
        headless::script([] {
            // The flag is set and headless time is moved on 150, after which the window reports
            // that the program ended it, with no choice.
            dialogEndRequested = true;
            headless::advanceTime(150);
        });
        EXPECT_TRUE(window->show());
        EXPECT_TRUE(window->endedByProgram());
        EXPECT_EQ(window->choice(), LoadScene::Choice::None);
    }
    {
        // no input at all: the display is gone
        dialogEndRequested = false;
        auto window = LoadScene::create();
        // No step is queued, so input ends with the window open: show() fails and the window is
        // gone.
        EXPECT_FALSE(window->show());
        EXPECT_EQ(windowOf(L"LoadSceneWindow"), nullptr);
    }
    {
        // and the thread's next window shows and takes input as usual
        auto window = LoadScene::create();
        // A later window on the same thread still shows and takes a click normally after the
        // failed one.
        headless::script([] { press(L"LoadSceneWindow", L"ButtonExit"); });
        EXPECT_TRUE(window->show());
        EXPECT_TRUE(quitRequested);
    }
}

TEST_F(SceneListTest, UpdateButtonsClearLauncherStartTheirUpdaterAndQuit)
{
    struct Case {
        const wchar_t* button;
        const char* script;
        LoadScene::Choice choice;
    };
    // Each button starts its own updater with -check. The record is written next to the script, so
    // Scenes/Updater.exe gives Scenes/args.txt and Updater.exe gives args.txt.
    for (const Case& c : {Case{L"ButtonUpdate", "Updater.exe", LoadScene::Choice::Update},
                          Case{L"ButtonUpdateScenes", "Scenes/Updater.exe", LoadScene::Choice::UpdateScenes}}) {
        SCOPED_TRACE(toUtf8(c.button));
        scene("one");
        recordingScript(c.script, "args.txt");
        // Both possible records are removed so that awaitFile cannot find one left by the previous
        // case.
        std::filesystem::remove(folder.path() / "Scenes" / "args.txt");
        std::filesystem::remove(folder.path() / "args.txt");
        // After the press the Launcher flag must be cleared and TestMode kept.
        commandLineFlags = Launcher | TestMode;
        quitRequested = false;
        auto window = LoadScene::create();
        headless::script([&] { press(L"LoadSceneWindow", c.button); });
        EXPECT_TRUE(window->show());
        EXPECT_EQ(window->choice(), c.choice);
        EXPECT_TRUE(quitRequested);
        EXPECT_EQ(commandLineFlags.load(), unsigned(TestMode));
        const std::string recordFolder = std::filesystem::path(c.script).parent_path().string();
        EXPECT_EQ(awaitFile((recordFolder.empty() ? "" : recordFolder + "/") + "args.txt"), "-check\n");
    }
}

// Without an updater to start, ending the trainer would leave the user with
// nothing: the list stays, says so on its notice line and in Log.html, and
// the launcher is still started at exit.
TEST_F(SceneListTest, UpdateButtonsWithoutAnUpdaterKeepTheTrainer)
{
    struct Case {
        const wchar_t* button;
        const char* logged;
    };
    for (const Case& c : {Case{L"ButtonUpdate", "Unable to start updater Updater.exe"},
                          Case{L"ButtonUpdateScenes", "Unable to start updater Scenes/Updater.exe"}}) {
        SCOPED_TRACE(toUtf8(c.button));
        scene("one");
        commandLineFlags = Launcher | TestMode;
        quitRequested = false;
        // A fresh log for each case, so finishLog() at the end holds only this case's lines.
        startFreshLog();
        auto window = LoadScene::create();
        headless::script([&] {
            // The notice line starts hidden and must show the translated UpdaterNotStarted text
            // once the press fails to start an updater.
            Control* notice = windowOf(L"LoadSceneWindow")->paintManager().findControl(L"LoadError");
            ASSERT_NE(notice, nullptr);
            EXPECT_FALSE(notice->isVisible());
            press(L"LoadSceneWindow", c.button);
        });
        headless::script([&] {
            WindowImplBase* w = windowOf(L"LoadSceneWindow");
            ASSERT_NE(w, nullptr) << "the list closed";
            Control* notice = w->paintManager().findControl(L"LoadError");
            EXPECT_TRUE(notice->isVisible());
            EXPECT_EQ(toUtf8(notice->text()), translate("UpdaterNotStarted"));
        });
        headless::script([&] {
            std::filesystem::create_directories(TREMAVEN_BINARY_DIR "/screenshots");
            // The screenshot goes to the build tree, outside the temporary folder.
            headless::writePng(*windowOf(L"LoadSceneWindow"), TREMAVEN_BINARY_DIR "/screenshots/LoadScene-NoUpdater.png");
            press(L"LoadSceneWindow", L"ButtonExit");
        });
        EXPECT_TRUE(window->show());
        EXPECT_EQ(window->choice(), LoadScene::Choice::Exit);
        // Unlike a successful update press, a failed one leaves the Launcher flag set.
        EXPECT_EQ(commandLineFlags.load(), unsigned(Launcher | TestMode)) << "the launcher flag was cleared";
        const std::string log = finishLog();
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    }
}

// Real input wakes the cursor and the game's loop, which may be drawing
// seldom under the list; camera shots do neither.
TEST_F(SceneListTest, RealInputWakesTheCursorAndTheLoopCameraInputNeither)
{
    using gameplay::WaitResult;
    // A zero timeout polls once: true only when a wake was already pending, and that wake is
    // taken.
    const auto loopWoken = [] { return gameplay::waitForInputOrWake(-1, 0) == WaitResult::Woken; };
    scene("one");
    auto window = LoadScene::create();
    headless::script([&] {
        WindowImplBase* w = windowOf(L"LoadSceneWindow");
        const Point inside = headless::screenPoint(*w, L"Title");
        cursorWakeRequested = false;
        // Takes every pending wake first so that only this test's input can wake the loop.
        while (loopWoken()) {
        }
        // Events marked with kCameraMarker count as camera shots and must neither request a cursor
        // wake nor wake the loop.
        headless::mouseMove({inside.x + 3, inside.y}, 0, kCameraMarker);
        headless::mouseDown({inside.x + 3, inside.y}, 0, kCameraMarker);
        headless::mouseUp({inside.x + 3, inside.y}, 0, kCameraMarker);
    });
    headless::script([&] {
        EXPECT_FALSE(cursorWakeRequested) << "camera shot";
        EXPECT_FALSE(loopWoken()) << "camera shot";
        const Point inside = headless::screenPoint(*windowOf(L"LoadSceneWindow"), L"Title");
        // Real input to the very point of the camera shot is no move, so nothing wakes.
        headless::mouseMove({inside.x + 3, inside.y});
    });
    headless::script([&] {
        EXPECT_FALSE(cursorWakeRequested) << "a move to where the camera shot already was";
        EXPECT_FALSE(loopWoken()) << "a move to where the camera shot already was";
        const Point inside = headless::screenPoint(*windowOf(L"LoadSceneWindow"), L"Title");
        // Six pixels from there is a real move: it sets cursorWakeRequested and wakes the loop
        // once.
        headless::mouseMove({inside.x + 9, inside.y});
    });
    headless::script([&] {
        EXPECT_TRUE(cursorWakeRequested) << "a real move";
        EXPECT_TRUE(loopWoken()) << "a real move";
        const Point inside = headless::screenPoint(*windowOf(L"LoadSceneWindow"), L"Title");
        // cursorWakeRequested is still set from the last move, so this move must not wake the loop
        // a second time.
        headless::mouseMove({inside.x + 12, inside.y});
    });
    headless::script([&] {
        EXPECT_FALSE(loopWoken()) << "woken again before the game took the first";
        // Clearing the flag here lets the following press wake the loop again.
        cursorWakeRequested = false;
        const Point inside = headless::screenPoint(*windowOf(L"LoadSceneWindow"), L"Title");
        headless::mouseDown({inside.x + 9, inside.y});
        headless::mouseUp({inside.x + 9, inside.y});
    });
    headless::script([&] {
        EXPECT_TRUE(cursorWakeRequested) << "a real press";
        EXPECT_TRUE(loopWoken()) << "a real press";
        press(L"LoadSceneWindow", L"ButtonExit");
    });
    EXPECT_TRUE(window->show());
}

TEST_F(SceneListTest, UpgradeNoticeBlocksGameInputUntilClosedAndSetsTheOption)
{
    for (bool byButton : {true, false}) {
        SCOPED_TRACE(byButton ? "close button" : "window manager close");
        auto notice = UpgradeAvailable::create();
        // Set after create() in each pass, so the CheckDisable press below is seen turning it off.
        getOptions()->ShowNotification = true;
        headless::script([&] {
            // Game input stays blocked while the notice shows and is unblocked once show()
            // returns, by either close.
            EXPECT_TRUE(gameInputBlocked);
            std::filesystem::create_directories(TREMAVEN_BINARY_DIR "/screenshots");
            headless::writePng(*windowOf(L"UpgradeAvailableWindow"), TREMAVEN_BINARY_DIR "/screenshots/UpgradeAvailable.png");
            press(L"UpgradeAvailableWindow", L"CheckDisable");
        });
        headless::script([&] {
            EXPECT_FALSE(getOptions()->ShowNotification);
            if (byButton)
                press(L"UpgradeAvailableWindow", L"ButtonClose");
            else
                headless::requestClose(*windowOf(L"UpgradeAvailableWindow"));
        });
        EXPECT_TRUE(notice->show());
        EXPECT_FALSE(gameInputBlocked);
    }
}

TEST_F(SceneListTest, DownloadPageOpensOnlySecureAddressesAsOneArgument)
{
    std::filesystem::create_directories(folder.path() / "bin");
    // A recording xdg-open is placed first on PATH and writes to an absolute path, so it does not
    // matter which folder it runs in.
    recordingScript("bin/xdg-open", (folder.path() / "opened.txt").string());
    // The caller's PATH is kept and restored after the cases.
    const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    ::setenv("PATH", ((folder.path() / "bin").string() + ":" + oldPath).c_str(), 1);
    struct Case {
        const char* value;
        bool opened;
    };
    // Only the https address without a space is opened, and it must arrive as one argument. http,
    // file, an option-like value, an empty value and an address with a space are refused.
    for (const Case& c : {Case{"https://example.org/index.html", true}, Case{"http://example.org/index.html", false},
                          Case{"file:///etc/passwd", false}, Case{"--help", false}, Case{"", false},
                          Case{"https://example.org/a b", false}}) {
        SCOPED_TRACE(c.value);
        std::filesystem::remove(folder.path() / "opened.txt");
        folder.write("Settings/Settings.ini", std::string("DownloadPage = ") + c.value + "\n");
        EXPECT_EQ(openDownloadPage("Settings/Settings.ini"), c.opened);
        if (c.opened) {
            EXPECT_EQ(awaitFile("opened.txt"), std::string(c.value) + "\n");
        } else {
            // When nothing may be opened, no child process may be left and no record written.
            ASSERT_TRUE(noChildLeft());
            EXPECT_FALSE(std::filesystem::exists(folder.path() / "opened.txt"));
        }
    }
    ::setenv("PATH", oldPath.c_str(), 1);
    ASSERT_TRUE(noChildLeft());
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "opened.txt"));
}

TEST_F(SceneListTest, QuietUpdateUnlessUpdatesAreDisabled)
{
    recordingScript("Updater.exe", "quiet.txt");
    struct Case {
        const char* settings;  // nullptr: no file
        bool started;
    };
    // disableUpdates given as true, TRUE or 1 at the top of the file stops the quiet update.
    // false, maybe, no file, or the key inside an [Other] section each let it start with -quiet.
    for (const Case& c : {Case{nullptr, true}, Case{"disableUpdates = true\n", false},
                          Case{"disableUpdates = TRUE\n", false}, Case{"disableUpdates = 1\n", false},
                          Case{"disableUpdates = false\n", true}, Case{"disableUpdates = maybe\n", true},
                          Case{"[Other]\ndisableUpdates = true\n", true}}) {
        SCOPED_TRACE(c.settings ? c.settings : "no file");
        std::filesystem::remove(folder.path() / "quiet.txt");
        std::filesystem::remove(folder.path() / "Settings.ini");
        if (c.settings)
            folder.write("Settings.ini", c.settings);
        runQuietUpdate("Settings.ini", "");
        if (c.started) {
            EXPECT_EQ(awaitFile("quiet.txt"), "-quiet\n");
        } else {
            ASSERT_TRUE(noChildLeft());
            EXPECT_FALSE(std::filesystem::exists(folder.path() / "quiet.txt"));
        }
    }
}

}  // namespace

namespace {

TEST_F(SceneListTest, ThirtyScenesFitOnSmallAndLargeScreens)
{
    for (int i = 1; i <= 30; ++i)
        scene(formatString("Scene %02d with a longer name", i));
    for (Size screenSize : {Size{1366, 768}, Size{1920, 1080}}) {
        SCOPED_TRACE(screenSize.cx);
        // The work area is 40 pixels shorter than the screen, and the window must fit inside it.
        headless::setScreenSize(screenSize);
        headless::setWorkArea({0, 0, screenSize.cx, screenSize.cy - 40});
        auto window = LoadScene::create();
        headless::script([&] {
            WindowImplBase* w = windowOf(L"LoadSceneWindow");
            const Rect r = w->windowRect();
            EXPECT_GE(r.left, 0);
            EXPECT_GE(r.top, 0);
            EXPECT_LE(r.right, screenSize.cx);
            EXPECT_LE(r.bottom, screenSize.cy - 40);
            auto* list = dynamic_cast<List*>(w->paintManager().findControl(L"ListContainer"));
            ASSERT_NE(list, nullptr);
            ASSERT_EQ(list->count(), 30);
            // every row lies inside the list without scrolling
            const Rect last = list->itemAt(29)->pos();
            EXPECT_LE(last.bottom, list->pos().bottom);
            EXPECT_GT(last.top, list->pos().top);
            const std::string shot = std::string(TREMAVEN_BINARY_DIR "/screenshots/LoadScene-") +
                                     std::to_string(screenSize.cx) + ".png";
            std::filesystem::create_directories(TREMAVEN_BINARY_DIR "/screenshots");
            headless::writePng(*w, shot);
            press(L"LoadSceneWindow", L"ButtonExit");
        });
        EXPECT_TRUE(window->show());
    }
}

}  // namespace
