// The scene list, the new-scene window and the yes/no question.
#include "Confirmation.h"
#include "EditorFixture.h"
#include "SceneWindows.h"

using namespace DuiLib;

namespace {

// Creates the native window for an editor window object that is already made, shows it and pumps
// messages until idle, so its controls exist before the test reads or presses them. It hands back
// the same object, which lets a test wrap a create() call in it.
template <class W>
std::shared_ptr<W> openWindow(std::shared_ptr<W> window, const wchar_t* title)
{
    // EXPECT rather than ASSERT: a failed create prints the skin error and the test still runs, so
    // the later checks report what is absent.
    EXPECT_TRUE(window->WindowImplBase::create(nullptr, title, kEditorWindowStyle, kEditorWindowExStyle)) << window->skinError();
    window->showWindow(true);
    pumpUntilIdle();
    return window;
}

// The smallest ConfirmCallback a test can use: it only names the owner window. The answer member
// it inherits is preset by the test before show() and read back afterwards, because that member
// carries the confirmation's result.
class Asker : public ConfirmCallback {
public:
    explicit Asker(WindowImplBase* owner) : owner_(owner) {}
    WindowImplBase* ownerWindow() override { return owner_; }

private:
    // The Asker does not own this window. The test keeps one owner open across all cases, so the
    // pointer stays valid for each Asker.
    WindowImplBase* owner_;
};

}  // namespace

using SceneWindows = EditorFixture;

// Only Alpha and echo qualify. bravo has a Replaced file, Charlie has no Scene.xml, and Delta's
// Scene.xml is a folder. echo's Replaced is a folder too, and that does not hide it.
TEST_F(SceneWindows, ListsFoldersWithASceneFileAndNoReplacedFile)
{
    folder.write("Scenes/Alpha/Scene.xml", "<Scene/>");
    folder.write("Scenes/bravo/Scene.xml", "<Scene/>");
    folder.write("Scenes/bravo/Replaced", "");
    folder.write("Scenes/Charlie/readme.txt", "");
    // This is a folder named Scene.xml, not a file, so Delta must not count as a scene.
    std::filesystem::create_directories("Scenes/Delta/Scene.xml");
    folder.write("Scenes/echo/Scene.xml", "<Scene/>");
    std::filesystem::create_directories("Scenes/echo/Replaced");

    auto window = OpenScene::create();
    ASSERT_TRUE(window);
    // The list is read before any native window exists, so it is already built by create().
    EXPECT_EQ(window->scenes(), (std::vector<std::string>{"Alpha", "echo"}));

    openWindow(window, L"Open or Create Scene");
    auto* list = window->find<List>(L"SceneList");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    // The first row is chosen at once, so Open works without a click.
    EXPECT_EQ(list->currentSelection(), 0);
    // Item 1 is the echo row. Its ListItem child carries the folder name as its text and "Open
    // <name> scenario" as its tooltip.
    Control* row = PaintManager::findSubControl(list->itemAt(1), L"ListItem");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(), L"echo");
    EXPECT_EQ(row->toolTip(), L"Open echo scenario");

    // Row 0 is preselected, so choosing loads Alpha into the shared scene manager and also sets
    // the global sceneFolderName.
    ASSERT_TRUE(window->chooseSelectedScene());
    EXPECT_EQ(scene()->name, "Alpha");
    EXPECT_EQ(sceneFolderName, "Alpha");
}

// The fresh working folder has no Scenes folder, so the list is empty. Both the direct call and
// the Load button must leave the window open and the scene untouched.
TEST_F(SceneWindows, WithoutScenesOpenDoesNothing)
{
    auto window = openWindow(OpenScene::create(), L"Open or Create Scene");
    // The name is set after the window opens, so any change to it could only come from choosing.
    scene()->name = "kept";
    EXPECT_FALSE(window->chooseSelectedScene());
    press(L"OpenSceneWindow", L"ButtonLoadScene");
    pumpUntilIdle();
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(scene()->name, "kept");
}

// Each case opens a new window. An accepted name closes it, sets sceneCreated and renames the
// scene. A refused name keeps the window open with a problem text. Dots alone, separators of
// either kind and a tab are refused; a space and a non-ASCII letter pass.
TEST_F(SceneWindows, NewSceneNameThatCannotBeAFolderIsRefusedInTheWindow)
{
    const struct {
        std::wstring typed;
        bool accepted;
    } cases[] = {
        {L"", false},         {L".", false},         {L"..", false},       {L"a/b", false},
        {L"a\\b", false},     {L"a\tb", false},      {L"..\\up", false},   {L"Night Patrol", true},
        {L"Zugriff Ü", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toUtf8(c.typed));
        // sceneCreated and the scene are globals shared by every case, so both are reset before
        // each window opens.
        sceneCreated = false;
        scene()->name = "before";
        auto window = openWindow(NewScene::create(), L"New Scene");
        window->find<Edit>(L"EditSceneName")->setText(c.typed);
        press(L"NewSceneWindow", L"ButtonCreate");
        pumpUntilIdle();
        EXPECT_EQ(window->isWindow(), !c.accepted);
        EXPECT_EQ(sceneCreated, c.accepted);
        // The scene name is a UTF-8 std::string, so the accepted wide text is compared after
        // conversion. "Zugriff Ü" must arrive intact.
        EXPECT_EQ(scene()->name, c.accepted ? toUtf8(c.typed) : "before");
        if (!c.accepted) {
            // Read only from a window still open: a wrong close leaves none.
            const Control* problem = window->find<Control>(L"LabelProblem");
            EXPECT_TRUE(problem && !problem->text().empty());
        }
        // Take the quit message the window's end posts, as its sequence would.
        window->destroyWindow();
        // Running the loop here consumes that quit, so it cannot end the next case's window. 0 is
        // the loop's result for it.
        EXPECT_EQ(messageLoop(), 0);
    }
}

// Matching ignores case, since "alpha" is refused. A folder hidden from the list by its Replaced
// file still blocks its name.
TEST_F(SceneWindows, NewSceneNameOfAnExistingSceneIsRefused)
{
    // Saving the new scene would replace the existing scene's file.
    folder.write("Scenes/Alpha/Scene.xml", "<Scene>kept</Scene>");
    folder.write("Scenes/Hidden/Scene.xml", "<Scene>kept</Scene>");
    folder.write("Scenes/Hidden/Replaced", "");
    for (const wchar_t* typed : {L"Alpha", L"alpha", L"Hidden"}) {
        SCOPED_TRACE(toUtf8(typed));
        sceneCreated = false;
        scene()->name = "before";
        auto window = openWindow(NewScene::create(), L"New Scene");
        window->find<Edit>(L"EditSceneName")->setText(typed);
        press(L"NewSceneWindow", L"ButtonCreate");
        pumpUntilIdle();
        EXPECT_TRUE(window->isWindow());
        EXPECT_FALSE(sceneCreated);
        EXPECT_EQ(scene()->name, "before");
        const Control* problem = window->find<Control>(L"LabelProblem");
        EXPECT_TRUE(problem && !problem->text().empty());
        window->destroyWindow();
        EXPECT_EQ(messageLoop(), 0);
    }
    // The existing file is byte for byte as written, so a refused name writes nothing.
    EXPECT_EQ(folder.read("Scenes/Alpha/Scene.xml"), "<Scene>kept</Scene>");
}

// Yes turns a preset false into true, and No turns a preset true into false. Closing without a
// button leaves the preset as it was, whichever way it was set.
TEST_F(SceneWindows, ConfirmationAnswersThroughItsAsker)
{
    struct Case {
        const wchar_t* press;  // null: closed without a button
        bool preset;
        bool answer;
    } cases[] = {{L"ButtonYes", false, true}, {L"ButtonNo", true, false}, {nullptr, true, true}, {nullptr, false, false}};
    // One owner serves all four cases. Each case checks that the owner is disabled while the
    // question is up and enabled again afterwards.
    auto owner = openWindow(OpenScene::create(), L"Owner");
    for (const Case& c : cases) {
        Asker asker(owner.get());
        asker.answer = c.preset;
        bool ownerDisabled = false;
        std::wstring title, message;
        // The step is queued before show() and runs inside the modal loop that show() starts.
        // There it records what the open question shows and then ends it.
        headless::script([&] {
            WindowImplBase* question = windowOf(L"ConfirmationWindow");
            ASSERT_NE(question, nullptr);
            // This has to be read inside the loop: once show() returns, the owner is enabled
            // again, as the check after it requires.
            ownerDisabled = !owner->isEnabled();
            title = question->paintManager().findControl(L"Title")->text();
            message = question->paintManager().findControl(L"ConfirmationLabel")->text();
            if (c.press)
                press(L"ConfirmationWindow", c.press);
            else
                headless::requestClose(*question);
        });
        auto confirmation = Confirmation::create(&asker, "Remove Action?", "Are you sure?");
        // show() returns true in every case, a close without a button included. The yes/no result
        // travels only through the Asker.
        EXPECT_TRUE(confirmation->show());
        EXPECT_EQ(asker.answer, c.answer);
        EXPECT_TRUE(ownerDisabled);
        EXPECT_TRUE(owner->isEnabled());
        EXPECT_EQ(title, L"Remove Action?");
        EXPECT_EQ(message, L"Are you sure?");
        EXPECT_FALSE(confirmation->isWindow());
    }
}

// The combo is added under the root of a live window, so it sits in a paint manager as a combo
// made from a skin would.
TEST_F(SceneWindows, ComboHelpers)
{
    auto window = openWindow(OpenScene::create(), L"Owner");
    auto* combo = new Combo;
    combo->setName(L"Probe");
    auto* root = dynamic_cast<Container*>(window->paintManager().root());
    ASSERT_NE(root, nullptr);
    root->add(combo);
    // "two" is added twice. Selecting by that text must land on index 1, the first match.
    for (const char* text : {"one", "two", "two", "three"})
        addComboItem(combo, text);
    styleComboBox(combo, 120);
    EXPECT_EQ(combo->dropBoxSize().cy, 120);
    // 120 goes to the drop box height; the width of 200 comes from styleComboBox itself.
    EXPECT_EQ(combo->fixedWidth(), 200);
    selectComboItemByText(combo, "two");
    EXPECT_EQ(combo->currentSelection(), 1);
    // The expectation stays 1 whether the lookup ignores case or a miss leaves the selection
    // unchanged.
    selectComboItemByText(combo, "Two");
    EXPECT_EQ(combo->currentSelection(), 1);
    // A null combo must simply be accepted without a crash.
    selectComboItemByText(nullptr, "two");
    // The text is passed as UTF-8 and read back as wide text, with the umlaut and ß intact.
    setControlText(window->paintManager(), "Title", "Größe");
    EXPECT_EQ(window->find<Control>(L"Title")->text(), L"Größe");
}
