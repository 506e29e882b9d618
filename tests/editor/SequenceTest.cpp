// The screen sequence as a table: from a screen, with what the user does in
// its window, to the next screen (or the end of the editor).
#include "EditorFixture.h"
#include "support/Wait.h"

#include <functional>

using namespace DuiLib;

namespace {

// One row of the table: the screen to start on, the scripted user step, how a faked zone window
// ends, and the screen and quit flag expected after one runEditorStep.
struct SequenceCase {
    const char* what;
    EditorScreen from;
    bool sceneOnDisk;                  // "Scenes/Alpha" with one branch and video "v.ogv"
    std::function<void()> user;        // one scripted step inside the screen's window
    int zoneWindowEnd;                 // -1: no zone window; else how it ended (WindowEnd::Kind)
    EditorScreen next;
    bool quit;
};

// Asks the window to close the way its close box would, without pressing any control. If no window
// of that class is open, the ASSERT fails and returns from this helper.
void closeWindow(const wchar_t* className)
{
    WindowImplBase* window = EditorFixture::windowOf(className);
    ASSERT_NE(window, nullptr);
    headless::requestClose(*window);
}

}  // namespace

class Sequence : public EditorFixture {
protected:
    // The scene is saved through its own SceneManager, so the global scene stays empty. Rows that
    // start on the open screen must load it through that window.
    void writeScene()
    {
        auto scene = SceneManager::create();
        scene->name = "Alpha";
        scene->newBranch();
        scene->setBranchFilename(0, "v.ogv");
        ASSERT_TRUE(scene->save("Scenes/Alpha/"));
    }
};

TEST_F(Sequence, EachScreenLeadsWhereItsFlagsSay)
{
    using S = EditorScreen;
    // The "closed without a button" rows show that the open screen stays where it is and the
    // branch list reopens itself. Only the exit rows and the input-ended zone row set quit.
    const SequenceCase cases[] = {
        {"open: new scene", S::OpenOrCreateScene, false, [] { press(L"OpenSceneWindow", L"ButtonNewScene"); }, -1,
         S::NewScene, false},
        {"open: exit", S::OpenOrCreateScene, false, [] { press(L"OpenSceneWindow", L"ButtonExit"); }, -1,
         S::OpenOrCreateScene, true},
        {"open: load the first scene", S::OpenOrCreateScene, true,
         [] { press(L"OpenSceneWindow", L"ButtonLoadScene"); }, -1, S::BranchList, false},
        {"open: closed without a button loads nothing", S::OpenOrCreateScene, true,
         [] { closeWindow(L"OpenSceneWindow"); }, -1, S::OpenOrCreateScene, false},
        {"new: create", S::NewScene, false,
         [] {
             // The click gives the name field the focus, so the typed text goes into it.
             press(L"NewSceneWindow", L"EditSceneName");
             headless::type(L"Beta");
             press(L"NewSceneWindow", L"ButtonCreate");
         },
         -1, S::BranchList, false},
        {"new: back", S::NewScene, false, [] { press(L"NewSceneWindow", L"ButtonBack"); }, -1, S::OpenOrCreateScene,
         false},
        {"branches: closed without a button opens again", S::BranchList, true,
         [] { closeWindow(L"QuorlanWindow"); }, -1, S::BranchList, false},
        {"branches: edit zones", S::BranchList, true, [] { press(L"QuorlanWindow", L"ButtonEditZones"); }, -1,
         S::ZoneEdit, false},
        {"branches: exit answered yes", S::BranchList, true,
         [] {
             // Exit on the branch list asks a question first. The next queued step answers it
             // inside the question's own loop.
             press(L"QuorlanWindow", L"ButtonExit");
             headless::script([] { press(L"ConfirmationWindow", L"ButtonYes"); });
         },
         -1, S::BranchList, true},
        {"branches: exit answered no", S::BranchList, true,
         [] {
             press(L"QuorlanWindow", L"ButtonExit");
             headless::script([] { press(L"ConfirmationWindow", L"ButtonNo"); });
             // After No the branch list is still open, so a third step closes it. The result is
             // BranchList with no quit.
             headless::script([] { closeWindow(L"QuorlanWindow"); });
         },
         -1, S::BranchList, false},
        {"zones: window ran", S::ZoneEdit, true, nullptr, WindowEnd::Closed, S::BranchList, false},
        // the scene in memory stays: the branch list says why
        {"zones: window not made", S::ZoneEdit, true, nullptr, WindowEnd::NotMade, S::BranchList, false},
        {"zones: input ended", S::ZoneEdit, true, nullptr, WindowEnd::InputEnded, S::ZoneEdit, true},
    };
    for (const SequenceCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Every row starts with no Scenes folder and a fresh scene manager, so rows share neither
        // files nor branches.
        std::filesystem::remove_all("Scenes");
        setSceneManager(SceneManager::create());
        if (c.sceneOnDisk)
            writeScene();
        // The later screens find the scene loaded, as the open screen leaves it.
        if (c.sceneOnDisk && c.from != S::OpenOrCreateScene) {
            // load takes the scene's folder name under Scenes, not a path.
            ASSERT_TRUE(scene()->load("Alpha"));
            sceneFolderName = "Alpha";
        }
        // These four flags are globals that the step reads and writes, so every row clears all of
        // them.
        quitRequested = newSceneRequested = zoneEditRequested = sceneCreated = false;
        currentScreen = c.from;
        bool zoneWindowRan = false;
        // Only the zone rows install a fake zone window. It reports the row's end kind instead of
        // opening a window. It holds c and zoneWindowRan by reference, which is why it is cleared
        // at the end of the row.
        if (c.zoneWindowEnd >= 0)
            showZoneEditWindow = [&] {
                zoneWindowRan = true;
                WindowEnd end;
                end.kind = WindowEnd::Kind(c.zoneWindowEnd);
                return end;
            };
        // The step is queued before runEditorStep, so it runs inside the window that step opens.
        if (c.user)
            headless::script(c.user);
        runEditorStep();
        EXPECT_EQ(currentScreen, c.next);
        EXPECT_EQ(quitRequested, c.quit);
        // The fake must have run exactly in the rows that installed one, so every ZoneEdit row
        // calls the zone window.
        EXPECT_EQ(zoneWindowRan, c.zoneWindowEnd >= 0);
        // zoneEditRequested may stay set only when the next screen is ZoneEdit itself.
        EXPECT_FALSE(zoneEditRequested && c.next != S::ZoneEdit);
        // Without this, a later row would keep the lambda holding references to this finished
        // iteration.
        showZoneEditWindow = nullptr;
    }
}

TEST_F(Sequence, CreatedSceneIsNamedAndSavedIntoItsOwnFolder)
{
    currentScreen = EditorScreen::NewScene;
    headless::script([] {
        press(L"NewSceneWindow", L"EditSceneName");
        headless::type(L"Gamma");
        press(L"NewSceneWindow", L"ButtonCreate");
    });
    runEditorStep();
    ASSERT_EQ(currentScreen, EditorScreen::BranchList);
    EXPECT_TRUE(sceneCreated);
    EXPECT_EQ(scene()->name, "Gamma");
    // The queued steps run in order across the branch list and the question it raises: add a
    // branch, save, answer Yes, then close.
    headless::script([] { press(L"QuorlanWindow", L"ButtonAddBranch"); });
    headless::script([] { press(L"QuorlanWindow", L"ButtonSave"); });
    // The new branch has no video yet: the save asks before leaving it out.
    headless::script([] { press(L"ConfirmationWindow", L"ButtonYes"); });
    headless::script([] { closeWindow(L"QuorlanWindow"); });
    runEditorStep();
    // The created scene is saved as Scenes/<name>/Scene.xml, here Scenes/Gamma/Scene.xml.
    EXPECT_TRUE(std::filesystem::is_regular_file("Scenes/Gamma/Scene.xml"));
}

TEST_F(Sequence, ZoneEditingLeadsBackToAFreshBranchListFilledFromTheModel)
{
    makeScene("Alpha", {{"Start", "v.ogv"}});
    currentScreen = EditorScreen::BranchList;
    std::string videoSeen;
    // The fake renames the branch in the model only. A branch list that shows the new ID must have
    // been built again from the model.
    showZoneEditWindow = [&] {
        // currentVideoPath is set before the zone window is called.
        videoSeen = currentVideoPath;
        scene()->setBranchID(0, "Renamed meanwhile");
        return WindowEnd{};
    };
    headless::script([] { press(L"QuorlanWindow", L"ButtonEditZones"); });
    // The first step goes from the branch list to ZoneEdit. The second runs the zone window and
    // returns to BranchList.
    runEditorStep();
    ASSERT_EQ(currentScreen, EditorScreen::ZoneEdit);
    runEditorStep();
    // The path is the current folder, then "Scenes/", the folder name, and the branch's file name,
    // here <current>Scenes/Alpha/v.ogv.
    EXPECT_EQ(videoSeen, File::getCurrentFolder() + "Scenes/Alpha/v.ogv");
    ASSERT_EQ(currentScreen, EditorScreen::BranchList);
    std::string shown;
    headless::script([&] {
        shown = toUtf8(windowOf(L"QuorlanWindow")->paintManager().findControl(L"EditBranchName")->text());
        closeWindow(L"QuorlanWindow");
    });
    runEditorStep();
    EXPECT_EQ(shown, "Renamed meanwhile");
}

TEST_F(Sequence, InputEndingEndsTheEditorWithAFailure)
{
    // No scripted input at all: the first window's loop finds none.
    EXPECT_FALSE(runEditor());
    EXPECT_TRUE(quitRequested);
}

// Without the UI skins the first window cannot be made, so runEditor fails and quitRequested is
// set.
TEST_F(Sequence, MissingSkinEndsTheEditorWithAFailure)
{
    std::filesystem::remove(folder.path() / "UI");
    EXPECT_FALSE(runEditor());
    EXPECT_TRUE(quitRequested);
}

TEST_F(Sequence, LauncherIsStartedAtTheEndOnlyWhenTheCommandLineAsksForIt)
{
    // The working folder two levels below a folder with the launcher menu.
    const auto top = folder.path();
    // The launcher is looked for two folders above the working folder: work is top/app/bin, and
    // Menu.exe sits in top.
    const auto work = top / "app" / "bin";
    std::filesystem::create_directories(work);
    std::filesystem::create_directory_symlink(TREMAVEN_SOURCE_DIR "/data/UI", work / "UI");
    std::filesystem::copy_file(top / "Translations.ini", work / "Translations.ini");
    // The menu is a shell script that creates "launched" beside itself, so whether it ran shows up
    // as a file.
    folder.write("Menu.exe", "#!/bin/sh\ntouch \"$(dirname \"$0\")/launched\"\n");
    std::filesystem::permissions(top / "Menu.exe", std::filesystem::perms::owner_all);
    // The working folder moves to work for these cases and is moved back to top at the end.
    std::filesystem::current_path(work);

    const struct {
        const char* commandLine;
        bool skin;
        int exitCode;
        bool launched;
    } cases[] = {
        {"", true, 0, false},
        {"TestMode Launcher", true, 0, true},
        {"Launcher", false, 1, true},  // a window that cannot be made still hands back
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine);
        std::filesystem::remove(top / "launched");
        // editorMain reads the command line into this global, so it is cleared before each case.
        commandLineFlags = 0;
        if (c.skin)
            headless::script([] { press(L"OpenSceneWindow", L"ButtonExit"); });
        else
            std::filesystem::rename(work / "UI", work / "UI-hidden");
        // The result is 0 after a normal exit and 1 when the first window cannot be made. In both
        // cases "Launcher" on the command line starts the menu.
        EXPECT_EQ(editorMain(c.commandLine), c.exitCode);
        if (!c.skin)
            std::filesystem::rename(work / "UI-hidden", work / "UI");
        // The menu runs on its own: once it has ended, its mark is there.
        ASSERT_TRUE(noChildLeft());
        EXPECT_EQ(std::filesystem::exists(top / "launched"), c.launched);
        EXPECT_FALSE(getSceneManager());  // released at the end
    }
    std::filesystem::current_path(top);
}

TEST_F(Sequence, ZoneEditingComesBackOnTheSameBranchWithEveryVideoOfTheFolderListed)
{
    // Both branches use a.ogv. Branch 1 is chosen before Edit Zones, so the list that comes back
    // must show "Second", not the first branch.
    makeScene("Alpha", {{"Start", "a.ogv"}, {"Second", "a.ogv"}});
    writeClip("Scenes/Alpha/a.ogv");
    // The clip outside the scene folder gets imported. With it, the combo must list the folder's
    // videos once each.
    writeClip("source/unused.ogv");
    currentScreen = EditorScreen::BranchList;
    // The zone window could not open its video: the branch list says why.
    showZoneEditWindow = [] {
        // The fake only sets this global. The branch list shows it in LabelProblem and then
        // empties it.
        branchListMessage = "The zone window could not open the video: a.ogv (the file is cut short)";
        return WindowEnd{};
    };
    headless::script([] {
        auto* window = dynamic_cast<BranchList*>(windowOf(L"QuorlanWindow"));
        ASSERT_NE(window, nullptr);
        // An empty string back means the import succeeded.
        ASSERT_EQ(window->importVideo(File::getCurrentFolder() + "source/", "unused.ogv"), "");
        window->selectBranch(1);
        press(L"QuorlanWindow", L"ButtonEditZones");
    });
    runEditorStep();
    ASSERT_EQ(currentScreen, EditorScreen::ZoneEdit);
    runEditorStep();
    ASSERT_EQ(currentScreen, EditorScreen::BranchList);
    std::string branch, said;
    std::vector<std::string> videos;
    headless::script([&] {
        WindowImplBase* window = windowOf(L"QuorlanWindow");
        branch = toUtf8(window->paintManager().findControl(L"EditBranchName")->text());
        said = toUtf8(window->paintManager().findControl(L"LabelProblem")->text());
        // a.ogv appears once even though two branches use it, followed by the imported clip.
        auto* combo = dynamic_cast<Combo*>(window->paintManager().findControl(L"ComboVideoName"));
        for (int i = 0; i < combo->count(); ++i)
            videos.push_back(toUtf8(combo->itemAt(i)->text()));
        closeWindow(L"QuorlanWindow");
    });
    runEditorStep();
    EXPECT_EQ(branch, "Second");
    EXPECT_EQ(videos, (std::vector<std::string>{"a.ogv", "unused.ogv"}));
    EXPECT_EQ(said, "The zone window could not open the video: a.ogv (the file is cut short)");
    // The message is emptied once shown, so a later branch list does not repeat it.
    EXPECT_EQ(branchListMessage, "");
}

TEST_F(Sequence, AFailedLoadIsSaidAndTheNewSceneAfterItStartsEmpty)
{
    // The second branch names a video outside the folder: the load fails
    // after reading the first.
    folder.write("Scenes/Half/Scene.xml", "<Scene><Name>Half</Name><FirstBranch>A</FirstBranch>"
                                          "<Branch><ID>A</ID><Filename>a.ogv</Filename></Branch>"
                                          "<Branch><ID>B</ID><Filename>../b.ogv</Filename></Branch></Scene>");
    // Half is the only scene, so Load takes it.
    headless::script([] { press(L"OpenSceneWindow", L"ButtonLoadScene"); });
    runEditorStep();
    // The failed load stays on the open screen and keeps nothing, not even branch A, which was
    // read before the failure.
    ASSERT_EQ(currentScreen, EditorScreen::OpenOrCreateScene);
    EXPECT_EQ(scene()->getBranchCount(), 0);

    std::string said;
    headless::script([&] {
        // The open window's problem label must name the scene that failed.
        said = toUtf8(windowOf(L"OpenSceneWindow")->paintManager().findControl(L"LabelProblem")->text());
        press(L"OpenSceneWindow", L"ButtonNewScene");
    });
    runEditorStep();
    EXPECT_NE(said.find("Half"), std::string::npos) << said;
    ASSERT_EQ(currentScreen, EditorScreen::NewScene);

    // The name field has the focus, and Enter creates the scene.
    bool focused = false;
    headless::script([&] {
        WindowImplBase* window = windowOf(L"NewSceneWindow");
        focused = window->paintManager().focus() == window->paintManager().findControl(L"EditSceneName");
        headless::type(L"Fresh");
        // Enter pressed and released in the name field acts as Create.
        headless::keyDown(Key::Return);
        headless::keyUp(Key::Return);
    });
    runEditorStep();
    EXPECT_TRUE(focused);
    ASSERT_EQ(currentScreen, EditorScreen::BranchList);
    EXPECT_EQ(scene()->name, "Fresh");
    // The new scene has no branches and no first branch, so nothing is left over from the failed
    // load.
    EXPECT_EQ(scene()->getBranchCount(), 0);
    EXPECT_EQ(scene()->firstBranch, "");

    headless::script([] { press(L"QuorlanWindow", L"ButtonAddBranch"); });
    headless::script([] {
        auto* window = dynamic_cast<BranchList*>(windowOf(L"QuorlanWindow"));
        // f.ogv is added to the combo without any file and then selected. The new branch gets a
        // video, so the save asks no question.
        window->addVideoName("f.ogv");
        window->find<Combo>(L"ComboVideoName")->selectItem(0);
        press(L"QuorlanWindow", L"ButtonSave");
    });
    headless::script([] { closeWindow(L"QuorlanWindow"); });
    runEditorStep();
    // A separate manager reads back what was written to disk.
    auto saved = SceneManager::create();
    ASSERT_TRUE(saved->load("Fresh"));
    ASSERT_EQ(saved->getBranchCount(), 1);
    EXPECT_EQ(saved->getBranchFilename(0), "f.ogv");
    // With one branch, the saved first branch is that branch's ID.
    EXPECT_EQ(saved->firstBranch, saved->getBranchID(0));
}
