// The branch list's handlers: filling from the model, renaming, the first
// branch, videos and their import, zone names, saving.
#include "EditorFixture.h"

#include "os/os.h"

#include <fstream>
#include <functional>
#include <sstream>

using namespace DuiLib;

namespace {

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::wstring> itemsOf(Combo* combo)
{
    std::vector<std::wstring> out;
    for (int i = 0; i < combo->count(); ++i)
        out.push_back(combo->itemAt(i)->text());
    return out;
}

// Types into the branch ID edit and moves the focus away.
void typeBranchID(BranchList& window, const std::wstring& text)
{
    auto* edit = window.find<Edit>(L"EditBranchName");
    window.paintManager().setFocus(edit);
    edit->setText(text);
    window.paintManager().setFocus(nullptr);
}

}  // namespace

using BranchListWindow = EditorFixture;

TEST_F(BranchListWindow, FillsFromTheSceneListingSharedVideosOnce)
{
    makeScene("Alpha", {{"Start", "a.ogv"}, {"Left", "b.ogv"}, {"Right", "a.ogv"}, {"Empty", ""}});
    scene()->firstBranch = "Start";
    auto window = openBranchList();
    EXPECT_EQ(itemsOf(window->find<Combo>(L"ComboBranchName")),
              (std::vector<std::wstring>{L"Start", L"Left", L"Right", L"Empty"}));
    EXPECT_EQ(itemsOf(window->find<Combo>(L"ComboVideoName")), (std::vector<std::wstring>{L"a.ogv", L"b.ogv", L""}));
    EXPECT_EQ(window->selectedBranchIndex(), 0);
    EXPECT_EQ(window->find<Edit>(L"EditBranchName")->text(), L"Start");
    EXPECT_TRUE(window->find<Option>(L"CheckFirst")->isSelected());
    EXPECT_EQ(window->find<Combo>(L"ComboVideoName")->text(), L"a.ogv");
    EXPECT_EQ(window->sceneFolder(), File::getCurrentFolder() + "Scenes/Alpha/");

    // A branch without a video keeps the list where it was, and has no zones to edit.
    window->selectBranch(1);
    window->selectBranch(3);
    EXPECT_EQ(window->find<Combo>(L"ComboVideoName")->text(), L"b.ogv");
    EXPECT_FALSE(window->find<Option>(L"CheckFirst")->isSelected());
    EXPECT_EQ(scene()->getBranchFilename(3), "");
    EXPECT_FALSE(window->editZones());
    EXPECT_FALSE(zoneEditRequested);
}

TEST_F(BranchListWindow, RenameTakesANewIDAndRestoresAnExistingOrEmptyOne)
{
    makeScene("Alpha", {{"Start", "a.ogv"}, {"Left", "a.ogv"}});
    scene()->firstBranch = "Start";
    auto window = openBranchList();
    auto* edit = window->find<Edit>(L"EditBranchName");

    typeBranchID(*window, L"Left");  // another branch's ID
    EXPECT_EQ(edit->text(), L"Start");
    typeBranchID(*window, L"Start");  // its own
    EXPECT_EQ(edit->text(), L"Start");
    typeBranchID(*window, L"");  // empty
    EXPECT_EQ(edit->text(), L"Start");
    EXPECT_EQ(scene()->getBranchID(0), "Start");
    EXPECT_FALSE(window->find<Control>(L"LabelProblem")->text().empty());

    typeBranchID(*window, L"Entrance");
    EXPECT_EQ(scene()->getBranchID(0), "Entrance");
    EXPECT_EQ(scene()->firstBranch, "Entrance");
    EXPECT_EQ(window->selectedBranchIndex(), 0);
    EXPECT_EQ(itemsOf(window->find<Combo>(L"ComboBranchName")), (std::vector<std::wstring>{L"Entrance", L"Left"}));
    EXPECT_EQ(edit->text(), L"Entrance");
}

TEST_F(BranchListWindow, CheckingFirstMovesTheFirstBranchUncheckingKeepsIt)
{
    makeScene("Alpha", {{"Start", "a.ogv"}, {"Left", "a.ogv"}});
    scene()->firstBranch = "Start";
    auto window = openBranchList();
    auto* check = window->find<Option>(L"CheckFirst");

    check->selected(false);
    EXPECT_EQ(scene()->firstBranch, "Start");
    window->selectBranch(1);
    EXPECT_FALSE(check->isSelected());
    press(L"QuorlanWindow", L"CheckFirst");
    processPendingMessages();
    EXPECT_TRUE(check->isSelected());
    EXPECT_EQ(scene()->firstBranch, "Left");
    window->selectBranch(0);
    EXPECT_FALSE(check->isSelected());
}

TEST_F(BranchListWindow, AddBranchSelectsItAndTheFirstOfASceneBecomesItsFirstBranch)
{
    makeScene("Alpha", {});
    auto window = openBranchList();
    press(L"QuorlanWindow", L"ButtonAddBranch");
    processPendingMessages();
    ASSERT_EQ(scene()->getBranchCount(), 1);
    EXPECT_EQ(scene()->firstBranch, scene()->getBranchID(0));
    EXPECT_TRUE(window->find<Option>(L"CheckFirst")->isSelected());
    press(L"QuorlanWindow", L"ButtonAddBranch");
    processPendingMessages();
    ASSERT_EQ(scene()->getBranchCount(), 2);
    EXPECT_EQ(window->selectedBranchIndex(), 1);
    EXPECT_EQ(toUtf8(window->find<Edit>(L"EditBranchName")->text()), scene()->getBranchID(1));
}

TEST_F(BranchListWindow, ChoosingAVideoAssignsItToTheBranch)
{
    makeScene("Alpha", {{"Start", "a.ogv"}, {"Left", "b.ogv"}});
    auto window = openBranchList();
    window->find<Combo>(L"ComboVideoName")->selectItem(1);
    EXPECT_EQ(scene()->getBranchFilename(0), "b.ogv");
    ASSERT_TRUE(window->editZones());
    EXPECT_EQ(currentVideoPath, File::getCurrentFolder() + "Scenes/Alpha/b.ogv");
    EXPECT_TRUE(zoneEditRequested);
}

TEST_F(BranchListWindow, CopyingAVideoNeverDestroysTheScenesOwnFile)
{
    folder.write("Scenes/Alpha/clip.ogv", "scene's own clip");
    folder.write("elsewhere/clip.ogv", "new clip");
    std::filesystem::create_symlink(folder.path() / "Scenes/Alpha/clip.ogv", folder.path() / "link.ogv");
    const std::string scene = File::getCurrentFolder() + "Scenes/Alpha/clip.ogv";

    // The same file, spelled another way or reached through a link.
    for (const std::string& source : {scene, File::getCurrentFolder() + "Scenes/Alpha/../Alpha/clip.ogv",
                                      File::getCurrentFolder() + "Scenes\\Alpha\\clip.ogv",
                                      File::getCurrentFolder() + "link.ogv"}) {
        SCOPED_TRACE(source);
        EXPECT_TRUE(BranchList::copyVideoIntoScene(source, scene));
        EXPECT_EQ(readFile("Scenes/Alpha/clip.ogv"), "scene's own clip");
    }
    // A missing source leaves the scene's file whole.
    EXPECT_FALSE(BranchList::copyVideoIntoScene("elsewhere/missing.ogv", scene));
    EXPECT_EQ(readFile("Scenes/Alpha/clip.ogv"), "scene's own clip");
    // Another file replaces it, into a folder made on the way.
    EXPECT_TRUE(BranchList::copyVideoIntoScene("elsewhere/clip.ogv", scene));
    EXPECT_EQ(readFile("Scenes/Alpha/clip.ogv"), "new clip");
    EXPECT_TRUE(BranchList::copyVideoIntoScene("elsewhere/clip.ogv", "Scenes/Beta/clip.ogv"));
    EXPECT_EQ(readFile("Scenes/Beta/clip.ogv"), "new clip");
    // No temporary file stays behind.
    for (const auto& entry : std::filesystem::directory_iterator("Scenes/Alpha"))
        EXPECT_EQ(entry.path().filename(), "clip.ogv");
}

TEST_F(BranchListWindow, ImportListsTheVideoOnceAndTakesBackAFailedCopy)
{
    makeScene("Alpha", {{"Start", "a.ogv"}});
    folder.write("source/a.ogv", "other a");
    folder.write("source/b.ogv", "b");
    auto window = openBranchList();
    const std::string source = File::getCurrentFolder() + "source/";

    window->importVideo(source, "a.ogv");  // already listed: nothing copied
    EXPECT_FALSE(std::filesystem::exists("Scenes/Alpha/a.ogv"));
    window->importVideo(source, "b.ogv");
    EXPECT_EQ(readFile("Scenes/Alpha/b.ogv"), "b");
    window->importVideo(source, "missing.ogv");
    EXPECT_EQ(itemsOf(window->find<Combo>(L"ComboVideoName")), (std::vector<std::wstring>{L"a.ogv", L"b.ogv"}));
    EXPECT_FALSE(window->find<Control>(L"LabelProblem")->text().empty());
    // Imported, not assigned.
    EXPECT_EQ(scene()->getBranchFilename(0), "a.ogv");
}

TEST_F(BranchListWindow, ImportOverAnUnlistedVideoOfTheSceneAsksFirst)
{
    // A video imported earlier but given to no branch is not listed, yet
    // its file (and the zones drawn for it) are the scene's.
    makeScene("Alpha", {{"Start", "a.ogv"}});
    folder.write("Scenes/Alpha/old.ogv", "earlier clip");
    folder.write("source/old.ogv", "other clip");
    auto window = openBranchList();
    auto* videos = window->find<Combo>(L"ComboVideoName");
    const std::string source = File::getCurrentFolder() + "source/";

    for (auto answer : {std::function<void()>([] { press(L"ConfirmationWindow", L"ButtonNo"); }),
                        std::function<void()>([] { headless::requestClose(*windowOf(L"ConfirmationWindow")); })}) {
        bool asked = false;
        headless::script([&] {
            asked = windowOf(L"ConfirmationWindow") != nullptr;
            answer();
        });
        window->importVideo(source, "old.ogv");
        processPendingMessages();
        EXPECT_TRUE(asked);
        EXPECT_EQ(readFile("Scenes/Alpha/old.ogv"), "earlier clip");
        EXPECT_EQ(itemsOf(videos), (std::vector<std::wstring>{L"a.ogv"}));
    }

    headless::script([] { press(L"ConfirmationWindow", L"ButtonYes"); });
    window->importVideo(source, "old.ogv");
    processPendingMessages();
    EXPECT_EQ(readFile("Scenes/Alpha/old.ogv"), "other clip");
    EXPECT_EQ(itemsOf(videos), (std::vector<std::wstring>{L"a.ogv", L"old.ogv"}));

    // Picking the scene's own file again imports it without a question.
    window->removeVideoName("old.ogv");
    window->importVideo(File::getCurrentFolder() + "Scenes/Alpha/", "old.ogv");
    processPendingMessages();
    EXPECT_EQ(windowOf(L"ConfirmationWindow"), nullptr);
    EXPECT_EQ(itemsOf(videos), (std::vector<std::wstring>{L"a.ogv", L"old.ogv"}));
}

TEST_F(BranchListWindow, SavesIntoTheFolderTheSceneWasOpenedFrom)
{
    // The file names another scene; saving must not move the scene there.
    makeScene("Alpha", {{"Start", "a.ogv"}});
    ASSERT_TRUE(scene()->save("Scenes/Alpha/"));
    std::string text = readFile("Scenes/Alpha/Scene.xml");
    const std::string from = "<Name>Alpha</Name>";
    ASSERT_NE(text.find(from), std::string::npos) << text;
    text.replace(text.find(from), from.size(), "<Name>Other</Name>");
    folder.write("Scenes/Alpha/Scene.xml", text);
    setSceneManager(SceneManager::create());
    scene()->name = "Alpha";
    sceneFolderName = "Alpha";
    ASSERT_TRUE(scene()->load(""));
    ASSERT_EQ(scene()->name, "Other");

    auto window = openBranchList();
    window->find<Combo>(L"ComboVideoName");
    typeBranchID(*window, L"Renamed");
    press(L"QuorlanWindow", L"ButtonSave");
    processPendingMessages();
    EXPECT_FALSE(std::filesystem::exists("Scenes/Other"));
    EXPECT_NE(readFile("Scenes/Alpha/Scene.xml").find("Renamed"), std::string::npos);
}

TEST_F(BranchListWindow, SaveWithoutBranchesWritesNothing)
{
    makeScene("Alpha", {});
    auto window = openBranchList();
    window->saveScene();
    EXPECT_FALSE(std::filesystem::exists("Scenes/Alpha"));
}

TEST_F(BranchListWindow, UnreadableZoneFileIsReportedAndOffersNoZones)
{
    makeScene("Alpha", {{"Start", "a.ogv"}, {"Left", "b.ogv"}});
    folder.write("Scenes/Alpha/a-ZoneInfo.xml", "<not closed");
    auto zones = ZoneManager::create();
    auto zone = Zone::create(0);
    zone->name = "Door";
    zones->addZone(zone);
    std::filesystem::create_directories("Scenes/Alpha");
    ASSERT_TRUE(zones->writeXml("Scenes/Alpha/b"));

    auto window = openBranchList();
    EXPECT_NE(toUtf8(window->find<Control>(L"LabelProblem")->text()).find("a.ogv"), std::string::npos);
    // b's zones are offered to a zone action of a branch that shows b.
    window->selectBranch(1);
    window->addAction();
    auto* list = window->find<List>(L"BranchList");
    ASSERT_EQ(list->count(), 1);
    dynamic_cast<Combo*>(PaintManager::findSubControl(list->itemAt(0), L"ComboConditions"))->selectItem(ZoneAction);
    auto* parameter = dynamic_cast<Combo*>(PaintManager::findSubControl(list->itemAt(0), L"ComboParameter"));
    EXPECT_EQ(itemsOf(parameter), (std::vector<std::wstring>{L"Door"}));
    EXPECT_TRUE(parameter->isEnabled());
    // a's file was refused: nothing offered.
    window->find<Combo>(L"ComboVideoName")->selectItem(0);
    dynamic_cast<Combo*>(PaintManager::findSubControl(list->itemAt(0), L"ComboConditions"))->selectItem(KeypressAction);
    dynamic_cast<Combo*>(PaintManager::findSubControl(list->itemAt(0), L"ComboConditions"))->selectItem(ZoneAction);
    EXPECT_EQ(parameter->count(), 0);
}

TEST_F(BranchListWindow, ZoneFilesThatCannotBeReadGiveNoManager)
{
    struct Case {
        const char* what;
        const char* xml;  // null: no file; "written": a good file with one zone
        const char* bin;
        bool withBinary;
        bool loaded;
        size_t zones;
    } cases[] = {
        {"no zone files", nullptr, nullptr, false, true, 0},
        {"names that do not parse", "<unclosed", nullptr, false, false, 0},
        {"names only", "written", nullptr, false, true, 1},
        {"shapes that do not parse", nullptr, "\x01\x02", true, false, 0},
        {"shapes not asked for", nullptr, "\x01\x02", false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all("Scenes");
        std::filesystem::create_directories("Scenes/Alpha");
        if (c.xml && std::string(c.xml) == "written") {
            auto zones = ZoneManager::create();
            auto zone = Zone::create(30);
            zone->name = "Door";
            zones->addZone(zone);
            ASSERT_TRUE(zones->writeXml("Scenes/Alpha/v"));
        } else if (c.xml) {
            folder.write("Scenes/Alpha/v-ZoneInfo.xml", c.xml);
        }
        if (c.bin)
            folder.write("Scenes/Alpha/v-ZoneInfo.bin", c.bin);
        auto zones = loadZonesOfVideo("Scenes/Alpha/v", 30, c.withBinary);
        ASSERT_EQ(bool(zones), c.loaded);
        if (zones) {
            EXPECT_EQ(zones->zones.size(), c.zones);
        }
    }
}
