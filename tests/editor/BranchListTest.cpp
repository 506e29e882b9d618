// The branch list's handlers: filling from the model, renaming, the first
// branch, videos and their import, zone names, saving.
#include "EditorFixture.h"

#include "Action.h"
#include "SceneWindows.h"
#include "support/HeldChild.h"
#include "support/InChild.h"
#include "support/LogCapture.h"
#include "os/os.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include <sys/stat.h>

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

// Files the import refuses, in `dir` (with its slash): another format
// renamed ("movie.ogv"), an Ogg with sound only ("sound.ogg"), and a clip
// that opens but is larger than the trainer shows ("full.ogv").
void writeUnplayableFiles(const TempFolder& folder, const std::string& dir)
{
    std::filesystem::create_directories(dir);
    folder.write(dir + "movie.ogv", std::string("\x1A\x45\xDF\xA3\x9F\x42\x86\x81\x01", 9) + std::string(4000, 'x'));
    testvideo::VideoSpec sound;
    sound.audioChannels = 1;
    sound.soundOnly = true;
    ASSERT_TRUE(testvideo::writeVideo(dir + "sound.ogg", sound));
    testvideo::VideoSpec full;
    full.width = 1920;
    full.height = 1080;
    full.frames = 2;
    ASSERT_TRUE(testvideo::writeVideo(dir + "full.ogv", full));
}

// Chooses a branch and gives it a new zone action: the row's parameter
// list, which offers the zone names of the branch's video.
Combo* newZoneActionOf(BranchList& window, int branch)
{
    window.selectBranch(branch);
    window.addAction();
    auto* list = window.find<List>(L"BranchList");
    EXPECT_GT(list->count(), 0);
    if (list->count() == 0)
        return nullptr;
    Control* row = list->itemAt(list->count() - 1);
    dynamic_cast<Combo*>(PaintManager::findSubControl(row, L"ComboConditions"))->selectItem(ZoneAction);
    return dynamic_cast<Combo*>(PaintManager::findSubControl(row, L"ComboParameter"));
}

// Another editor saves scene Alpha while this one has it open: it opens
// it (or starts it anew where there is none), adds branch `id` and saves.
int anotherEditorSavesScene(const std::string& id)
{
    return runInChild([id] {
        auto other = SceneManager::create();
        if (!other->load("Alpha"))
            other->name = "Alpha";
        other->newBranch();
        const int added = other->getBranchCount() - 1;
        other->setBranchID(added, id);
        other->setBranchFilename(added, "a.ogv");
        return other->save("Scenes/Alpha/") ? 0 : 1;
    });
}

std::vector<std::string> branchIDsOnDisk()
{
    std::vector<std::string> ids;
    auto saved = SceneManager::create();
    if (saved->load("Alpha"))
        saved->getBranchIDs(ids);
    return ids;
}

// The next question gets `button` ("" closes it without one); its title
// is noted in `titles`.
void answerNoting(std::vector<std::string>& titles, const std::wstring& button)
{
    headless::script([&titles, button] {
        WindowImplBase* dialog = EditorFixture::windowOf(L"ConfirmationWindow");
        ASSERT_NE(dialog, nullptr);
        titles.push_back(toUtf8(dialog->paintManager().findControl(L"Title")->text()));
        if (button.empty())
            headless::requestClose(*dialog);
        else
            headless::click(headless::screenPoint(*dialog, button));
    });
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
    EXPECT_EQ(itemsOf(window->find<Combo>(L"ComboVideoName")), (std::vector<std::wstring>{L"a.ogv", L"b.ogv"}));
    EXPECT_EQ(window->selectedBranchIndex(), 0);
    EXPECT_EQ(window->find<Edit>(L"EditBranchName")->text(), L"Start");
    EXPECT_TRUE(window->find<Option>(L"CheckFirst")->isSelected());
    EXPECT_EQ(window->find<Combo>(L"ComboVideoName")->text(), L"a.ogv");
    EXPECT_EQ(window->sceneFolder(), File::getCurrentFolder() + "Scenes/Alpha/");

    // A branch without a video shows none (not the previous branch's), and
    // has no zones to edit.
    auto* videos = window->find<Combo>(L"ComboVideoName");
    window->selectBranch(1);
    window->selectBranch(3);
    EXPECT_EQ(videos->currentSelection(), -1);
    EXPECT_EQ(videos->text(), L"");
    EXPECT_FALSE(window->find<Option>(L"CheckFirst")->isSelected());
    EXPECT_EQ(scene()->getBranchFilename(3), "");
    EXPECT_FALSE(window->editZones());
    EXPECT_FALSE(zoneEditRequested);
    // So choosing the entry the previous branch showed assigns it.
    videos->selectItem(1);
    EXPECT_EQ(scene()->getBranchFilename(3), "b.ogv");
    EXPECT_EQ(scene()->getBranchFilename(1), "b.ogv");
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
    pumpUntilIdle();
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
    pumpUntilIdle();
    ASSERT_EQ(scene()->getBranchCount(), 1);
    EXPECT_EQ(scene()->firstBranch, scene()->getBranchID(0));
    EXPECT_TRUE(window->find<Option>(L"CheckFirst")->isSelected());
    press(L"QuorlanWindow", L"ButtonAddBranch");
    pumpUntilIdle();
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
    writeClip("source/a.ogv");
    const std::string b = writeClip("source/b.ogv", 4);
    auto window = openBranchList();
    const std::string source = File::getCurrentFolder() + "source/";

    EXPECT_NE(window->importVideo(source, "a.ogv"), "");  // already listed: nothing copied, and said so
    EXPECT_FALSE(std::filesystem::exists("Scenes/Alpha/a.ogv"));
    EXPECT_EQ(window->importVideo(source, "b.ogv"), "");
    EXPECT_EQ(readFile("Scenes/Alpha/b.ogv"), b);
    window->importVideo(source, "missing.ogv");
    EXPECT_EQ(itemsOf(window->find<Combo>(L"ComboVideoName")), (std::vector<std::wstring>{L"a.ogv", L"b.ogv"}));
    EXPECT_FALSE(window->find<Control>(L"LabelProblem")->text().empty());
    // Imported, not assigned.
    EXPECT_EQ(scene()->getBranchFilename(0), "a.ogv");
}

TEST_F(BranchListWindow, ImportOverAnUnlistedVideoOfTheSceneAsksFirst)
{
    // A video that came into the scene folder after the list was filled is
    // not listed, yet its file (and the zones drawn for it) are the scene's.
    makeScene("Alpha", {{"Start", "a.ogv"}});
    const std::string other = writeClip("source/old.ogv");
    auto window = openBranchList();
    folder.write("Scenes/Alpha/old.ogv", "earlier clip");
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
        pumpUntilIdle();
        EXPECT_TRUE(asked);
        EXPECT_EQ(readFile("Scenes/Alpha/old.ogv"), "earlier clip");
        EXPECT_EQ(itemsOf(videos), (std::vector<std::wstring>{L"a.ogv"}));
    }

    headless::script([] { press(L"ConfirmationWindow", L"ButtonYes"); });
    window->importVideo(source, "old.ogv");
    pumpUntilIdle();
    EXPECT_EQ(readFile("Scenes/Alpha/old.ogv"), other);
    EXPECT_EQ(itemsOf(videos), (std::vector<std::wstring>{L"a.ogv", L"old.ogv"}));

    // Picking the scene's own file again imports it without a question.
    window->removeVideoName("old.ogv");
    window->importVideo(File::getCurrentFolder() + "Scenes/Alpha/", "old.ogv");
    pumpUntilIdle();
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
    pumpUntilIdle();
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
    auto* parameter = newZoneActionOf(*window, 1);
    ASSERT_NE(parameter, nullptr);
    auto* list = window->find<List>(L"BranchList");
    ASSERT_EQ(list->count(), 1);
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
        const char* said = nullptr;  // in Log.html
    } cases[] = {
        {"no zone files", nullptr, nullptr, false, true, 0},
        {"names that do not parse", "<unclosed", nullptr, false, false, 0,
         "Zone info file Scenes/Alpha/v-ZoneInfo.xml is corrupt"},
        {"names that cannot be opened", "pipe", nullptr, false, false, 0,
         "Unable to open zone info file Scenes/Alpha/v-ZoneInfo.xml (a named pipe stands in its place)"},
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
        } else if (c.xml && std::string(c.xml) == "pipe") {
            ASSERT_EQ(::mkfifo("Scenes/Alpha/v-ZoneInfo.xml", 0666), 0);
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
        const std::string log = takeLogText();
        if (c.said) {
            EXPECT_NE(log.find(c.said), std::string::npos) << log;
        }
        if (c.said && std::string(c.xml) == "pipe") {
            EXPECT_EQ(log.find("corrupt"), std::string::npos) << "an open refused is blamed on the bytes: " << log;
        }
    }
}

// The look at a video's names file and the load after it read one save's
// pair: a names file that another program is replacing with a good one is
// waited for, never found damaged from before that save.
TEST_F(BranchListWindow, ZoneNamesThatAnotherProgramSavesAreReadOnceItsSaveEnds)
{
    std::filesystem::create_directories("Scenes/Alpha");
    folder.write("Scenes/Alpha/v-ZoneInfo.xml", "<not closed");
    auto saved = ZoneManager::create();
    auto zone = Zone::create(0);
    zone->name = "Door";
    saved->addZone(zone);
    currentVideoPath = "Scenes/Alpha/v.ogv";
    // held before its record, the old names file in its place
    const auto beforeTheRecord = [](std::string_view step, const std::string& path) {
        return step == "create" && path.starts_with("Scenes/Alpha/v-ZoneInfo.xml.saving.");
    };
    HeldChild writer(beforeTheRecord, [&] { return saved->save() ? 0 : 1; });
    ASSERT_EQ(writer.waitUntilHeld(), "create");

    HeldChild opener([](std::string_view step, const std::string&) { return step == "wait for lock"; }, [] {
        auto zones = loadZonesOfVideo("Scenes/Alpha/v", 0, false);
        return zones && zones->zones.size() == 1 && zones->zones[0]->name == "Door" ? 0 : 1;
    });
    EXPECT_EQ(opener.waitUntilHeld(), "wait for lock") << "the look did not wait for the save";
    EXPECT_EQ(writer.release(), 0);
    EXPECT_EQ(opener.release(), 0) << "the names read were not the save's";
    currentVideoPath.clear();
}

// Where the folder gives no lock (one its user may write in but not list),
// the look at a video's names file reads the pair without one: a save may
// rename its new names file into place between the look at the save's
// record (which names that new file) and the open. The look then resolves
// the name again and reads the save's names, never a file it could not open.
TEST_F(BranchListWindow, ZoneNamesLookedAtWithoutALockWhileASaveRenamesThemAreTheSaves)
{
    const std::string scene = "Scenes/Alpha/";
    std::filesystem::create_directories(scene);
    if (::geteuid() == 0) {
        // the children become the folder's owner, and write their logs here
        ASSERT_EQ(::chown(scene.c_str(), kOtherUser, kOtherUser), 0);
        std::filesystem::permissions(folder.path(), std::filesystem::perms(0777));
    }
    std::filesystem::permissions(scene, std::filesystem::perms(0300));
    currentVideoPath = scene + "v.ogv";
    const auto savedAs = [](const char* name) {
        auto zones = ZoneManager::create();
        auto zone = Zone::create(0);
        zone->name = name;
        zones->addZone(zone);
        return becomeOtherUser() && zones->save() ? 0 : 1;
    };
    ASSERT_EQ(runInChild([&] { return savedAs("Old"); }), 0);
    if (!otherUserGetsNoLockOn(scene))
        GTEST_SKIP() << "this system gives a lock on a folder that its user may not list";
    const std::string names = scene + "v-ZoneInfo.xml";
    // held with its record standing, the old names file in its place
    HeldChild writer([&](std::string_view step, const std::string& path) { return step == "rename" && path == names; },
                     [&] { return savedAs("New"); });
    ASSERT_EQ(writer.waitUntilHeld(), "rename");
    HeldChild looker(
        [&](std::string_view step, const std::string& path) {
            return step == "open" && path.starts_with(names + ".") && path.ends_with(".tmp");
        },
        [] {
            if (!becomeOtherUser())
                return 2;
            auto zones = loadZonesOfVideo("Scenes/Alpha/v", 0, false);
            return zones && zones->zones.size() == 1 && zones->zones[0]->name == "New" ? 0 : 1;
        });
    ASSERT_EQ(looker.waitUntilHeld(), "open") << "the look did not name the save's new file";
    EXPECT_EQ(writer.release(), 0);
    EXPECT_EQ(looker.release(), 0) << "the names read were not the save's";
    currentVideoPath.clear();
}

// While another program holds a video's zone files through the whole
// wait, the branch list names that as the reason its zones are not
// offered, as the zone window does: not that the files could not be read.
TEST_F(BranchListWindow, ZoneFilesThatAnotherProgramHoldsAreNamedAsHeld)
{
    makeScene("Alpha", {{"Start", "a.ogv"}});
    writeClip("Scenes/Alpha/a.ogv");
    currentVideoPath = "Scenes/Alpha/a.ogv";
    const auto atTheShapesRename = [](std::string_view step, const std::string& path) {
        return step == "rename" && path.ends_with("a-ZoneInfo.bin");
    };
    HeldChild writer(atTheShapesRename, [] { return ZoneManager::create()->save() ? 0 : 1; });
    ASSERT_EQ(writer.waitUntilHeld(), "rename");

    auto window = openBranchList();
    const std::string shown = toUtf8(window->find<Control>(L"LabelProblem")->text());
    EXPECT_NE(shown.find("Another program is saving this video's zone files"), std::string::npos) << shown;
    EXPECT_NE(shown.find("a.ogv"), std::string::npos) << shown;
    EXPECT_EQ(writer.release(), 0);
    currentVideoPath.clear();
}

TEST_F(BranchListWindow, ASaveThatWouldDropBranchesWithoutVideoAsksNamingThem)
{
    struct Case {
        const char* what;
        std::function<void()> answer;
        bool written;
    };
    const Case cases[] = {
        {"yes drops them", [] { press(L"ConfirmationWindow", L"ButtonYes"); }, true},
        {"no writes nothing", [] { press(L"ConfirmationWindow", L"ButtonNo"); }, false},
        {"closed without a button writes nothing",
         [] { headless::requestClose(*windowOf(L"ConfirmationWindow")); }, false},
    };
    makeScene("Alpha", {{"Start", "a.ogv"}, {"Ghost", ""}, {"Shade", ""}});
    scene()->addBranchAction(0, Action::create());
    scene()->getBranchAction(0, 0)->branchID = "Ghost";
    auto window = openBranchList();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all("Scenes");
        std::string question;
        headless::script([&] {
            WindowImplBase* asked = windowOf(L"ConfirmationWindow");
            ASSERT_NE(asked, nullptr);
            question = toUtf8(asked->paintManager().findControl(L"ConfirmationLabel")->text());
            c.answer();
        });
        press(L"QuorlanWindow", L"ButtonSave");
        pumpUntilIdle();
        EXPECT_NE(question.find("\"Ghost\", \"Shade\""), std::string::npos) << question;
        EXPECT_EQ(question.find("Start"), std::string::npos) << question;
        EXPECT_EQ(std::filesystem::exists("Scenes/Alpha/Scene.xml"), c.written);
        EXPECT_TRUE(window->isWindow());
        if (c.written) {
            const std::string text = readFile("Scenes/Alpha/Scene.xml");
            EXPECT_NE(text.find("<ID>Start</ID>"), std::string::npos);
            EXPECT_EQ(text.find("<ID>Ghost</ID>"), std::string::npos);
        }
    }
    // With every branch complete, the save asks nothing.
    window->selectBranch(1);
    window->find<Combo>(L"ComboVideoName")->selectItem(0);
    window->selectBranch(2);
    window->find<Combo>(L"ComboVideoName")->selectItem(0);
    std::filesystem::remove_all("Scenes");
    window->saveScene();
    EXPECT_EQ(windowOf(L"ConfirmationWindow"), nullptr);
    EXPECT_TRUE(std::filesystem::exists("Scenes/Alpha/Scene.xml"));
}

TEST_F(BranchListWindow, RenamedBranchKeepsTheActionsThatLedToIt)
{
    makeScene("Alpha", {{"Intro", "intro.ogv"}, {"Miss", "miss.ogv"}, {"Hit", "hit.ogv"}});
    for (const char* target : {"Miss", "Hit", "Miss"}) {
        auto action = Action::create();
        action->branchID = target;
        scene()->addBranchAction(0, action);
    }
    auto window = openBranchList();
    window->selectBranch(1);
    typeBranchID(*window, L"Missed");
    // The rows of Intro show the new target, not an empty one.
    window->selectBranch(0);
    auto* list = window->find<List>(L"BranchList");
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(PaintManager::findSubControl(list->itemAt(0), L"ComboBranches")->text(), L"Missed");
    window->saveScene();

    auto saved = SceneManager::create();
    ASSERT_TRUE(saved->load("Alpha"));
    std::vector<std::string> targets;
    for (int i = 0; i < 3; ++i)
        targets.push_back(saved->getBranchAction(0, i)->branchID);
    EXPECT_EQ(targets, (std::vector<std::string>{"Missed", "Hit", "Missed"}));
    EXPECT_EQ(saved->getBranchID(1), "Missed");
}

TEST_F(BranchListWindow, UnusedVideosOfTheSceneFolderAreListed)
{
    makeScene("Alpha", {{"Start", "b.ogv"}});
    for (const char* name : {"Scenes/Alpha/c.OGG", "Scenes/Alpha/a.ogv", "Scenes/Alpha/b.ogv"})
        folder.write(name, "video");
    folder.write("Scenes/Alpha/notes.txt", "not a video");
    folder.write("Scenes/Alpha/.b.ogv.import", "an import that did not finish");
    std::filesystem::create_directories("Scenes/Alpha/folder.ogv");
    auto window = openBranchList();
    EXPECT_EQ(itemsOf(window->find<Combo>(L"ComboVideoName")),
              (std::vector<std::wstring>{L"b.ogv", L"a.ogv", L"c.OGG"}));
    // Listed, so importing one again says so instead of asking about a file
    // the user cannot see.
    writeClip("source/a.ogv");
    const std::string problem = window->importVideo(File::getCurrentFolder() + "source/", "a.ogv");
    EXPECT_NE(problem.find("a.ogv"), std::string::npos);
    EXPECT_EQ(windowOf(L"ConfirmationWindow"), nullptr);
    EXPECT_EQ(readFile("Scenes/Alpha/a.ogv"), "video");
}

TEST_F(BranchListWindow, VideosWhoseNamesDifferOnlyInTheExtensionAreRefused)
{
    const struct {
        const char* name;
        bool imported;
    } cases[] = {{"a.ogv", false}, {"A.ogv", false}, {"a.ogg", false}, {"a2.ogv", true}, {"b.ogv", true}};
    makeScene("Alpha", {{"Start", "a.ogg"}});
    writeClip("Scenes/Alpha/a.ogg");
    for (const auto& c : cases)
        writeClip(std::string("source/") + c.name);
    auto window = openBranchList();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string problem = window->importVideo(File::getCurrentFolder() + "source/", c.name);
        EXPECT_EQ(problem.empty(), c.imported) << problem;
        EXPECT_EQ(std::filesystem::exists(std::string("Scenes/Alpha/") + c.name), c.imported || !strcmp(c.name, "a.ogg"));
        if (!c.imported) {
            EXPECT_EQ(toUtf8(window->find<Control>(L"LabelProblem")->text()), problem);
        }
    }
    EXPECT_EQ(itemsOf(window->find<Combo>(L"ComboVideoName")),
              (std::vector<std::wstring>{L"a.ogg", L"a2.ogv", L"b.ogv"}));
}

TEST_F(BranchListWindow, AFileThatDoesNotPlayIsRefusedWithTheReason)
{
    // The files below (writeUnplayableFiles), a copy cut short, and the
    // whole clip it was cut from.
    ASSERT_NO_FATAL_FAILURE(writeUnplayableFiles(folder, "source/"));
    testvideo::VideoSpec big;
    big.frames = 120;
    ASSERT_TRUE(testvideo::writeVideo("source/whole.ogv", big));
    const std::string whole = readFile("source/whole.ogv");
    ASSERT_GT(whole.size(), 60u * 1024);
    folder.write("source/cut.ogv", whole.substr(0, 30 * 1024));

    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"movie.ogv", "not an Ogg Theora file"},
        {"sound.ogg", "not an Ogg Theora file"},
        {"cut.ogv", "the file is cut short"},
        {"full.ogv", "its picture is 1920x1080, larger than 1280x720"},
    };
    makeScene("Alpha", {{"Start", "a.ogv"}});
    auto window = openBranchList();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startFreshLog();
        const std::string problem = window->importVideo(File::getCurrentFolder() + "source/", c.name);
        const std::string shown = toUtf8(window->find<Control>(L"LabelProblem")->text());
        EXPECT_EQ(shown, problem);
        EXPECT_NE(shown.find(c.name), std::string::npos) << shown;
        EXPECT_NE(shown.find(c.reason), std::string::npos) << shown;
        EXPECT_FALSE(std::filesystem::exists(std::string("Scenes/Alpha/") + c.name));
        EXPECT_NE(finishLog().find(c.reason), std::string::npos);
    }
    EXPECT_EQ(itemsOf(window->find<Combo>(L"ComboVideoName")), (std::vector<std::wstring>{L"a.ogv"}));
    // The whole clip plays and is taken.
    EXPECT_EQ(window->importVideo(File::getCurrentFolder() + "source/", "whole.ogv"), "");
    EXPECT_EQ(readFile("Scenes/Alpha/whole.ogv"), whole);
}

// One import that refuses four files: the message line says each, with its
// reason, on a line of its own, and grows to hold them all: its text laid
// out at its width fits inside it, and it lies inside the window below the
// buttons. The last line is painted.
TEST_F(BranchListWindow, AnImportRefusingFourFilesShowsEachRefusal)
{
    // Chosen together in the import dialog, from the folder it opens in.
    ASSERT_NO_FATAL_FAILURE(writeUnplayableFiles(folder, "Scenes/"));
    folder.write("Scenes/notes.ogv", "written by hand");
    const char* const refused[] = {"movie.ogv", "notes.ogv", "sound.ogg", "full.ogv"};

    makeScene("Alpha", {{"Start", "a.ogv"}});
    auto window = openBranchList();
    headless::script([] {
        WindowImplBase* dialog = windowOf(L"OpenFileDialog");
        ASSERT_NE(dialog, nullptr);
        dialog->paintManager().findControl(L"FileName")->setText(
            L"\"movie.ogv\" \"notes.ogv\" \"sound.ogg\" \"full.ogv\"");
        headless::click(headless::screenPoint(*dialog, L"ButtonOpen"));
    });
    press(L"QuorlanWindow", L"ButtonAddVideo");
    pumpUntilIdle();
    window->paintNow();
    headless::writePng(*window, TREMAVEN_BINARY_DIR "/tests/editor/branch-list-four-refusals.png");

    auto* line = window->find<Text>(L"LabelProblem");
    ASSERT_NE(line, nullptr);
    const std::string shown = toUtf8(line->text());
    for (const char* name : refused)
        EXPECT_NE(shown.find(std::string(translate("VideoNotPlayable")) + " " + name), std::string::npos) << shown;
    for (const char* name : refused)
        EXPECT_FALSE(std::filesystem::exists(std::string("Scenes/Alpha/") + name)) << name;

    const Rect box = line->pos();
    const Rect inside = box.deflate(line->textPadding());
    const Size text = measureText(line->text(), line->resolvedFont(), inside.width());
    EXPECT_GE(text.cy, 4 * line->resolvedFont()->lineHeight()) << "a line for each";
    EXPECT_LE(text.cy, inside.height()) << "the text fits its line";
    // Seen whole: inside the window, below the buttons, not scrolled away.
    const Rect client = window->paintManager().root()->pos();
    EXPECT_EQ(box.intersect(client), box);
    EXPECT_GE(box.top, window->find<Control>(L"ButtonSave")->pos().bottom);
    auto* area = window->find<Container>(L"ProblemArea");
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(box.intersect(area->pos()), box);
    EXPECT_FALSE(area->isScrollBarVisible());
    // The last line's letters are on the window's picture.
    int letters = 0;
    for (int y = inside.top + text.cy - line->resolvedFont()->lineHeight(); y < inside.top + text.cy; ++y)
        for (int x = inside.left; x < inside.right; ++x)
            letters += headless::pixel(*window, {x, y}) != headless::pixel(*window, {inside.right - 1, inside.top});
    EXPECT_GT(letters, 50);
    // The action list gave up the room the line took.
    EXPECT_GE(window->find<Control>(L"BranchList")->pos().height(), 3 * 33);
}

// A video that reached the scene folder without the import's check (copied
// by hand, an older scene) and that the trainer cannot show is named with
// the import's sentence whenever the window shows it; the scene keeps it.
// The sentence goes when a video that plays (or none) is shown, and only it.
TEST_F(BranchListWindow, AVideoInTheFolderThatTheTrainerCannotShowIsNamedWhenShown)
{
    testvideo::VideoSpec full;
    full.width = 1920;
    full.height = 1080;
    full.frames = 2;
    std::filesystem::create_directories("Scenes/Alpha");
    std::filesystem::create_directories("source");
    ASSERT_TRUE(testvideo::writeVideo("Scenes/Alpha/full.ogv", full));
    std::filesystem::copy_file("Scenes/Alpha/full.ogv", "source/wide.ogv");
    writeClip("Scenes/Alpha/small.ogv");
    makeScene("Alpha", {{"Big", "full.ogv"}, {"Small", "small.ogv"}, {"None", ""}, {"AlsoBig", "full.ogv"}});
    auto window = openBranchList();
    const auto shown = [&] { return toUtf8(window->find<Control>(L"LabelProblem")->text()); };

    // Shown at once for the first branch (the import's sentence: below).
    const std::string sentence = shown();
    ASSERT_NE(sentence.find("full.ogv (its picture is 1920x1080, larger than 1280x720)"), std::string::npos)
        << sentence;
    const struct {
        int branch;
        bool named;
    } steps[] = {{1, false}, {3, true}, {2, false}, {0, true}, {1, false}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.branch);
        window->selectBranch(step.branch);
        EXPECT_EQ(shown(), step.named ? sentence : "");
    }
    // Choosing it for a branch names it too, and assigns it all the same.
    auto* videos = window->find<Combo>(L"ComboVideoName");
    videos->selectItem(findComboItem(videos, "full.ogv"));
    EXPECT_EQ(scene()->getBranchFilename(1), "full.ogv");
    EXPECT_EQ(shown(), sentence);
    EXPECT_TRUE(std::filesystem::exists("Scenes/Alpha/full.ogv"));

    // A message said since stays when a branch with nothing to say is shown.
    window->selectBranch(0);
    EXPECT_EQ(shown(), sentence);
    typeBranchID(*window, L"");
    const std::string other = shown();
    ASSERT_FALSE(other.empty());
    ASSERT_NE(other, sentence);
    window->selectBranch(2);
    EXPECT_EQ(shown(), other);
    // Nothing but the user's own choice changed in the scene.
    EXPECT_EQ(scene()->getBranchFilename(0), "full.ogv");
    EXPECT_EQ(scene()->getBranchFilename(3), "full.ogv");

    std::string imported = window->importVideo(File::getCurrentFolder() + "source/", "wide.ogv");
    ASSERT_NE(imported.find("wide.ogv"), std::string::npos) << imported;
    imported.replace(imported.find("wide.ogv"), 8, "full.ogv");
    EXPECT_EQ(imported, sentence);
}

TEST_F(BranchListWindow, NamesWithDotsInsideAreFineAndUnsafeOnesAreRefusedInTheWindow)
{
    makeScene("Alpha", {{"Start", "take..1.ogv"}});
    writeClip("source/take..2.ogv");
    auto window = openBranchList();
    EXPECT_EQ(window->importVideo(File::getCurrentFolder() + "source/", "take..2.ogv"), "");
    EXPECT_TRUE(std::filesystem::exists("Scenes/Alpha/take..2.ogv"));
    window->find<Combo>(L"ComboVideoName")->selectItem(1);
    EXPECT_EQ(scene()->getBranchFilename(0), "take..2.ogv");
    ASSERT_TRUE(window->editZones());

    for (const char* bad : {"..", "."}) {
        const std::string problem = window->importVideo(File::getCurrentFolder() + "source/", bad);
        EXPECT_FALSE(problem.empty());
        EXPECT_EQ(toUtf8(window->find<Control>(L"LabelProblem")->text()), problem);
    }
}

TEST_F(BranchListWindow, EnterInTheBranchIDCommitsItAsLeavingDoes)
{
    makeScene("Alpha", {{"Start", "a.ogv"}});
    auto window = openBranchList();
    auto* edit = window->find<Edit>(L"EditBranchName");
    window->paintManager().setFocus(edit);
    edit->setText(L"Entrance");
    headless::keyDown(Key::Return);
    headless::keyUp(Key::Return);
    pumpUntilIdle();
    EXPECT_EQ(scene()->getBranchID(0), "Entrance");
    EXPECT_NE(window->paintManager().focus(), edit);
}

// Two editors on one scene, the second saving after the first: the second
// is asked before it replaces the scene file. No (or a question closed
// without a button) writes nothing and keeps the edits, and the window says
// the scene was not saved; yes replaces it. The file it wrote last it then
// saves without a question. A new scene whose file another program saved
// since it was made counts the same.
TEST_F(BranchListWindow, ASaveOverASceneAnotherEditorSavedSinceAsksFirst)
{
    for (const bool opened : {true, false}) {
        SCOPED_TRACE(opened ? "opened from its file" : "made new");
        std::filesystem::remove_all("Scenes");
        setSceneManager(SceneManager::create());
        if (opened) {
            auto first = SceneManager::create();
            first->name = "Alpha";
            first->newBranch();
            first->setBranchID(0, "Start");
            first->setBranchFilename(0, "a.ogv");
            ASSERT_TRUE(first->save("Scenes/Alpha/"));
            ASSERT_TRUE(scene()->load("Alpha"));
            sceneFolderName = "Alpha";
        } else {
            auto made = NewScene::create();
            ASSERT_TRUE(made->WindowImplBase::create(nullptr, L"New Scene", kEditorWindowStyle, kEditorWindowExStyle));
            made->find<Edit>(L"EditSceneName")->setText(L"Alpha");
            ASSERT_TRUE(made->createScene());
            made->destroyWindow();
            EXPECT_EQ(messageLoop(), 0);
            scene()->newBranch();
            scene()->setBranchFilename(0, "a.ogv");
        }
        auto window = openBranchList();
        typeBranchID(*window, L"Mine");
        ASSERT_EQ(anotherEditorSavesScene("Theirs"), 0);
        const std::vector<std::string> theirs = branchIDsOnDisk();
        ASSERT_FALSE(theirs.empty());
        ASSERT_EQ(theirs.back(), "Theirs");

        for (const wchar_t* answer : {L"ButtonNo", L""}) {
            std::vector<std::string> asked;
            answerNoting(asked, answer);
            press(L"QuorlanWindow", L"ButtonSave");
            pumpUntilIdle();
            EXPECT_EQ(asked, std::vector<std::string>{"Replace Scene?"});
            EXPECT_EQ(branchIDsOnDisk(), theirs) << "written after a no";
            EXPECT_EQ(toUtf8(window->find<Control>(L"LabelProblem")->text()), translate("SceneNotReplaced"));
            EXPECT_EQ(scene()->getBranchID(0), "Mine") << "the edits went";
        }
        std::vector<std::string> asked;
        answerNoting(asked, L"ButtonYes");
        press(L"QuorlanWindow", L"ButtonSave");
        pumpUntilIdle();
        EXPECT_EQ(asked, std::vector<std::string>{"Replace Scene?"});
        EXPECT_EQ(branchIDsOnDisk(), std::vector<std::string>{"Mine"});
        EXPECT_EQ(window->find<Control>(L"LabelProblem")->text(), L"");

        // The file this editor wrote last: saved at once (a question would
        // find no answer, and so write nothing).
        typeBranchID(*window, L"Again");
        window->saveScene();
        EXPECT_EQ(branchIDsOnDisk(), std::vector<std::string>{"Again"});
        window->destroyWindow();
        EXPECT_EQ(messageLoop(), 0);
    }
}

// While another program holds the scene folder, the branch list waits for
// it once per showing: every later video whose zone files lie in that
// folder is named held at once, in one sentence with the rest. A video
// whose zone files are links into another folder waits for that folder's
// lock alone, and its zones are offered.
TEST_F(BranchListWindow, ZoneFilesOfManyVideosInAHeldFolderCostOneWait)
{
    // The zone files of "linked.ogv" lie in "Elsewhere/", the others' beside them.
    std::vector<std::pair<std::string, std::string>> branches;
    for (const char* video : {"a.ogv", "b.ogv", "linked.ogv", "c.ogv", "d.ogv", "e.ogv"})
        branches.push_back({File::getFileName(video), video});
    makeScene("Alpha", branches);
    // the videos the test shows are looked at
    writeClip("Scenes/Alpha/a.ogv");
    writeClip("Scenes/Alpha/linked.ogv");
    std::filesystem::create_directories("Elsewhere");
    auto door = ZoneManager::create();
    auto zone = Zone::create(0);
    zone->name = "Door";
    door->addZone(zone);
    ASSERT_TRUE(door->writeXml("Elsewhere/linked"));
    std::filesystem::create_symlink("../../Elsewhere/linked-ZoneInfo.xml", "Scenes/Alpha/linked-ZoneInfo.xml");

    currentVideoPath = "Scenes/Alpha/a.ogv";
    HeldChild writer([](std::string_view step,
                        const std::string& path) { return step == "rename" && path.ends_with("a-ZoneInfo.bin"); },
                     [] { return ZoneManager::create()->save() ? 0 : 1; });
    ASSERT_EQ(writer.waitUntilHeld(), "rename");
    int waits = 0;
    os::setFileStepHook([&waits](std::string_view step, const std::string&) { waits += step == "wait for lock"; });
    auto window = openBranchList();
    os::setFileStepHook(nullptr);
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(toUtf8(window->find<Control>(L"LabelProblem")->text()),
              translate("ZoneNamesTaken") + " a.ogv, b.ogv, c.ogv, d.ogv, e.ogv");
    EXPECT_EQ(writer.release(), 0);

    auto* parameter = newZoneActionOf(*window, 2);
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(itemsOf(parameter), (std::vector<std::wstring>{L"Door"}));
    currentVideoPath.clear();
}
