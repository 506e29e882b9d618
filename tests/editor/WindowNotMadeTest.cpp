// A window that cannot be made while the scene in memory may hold edits:
// the editor keeps them. The zone window's failure leaves the user in the
// branch list, which says why; with no branch list either, the editor asks
// before it ends, and only without even the question does it end unasked,
// with 1 and one line on stderr. Before any edit, a window that cannot be
// made ends the editor at once, with 1 and that line.
#include "EditorFixture.h"
#include "support/LogCapture.h"

#include <functional>
#include <vector>

using namespace DuiLib;
namespace fs = std::filesystem;

WindowEnd runZoneEditWindow();

namespace {

// The skins of the working folder's copy, taken away or damaged by a test.
fs::path skin(const char* file) { return fs::path("UI/English") / file; }

void removeSkins(const std::vector<const char*>& files)
{
    for (const char* file : files)
        fs::remove(skin(file));
}

std::wstring controlText(const wchar_t* window, const wchar_t* control)
{
    WindowImplBase* shown = EditorFixture::windowOf(window);
    if (!shown || !shown->paintManager().findControl(control))
        return L"(no " + std::wstring(control) + L")";
    return shown->paintManager().findControl(control)->text();
}

// In the branch list: renames the chosen branch as a user does (the field
// emptied, the name typed, then Enter), takes the given skins away and asks
// for zone editing.
void renameThenEditZones(const std::vector<const char*>& skinsGone)
{
    WindowImplBase* window = EditorFixture::windowOf(L"QuorlanWindow");
    ASSERT_NE(window, nullptr);
    window->paintManager().findControl(L"EditBranchName")->setText(L"");
    EditorFixture::press(L"QuorlanWindow", L"EditBranchName");
    headless::type(L"Renamed");
    headless::keyDown(Key::Return);
    headless::keyUp(Key::Return);
    removeSkins(skinsGone);
    EditorFixture::press(L"QuorlanWindow", L"ButtonEditZones");
}

}  // namespace

class WindowNotMade : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        // The working folder two levels below the shared settings, as
        // installed, with a copy of the shipped skins a test may spoil.
        const fs::path work = folder.path() / "app" / "bin";
        fs::create_directories(work);
        folder.write("Settings/Settings.ini", "language = English\n");
        fs::copy_file(folder.path() / "Translations.ini", work / "Translations.ini");
        fs::current_path(work);
        copySkins();
        writeScene();
        writeClip("Scenes/Alpha/v.ogv");
        showZoneEditWindow = runZoneEditWindow;
        startFreshLog();
    }
    void TearDown() override
    {
        fs::current_path(folder.path());
        EditorFixture::TearDown();
    }

    // "Scenes/Alpha": one branch "Start" with its video "v.ogv".
    static void writeScene()
    {
        auto scene = SceneManager::create();
        scene->name = "Alpha";
        scene->newBranch();
        scene->setBranchID(0, "Start");
        scene->setBranchFilename(0, "v.ogv");
        ASSERT_TRUE(scene->save("Scenes/Alpha/"));
    }

    // The next step shows the branch list of "Alpha" as on disk, with the
    // shipped skins.
    void openInBranchList()
    {
        copySkins();
        writeScene();
        ASSERT_TRUE(scene()->load("Alpha"));
        sceneFolderName = "Alpha";
        currentScreen = EditorScreen::BranchList;
        quitRequested = false;
    }

    static void copySkins()
    {
        fs::remove_all("UI");
        fs::copy(TREMAVEN_SOURCE_DIR "/data/UI", "UI", fs::copy_options::recursive);
    }

    static int savedBranchCount()
    {
        auto saved = SceneManager::create();
        return saved->load("Alpha") ? saved->getBranchCount() : -1;
    }

    static std::string savedBranch()
    {
        auto saved = SceneManager::create();
        return saved->load("Alpha") && saved->getBranchCount() == 1 ? saved->getBranchID(0) : "(not loaded)";
    }
};

TEST_F(WindowNotMade, AZoneWindowThatCannotBeMadeLeavesTheUserInTheBranchListWithTheEdits)
{
    const std::string file = skin("ZoneEdit.xml").string();
    const struct {
        const char* what;
        std::function<void()> spoil;
        std::string reason;  // the start of what the problem line and Log.html say after the file
    } cases[] = {
        {"missing", [&] { fs::remove(file); }, file + ": No such file or directory"},
        {"cut short",
         [&] { fs::resize_file(file, fs::file_size(file) / 2); },
         file + ":"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(openInBranchList());
        headless::script([&] { renameThenEditZones({}); c.spoil(); });
        runEditorStep();
        ASSERT_EQ(currentScreen, EditorScreen::ZoneEdit);
        runEditorStep();
        ASSERT_FALSE(quitRequested);
        ASSERT_EQ(currentScreen, EditorScreen::BranchList);

        std::wstring problem, branch;
        headless::script([&] {
            problem = controlText(L"QuorlanWindow", L"LabelProblem");
            branch = controlText(L"QuorlanWindow", L"EditBranchName");
            press(L"QuorlanWindow", L"ButtonSave");
        });
        headless::script([] { headless::requestClose(*windowOf(L"QuorlanWindow")); });
        runEditorStep();
        EXPECT_FALSE(quitRequested);
        EXPECT_EQ(branch, L"Renamed");
        EXPECT_EQ(savedBranch(), "Renamed");
        const std::string said = toUtf8(problem);
        EXPECT_NE(said.find(c.reason), std::string::npos) << said;
        const std::string log = takeLogText();
        const std::string reason = said.find(file) == std::string::npos ? said : said.substr(said.find(file));
        EXPECT_EQ(countOf(log, "Unable to create window ZoneEditWindow: " + reason), 1) << log;
    }
}

// A question the branch list cannot make answers no: the exit it guards does
// not happen unasked, and neither does anything else; the window says why.
TEST_F(WindowNotMade, AQuestionThatCannotBeMadeDoesNothingAndTheBranchListSaysWhy)
{
    const struct {
        const char* what;
        std::function<void()> user;
    } cases[] = {
        {"exit", [] { press(L"QuorlanWindow", L"ButtonExit"); }},
        // a branch without a video is left out of the save only on a yes
        {"save leaving a branch out",
         [] {
             press(L"QuorlanWindow", L"ButtonAddBranch");
             press(L"QuorlanWindow", L"ButtonSave");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(openInBranchList());
        std::wstring problem;
        headless::script([&] {
            removeSkins({"Confirmation.xml"});
            c.user();
        });
        headless::script([&] {
            problem = controlText(L"QuorlanWindow", L"LabelProblem");
            headless::requestClose(*windowOf(L"QuorlanWindow"));
        });
        runEditorStep();
        EXPECT_FALSE(quitRequested);
        EXPECT_EQ(currentScreen, EditorScreen::BranchList);
        const std::string said = toUtf8(problem);
        EXPECT_NE(said.find(skin("Confirmation.xml").string() + ": No such file or directory"), std::string::npos)
            << said;
        EXPECT_EQ(savedBranchCount(), 1);
    }
}

struct EndCase {
    const char* what;
    std::vector<const char*> goneAtStart;  // skins missing when the editor starts
    std::function<void()> inOpenScene;      // the first window's step (when it shows)
    std::function<void()> inBranchList;     // the first branch list's step (when it shows)
    const wchar_t* answer;                  // the exit question's button, L"" closes it; null: never asked
    const char* start;                      // how the line on stderr starts
    std::vector<std::string> reasons;       // what the line and Log.html name
};

// Every row ends the editor with 1 and one line on stderr; only a scene
// that may hold edits is asked about, and the scene on disk stays as it was.
TEST_F(WindowNotMade, TheEditorEndsUnaskedOnlyWhileNothingIsHeld)
{
    const auto load = [] { press(L"OpenSceneWindow", L"ButtonLoadScene"); };
    const auto notMade = [](const char* window, const char* file) {
        return "Unable to create window " + std::string(window) + ": " + skin(file).string() +
               ": No such file or directory";
    };
    const std::string branchList = notMade("QuorlanWindow", "BranchList.xml");
    const EndCase cases[] = {
        {"the first window", {"OpenScene.xml"}, nullptr, nullptr, nullptr, "Quorlan did not start: ",
         {notMade("OpenSceneWindow", "OpenScene.xml")}},
        {"the new scene window", {"NewScene.xml"}, [] { press(L"OpenSceneWindow", L"ButtonNewScene"); }, nullptr,
         nullptr, "Quorlan ended: ", {notMade("NewSceneWindow", "NewScene.xml")}},
        {"the branch list of a scene just opened", {"BranchList.xml"}, load, nullptr, nullptr, "Quorlan ended: ",
         {branchList}},
        {"the branch list after an edit, the question answered yes", {}, load,
         [] { renameThenEditZones({"ZoneEdit.xml", "BranchList.xml"}); }, L"ButtonYes", "Quorlan ended: ",
         {branchList}},
        {"the branch list after an edit, the question closed", {}, load,
         [] { renameThenEditZones({"ZoneEdit.xml", "BranchList.xml"}); }, L"", "Quorlan ended: ", {branchList}},
        {"the branch list after an edit, no question either", {}, load,
         [] { renameThenEditZones({"ZoneEdit.xml", "BranchList.xml", "Confirmation.xml"}); }, nullptr,
         "Quorlan ended: ",
         {branchList, notMade("ConfirmationWindow", "Confirmation.xml"),
          "The changes to scene Alpha that were not saved are lost"}},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.what);
        copySkins();
        removeSkins(c.goneAtStart);
        if (c.inOpenScene)
            headless::script(c.inOpenScene);
        if (c.inBranchList)
            headless::script(c.inBranchList);
        std::wstring title, question;
        bool asked = false;
        if (c.answer)
            headless::script([&] {
                WindowImplBase* shown = windowOf(L"ConfirmationWindow");
                ASSERT_NE(shown, nullptr) << "no question";
                asked = true;
                title = controlText(L"ConfirmationWindow", L"Title");
                question = controlText(L"ConfirmationWindow", L"ConfirmationLabel");
                if (*c.answer)
                    press(L"ConfirmationWindow", c.answer);
                else
                    headless::requestClose(*shown);
            });

        testing::internal::CaptureStderr();
        EXPECT_EQ(editorMain(""), 1);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(asked, c.answer != nullptr);
        if (asked) {
            EXPECT_EQ(title, L"Exit?");
            const std::string text = toUtf8(question);
            EXPECT_NE(text.find(skin("BranchList.xml").string() + ": No such file or directory"), std::string::npos)
                << text;
            EXPECT_NE(text.find("Are you sure you want to exit?"), std::string::npos) << text;
        }
        std::string line = c.start;
        for (const std::string& reason : c.reasons)
            line += reason + "; ";
        EXPECT_EQ(said, line + "see " + (fs::current_path() / "Log.html").string() + "\n");
        const std::string log = takeLogText();
        for (const std::string& reason : c.reasons)
            EXPECT_EQ(countOf(log, reason), 1) << log;
        EXPECT_EQ(savedBranch(), "Start");
    }
}

TEST_F(WindowNotMade, AnsweringNoKeepsTheEditorAndItsEditsUntilTheBranchListCanBeMade)
{
    headless::script([] { press(L"OpenSceneWindow", L"ButtonLoadScene"); });
    headless::script([] { renameThenEditZones({"ZoneEdit.xml", "BranchList.xml"}); });
    // Asked again for as long as no branch list can be made.
    int asked = 0;
    const auto answerNo = [&](bool mended) {
        return [&asked, mended] {
            ASSERT_NE(windowOf(L"ConfirmationWindow"), nullptr) << "no question";
            ++asked;
            if (mended)
                fs::copy_file(TREMAVEN_SOURCE_DIR "/data/UI/English/BranchList.xml", skin("BranchList.xml"));
            press(L"ConfirmationWindow", L"ButtonNo");
        };
    };
    headless::script(answerNo(false));
    headless::script(answerNo(true));
    std::wstring branch;
    headless::script([&] {
        branch = controlText(L"QuorlanWindow", L"EditBranchName");
        press(L"QuorlanWindow", L"ButtonSave");
    });
    headless::script([] { press(L"QuorlanWindow", L"ButtonExit"); });
    headless::script([] { press(L"ConfirmationWindow", L"ButtonYes"); });

    testing::internal::CaptureStderr();
    EXPECT_EQ(editorMain(""), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(branch, L"Renamed");
    EXPECT_EQ(savedBranch(), "Renamed");
}
