// The zone-editing window's handlers, driven through the headless toolkit as
// a user would: zone tools, the active flag, frame stepping, renaming,
// removing, saving and the zone-file load failure.
#include "ZoneEditFixture.h"

#include "Editor.h"

#include "File.h"
#include "FilesTogether.h"
#include "Translations.h"
#include "ZoneFormat.h"
#include "os/os.h"
#include "support/HeldChild.h"
#include "support/InChild.h"

#include <csignal>
#include <set>

using namespace DuiLib;

namespace {

std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<ZonePoint> pointsAt(ZoneManager& manager, int zone, int frame)
{
    const auto& shape = manager.zones[size_t(zone)]->shapes[size_t(frame)];
    return shape ? shape->points : std::vector<ZonePoint>{};
}

// Another editor saves this video's zones while the window is open: it
// opens them (or starts with none), adds a zone named `name` and saves.
int anotherEditorSavesZones(const std::string& name)
{
    return runInChild([name] {
        auto other = ZoneManager::load(zoneBasePath(currentVideoPath), 10, true);
        if (!other)
            other = ZoneManager::create();
        auto zone = Zone::create(10);
        zone->name = name;
        other->addZone(zone);
        return other->save() ? 0 : 1;
    });
}

// The zone names the pair on disk holds.
std::vector<std::string> zoneNamesOnDisk()
{
    std::vector<std::string> names;
    if (auto saved = ZoneManager::load(zoneBasePath(currentVideoPath), 10, true))
        for (const auto& zone : saved->zones)
            names.push_back(zone->name);
    return names;
}

// The next question gets `button` ("" closes it without one), after
// `meanwhile` has run; its title is noted in `titles`.
void answerNoting(std::vector<std::string>& titles, const std::wstring& button,
                  const std::function<void()>& meanwhile = {})
{
    ZoneEditFixture::answerNextQuestion(button, [&titles, meanwhile](WindowImplBase& dialog) {
        titles.push_back(toUtf8(dialog.paintManager().findControl(L"Title")->text()));
        if (meanwhile)
            meanwhile();
    });
}

}  // namespace

TEST_F(ZoneEditFixture, AddingZonesNamesThemByCounterAndChoosesTheLast)
{
    makeVideo(30);
    open();
    EXPECT_EQ(window->getDisplayWidth(), 1280);
    EXPECT_EQ(window->videoControl()->pos().width(), 1280);
    EXPECT_EQ(window->videoControl()->pos().height(), 720);
    // The zone manager takes the control's size at the first layout.
    EXPECT_EQ(zones().width, 1280);
    EXPECT_EQ(zones().height, 720);
    EXPECT_EQ(text(L"EditTotalFrames"), L"29");

    click(L"ButtonAddZone");
    click(L"ButtonAddZone");
    ASSERT_EQ(zones().zones.size(), 2u);
    EXPECT_EQ(zones().zones[0]->name, "Zone 1");
    EXPECT_EQ(zones().zones[1]->name, "Zone 2");
    EXPECT_EQ(zones().zones[1]->shapes.size(), 30u);
    EXPECT_EQ(window->selectedZoneIndex(), 1);
    EXPECT_EQ(zones().currentZone, 1);
    EXPECT_EQ(text(L"EditZone"), L"Zone 2");
}

TEST_F(ZoneEditFixture, ThreeClicksWithAddSeveralMakeATriangleInClickOrder)
{
    makeVideo(20);
    open();
    click(L"ButtonAddZone");
    click(L"OptionAddMultiPoint");
    EXPECT_EQ(window->currentTool(), 2);
    const std::vector<ZonePoint> clicks{{100, 400}, {300, 420}, {200, 600}};
    for (const auto& p : clicks)
        clickVideo(p.x, p.y);
    // Every frame holds the triangle, numbered in click order, and the tool stays.
    for (int f : {0, 7, 19})
        EXPECT_EQ(pointsAt(zones(), 0, f), clicks) << "frame " << f;
    EXPECT_EQ(zones().zones[0]->selectedPoint, 2);
    EXPECT_EQ(window->currentTool(), 2);
}

TEST_F(ZoneEditFixture, AddPointDragsTheNewPointThenMovesPoints)
{
    makeVideo(20);
    open();
    click(L"ButtonAddZone");
    click(L"OptionAddPoint");
    drag({50, 60}, {90, 100});
    // One point, where the button came up; the tool is move-point again.
    EXPECT_EQ(pointsAt(zones(), 0, 0), (std::vector<ZonePoint>{{90, 100}}));
    EXPECT_EQ(window->currentTool(), 0);
    EXPECT_TRUE(selected(L"OptionMovePoint"));
    EXPECT_FALSE(selected(L"OptionAddPoint"));

    // Move-point: a press on empty video selects nothing and a drag moves nothing.
    drag({600, 600}, {700, 650});
    EXPECT_EQ(zones().zones[0]->selectedPoint, -1);
    EXPECT_EQ(pointsAt(zones(), 0, 0), (std::vector<ZonePoint>{{90, 100}}));
    // A press on the handle drags it; moves off the video change nothing,
    // so the point stays where the last move on the video put it.
    drag({92, 98}, {1400, 30});
    EXPECT_EQ(pointsAt(zones(), 0, 5), (std::vector<ZonePoint>{{746, 64}}));
    drag({746, 64}, {700, 30});
    EXPECT_EQ(pointsAt(zones(), 0, 5), (std::vector<ZonePoint>{{700, 30}}));
}

TEST_F(ZoneEditFixture, DeleteToolRemovesThePointUnderTheMouseInEveryFrame)
{
    makeVideo(10);
    open();
    click(L"ButtonAddZone");
    click(L"OptionAddMultiPoint");
    for (const ZonePoint& p : std::vector<ZonePoint>{{100, 100}, {200, 100}, {150, 200}})
        clickVideo(p.x, p.y);
    click(L"OptionDeletePoint");
    clickVideo(201, 99);
    EXPECT_EQ(pointsAt(zones(), 0, 9), (std::vector<ZonePoint>{{100, 100}, {150, 200}}));
}

TEST_F(ZoneEditFixture, ClicksOnTheVideoWithoutAZoneChangeNothing)
{
    makeVideo(10);
    open();
    click(L"OptionAddMultiPoint");
    clickVideo(100, 100);
    EXPECT_TRUE(zones().zones.empty());
    EXPECT_EQ(window->selectedZoneIndex(), -1);
}

TEST_F(ZoneEditFixture, ToggleActiveCarriesForwardOnlyWithProgressChanges)
{
    makeVideo(60);
    open();
    click(L"ButtonAddZone");
    click(L"OptionAddMultiPoint");
    clickVideo(100, 100);
    EXPECT_TRUE(selected(L"OptionProgressChanges"));

    window->gotoFrame(40);
    click(L"OptionToggleActive");
    auto& zone = *zones().zones[0];
    for (int f : {40, 41, 59})
        EXPECT_FALSE(zone.isActive(f)) << f;
    EXPECT_TRUE(zone.isActive(39));
    // The option follows the shown frame.
    click(L"ButtonPrevious");
    EXPECT_EQ(frame(), 39);
    EXPECT_FALSE(selected(L"OptionToggleActive"));
    click(L"ButtonNext");
    EXPECT_TRUE(selected(L"OptionToggleActive"));
    // Following the frame must not have written the flag back.
    EXPECT_TRUE(zone.isActive(39));

    // Without progress changes only the shown frame changes.
    click(L"OptionProgressChanges");
    EXPECT_FALSE(zones().progressChanges);
    window->gotoFrame(50);
    click(L"OptionToggleActive");
    EXPECT_TRUE(zone.isActive(50));
    EXPECT_FALSE(zone.isActive(51));
    EXPECT_FALSE(zone.isActive(49));
}

TEST_F(ZoneEditFixture, FrameSteppingStopsAtBothEnds)
{
    makeVideo(60);
    open();
    struct Step {
        int from;
        const wchar_t* button;  // null: the key below
        unsigned key;
        unsigned modifiers;
        int to;
    };
    const Step steps[] = {
        {55, L"ButtonNext10", 0, 0, 59},
        {59, L"ButtonNext", 0, 0, 59},
        {4, L"ButtonPrevious10", 0, 0, 0},
        {0, L"ButtonPrevious", 0, 0, 0},
        {20, L"ButtonNext", 0, 0, 21},
        {20, L"ButtonPrevious10", 0, 0, 10},
        {55, nullptr, Key::Right, ModShift, 59},
        {0, nullptr, Key::Left, 0, 0},
        {30, nullptr, Key::Left, ModShift, 20},
        {30, nullptr, Key::Right, 0, 31},
    };
    for (const Step& s : steps) {
        window->gotoFrame(s.from);
        if (s.button)
            click(s.button);
        else
            key(s.key, s.modifiers);
        EXPECT_EQ(frame(), s.to) << "from " << s.from << " by " << (s.button ? "button" : "key");
        EXPECT_EQ(text(L"EditCurrentFrame"), std::to_wstring(s.to));
    }
}

TEST_F(ZoneEditFixture, TypedFrameNumbersAreClampedAndArrowsInAFieldMoveItsCaret)
{
    makeVideo(60);
    open();
    const std::pair<std::wstring, int> typed[] = {{L"1000", 59}, {L"-3", 0}, {L"17", 17}, {L"abc", 0}};
    for (const auto& [value, expected] : typed) {
        typeInto(L"EditCurrentFrame", value);
        EXPECT_EQ(frame(), expected) << value.c_str();
        EXPECT_EQ(text(L"EditCurrentFrame"), std::to_wstring(expected));
    }
    window->gotoFrame(10);
    click(L"EditZone");
    key(Key::Right);
    EXPECT_EQ(frame(), 10);
}

TEST_F(ZoneEditFixture, RenamingToATakenNameRestoresTheOldOne)
{
    makeVideo(10);
    open();
    click(L"ButtonAddZone");
    click(L"ButtonAddZone");
    typeInto(L"EditZone", L"Zone 1");
    EXPECT_EQ(zones().zones[0]->name, "Zone 1");
    EXPECT_EQ(zones().zones[1]->name, "Zone 2");
    EXPECT_EQ(text(L"EditZone"), L"Zone 2");

    typeInto(L"EditZone", L"Doorway");
    EXPECT_EQ(zones().zones[1]->name, "Doorway");
    EXPECT_EQ(window->selectedZoneIndex(), 1);
    EXPECT_EQ(control<Combo>(L"ComboZone")->text(), L"Doorway");
}

TEST_F(ZoneEditFixture, RemovingAZoneNeedsAYes)
{
    makeVideo(10);
    open();
    click(L"ButtonAddZone");
    for (const wchar_t* answer : {L"ButtonNo", L""}) {
        answerNextQuestion(answer);
        click(L"ButtonRemoveZone");
        EXPECT_EQ(zones().zones.size(), 1u) << "answer " << answer;
    }
    answerNextQuestion(L"ButtonYes");
    click(L"ButtonRemoveZone");
    EXPECT_TRUE(zones().zones.empty());
    EXPECT_EQ(zones().currentZone, -1);
    EXPECT_EQ(text(L"EditZone"), L"");
}

TEST_F(ZoneEditFixture, SaveWritesBothFilesInVideoPixels)
{
    makeVideo(10, 640, 360);
    open();
    click(L"ButtonAddZone");
    click(L"OptionAddMultiPoint");
    clickVideo(200, 100);
    click(L"ButtonSave");

    // Read back as a new opening would: the display pixels scale back.
    auto reread = ZoneManager::load(zoneBasePath(currentVideoPath), 10, true);
    ASSERT_TRUE(reread);
    ASSERT_EQ(reread->zones.size(), 1u);
    EXPECT_EQ(reread->zones[0]->name, "Zone 1");
    EXPECT_EQ(pointsAt(*reread, 0, 9), (std::vector<ZonePoint>{{200, 100}}));
    const std::string bin = fileBytes("Scenes/Test/Clip-ZoneInfo.bin");
    // The record of frame 0 holds x = 200 / 2 = 100 in video pixels.
    const std::string record("\x10\0\0\0\x01\0\0\0\x64\0\0\0\x32\0\0\0", 16);
    EXPECT_NE(bin.find(record), std::string::npos);
}

TEST_F(ZoneEditFixture, SavingNoZonesOverZoneFilesAsksFirst)
{
    makeVideo(10);
    open();
    click(L"ButtonAddZone");
    click(L"ButtonSave");
    const std::string saved = fileBytes("Scenes/Test/Clip-ZoneInfo.bin");
    ASSERT_FALSE(saved.empty());

    answerNextQuestion(L"ButtonYes");
    click(L"ButtonRemoveZone");
    for (const wchar_t* answer : {L"ButtonNo", L""}) {
        answerNextQuestion(answer);
        click(L"ButtonSave");
        EXPECT_EQ(fileBytes("Scenes/Test/Clip-ZoneInfo.bin"), saved) << "answer " << answer;
    }
    answerNextQuestion(L"ButtonYes");
    click(L"ButtonSave");
    EXPECT_EQ(fileBytes("Scenes/Test/Clip-ZoneInfo.bin"), "");
}

// The files are weighed as every reader reads them: while the record of a
// save cut short stands beside them, as that save leaves them. Here a save
// of no zones over a pair that holds one, by another editor, was killed just
// before its ".bin" took its place, after this window opened: the pair
// holds no zones, so saving none does not ask about removing zones; it asks
// only whether to replace what the other editor saved since.
TEST_F(ZoneEditFixture, SavingNoZonesOverAKilledSaveOfNoneAsksOnlyWhetherToReplaceIt)
{
    makeVideo(10);
    const std::string scene = "Scenes/Test/";
    const std::string bin = scene + "Clip-ZoneInfo.bin";
    auto held = ZoneManager::create();
    auto zone = Zone::create(10);
    zone->name = "Held";
    held->addZone(zone);
    ASSERT_TRUE(held->save());
    const std::string heldBin = fileBytes(bin);
    ASSERT_FALSE(heldBin.empty());
    const int killed = runInChild([&bin] {
        os::setFileStepHook([&bin](std::string_view step, const std::string& path) {
            if (step == "rename" && path == bin)
                ::kill(::getpid(), SIGKILL);
        });
        return ZoneManager::create()->save() ? 0 : 1;
    });
    ASSERT_EQ(killed, -2) << "the save was not killed before the .bin took its place";
    ASSERT_EQ(fileBytes(bin), heldBin);

    // Opening the window would take the killed save to its end: what it left
    // stands aside meanwhile, renamed, so the record still knows every file.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(scene))
        if (entry.path().filename() != "Clip.ogv")
            left.push_back(entry.path().filename().string());
    std::filesystem::create_directories("Aside");
    for (const std::string& name : left)
        std::filesystem::rename(scene + name, "Aside/" + name);
    open();
    ASSERT_TRUE(zones().zones.empty());
    for (const std::string& name : left)
        std::filesystem::rename("Aside/" + name, scene + name);

    std::vector<std::string> asked;
    answerNoting(asked, L"ButtonYes");
    click(L"ButtonSave");
    EXPECT_EQ(asked, std::vector<std::string>{"Replace Zones?"});
    EXPECT_EQ(fileBytes(bin), "") << "not saved";
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(scene))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"Clip.ogv", "Clip-ZoneInfo.bin", "Clip-ZoneInfo.xml"}));
}

TEST_F(ZoneEditFixture, UnreadableZoneFilesAreReportedBeforeTheWindowOpens)
{
    makeVideo(10);
    // A chunk that claims more bytes than the file holds.
    const std::string damaged("ENOZ\xff\0\0\0\x02\0\0\0A", 13);
    folder.write("Scenes/Test/Clip-ZoneInfo.bin", damaged);
    folder.write("Scenes/Test/Clip-ZoneInfo.xml", "<ZoneInfo><Zone><Name>A</Name></Zone></ZoneInfo>");

    // No: the window closes and nothing on disk changes.
    window = ZoneEdit::create();
    setZoneEdit(window);
    answerNextQuestion(L"ButtonNo");
    EXPECT_TRUE(window->show());
    EXPECT_TRUE(window->zoneFilesUnreadable());
    EXPECT_FALSE(window->isWindow());
    EXPECT_EQ(fileBytes("Scenes/Test/Clip-ZoneInfo.bin"), damaged);
    EXPECT_NE(logText().find("Unable to read zone binary"), std::string::npos);
}

// Without the question the window closes as on a no, and the branch list
// it returns to says why it closed.
TEST_F(ZoneEditFixture, UnreadableZoneFilesWithoutTheQuestionCloseTheWindowSayingWhy)
{
    makeVideo(10);
    const std::string damaged("ENOZ\xff\0\0\0", 8);
    folder.write("Scenes/Test/Clip-ZoneInfo.bin", damaged);
    std::filesystem::remove("UI/English/Confirmation.xml");
    branchListMessage.clear();
    window = ZoneEdit::create();
    setZoneEdit(window);
    EXPECT_TRUE(window->show());
    EXPECT_FALSE(window->isWindow());
    EXPECT_EQ(fileBytes("Scenes/Test/Clip-ZoneInfo.bin"), damaged);
    EXPECT_NE(branchListMessage.find("UI/English/Confirmation.xml: No such file or directory"), std::string::npos)
        << branchListMessage;
}

TEST_F(ZoneEditFixture, StartingEmptyOverUnreadableFilesIsTheUsersChoice)
{
    makeVideo(10);
    folder.write("Scenes/Test/Clip-ZoneInfo.bin", std::string("ENOZ\xff\0\0\0", 8));
    window = ZoneEdit::create();
    setZoneEdit(window);
    answerNextQuestion(L"ButtonYes");
    // Then the window runs until input ends (which the sequence reports as
    // a failure): it is still open, empty.
    EXPECT_FALSE(window->show());
    EXPECT_TRUE(window->isWindow());
    EXPECT_TRUE(zones().zones.empty());
}

TEST_F(ZoneEditFixture, AZoneFileWithoutItsBinaryStartsEmptyWithoutAQuestion)
{
    makeVideo(10);
    folder.write("Scenes/Test/Clip-ZoneInfo.xml", "<ZoneInfo><Zone><Name>A</Name></Zone></ZoneInfo>");
    open();
    EXPECT_FALSE(window->zoneFilesUnreadable());
    EXPECT_TRUE(zones().zones.empty());
}

TEST_F(ZoneEditFixture, CloseAsksWithYesPreset)
{
    makeVideo(10);
    open();
    answerNextQuestion(L"ButtonNo");
    click(L"ButtonClose");
    pumpUntilIdle();
    EXPECT_TRUE(window->isWindow());
    answerNextQuestion(L"");
    click(L"ButtonClose");
    pumpUntilIdle();
    EXPECT_FALSE(window->isWindow());
    // Its end posted the quit message the window sequence waits for.
    EXPECT_EQ(DuiLib::messageLoop(), 0);
}

TEST_F(ZoneEditFixture, CloseWithoutItsQuestionKeepsTheWindowAndItsEdits)
{
    makeVideo(10);
    open();
    click(L"ButtonAddZone");
    std::filesystem::remove("UI/English/Confirmation.xml");
    click(L"ButtonClose");
    pumpUntilIdle();
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(zones().zones.size(), 1u);
    const std::string said = DuiLib::toUtf8(text(L"LabelProblem"));
    EXPECT_NE(said.find("UI/English/Confirmation.xml: No such file or directory"), std::string::npos) << said;
}

TEST_F(ZoneEditFixture, AVideoThatCannotBeOpenedClosesTheWindow)
{
    folder.write("Scenes/Test/Clip.ogv", "not a video");
    currentVideoPath = "Scenes/Test/Clip.ogv";
    window = ZoneEdit::create();
    setZoneEdit(window);
    EXPECT_TRUE(window->show());
    EXPECT_FALSE(window->isWindow());
    EXPECT_NE(logText().find("Unable to load video Scenes/Test/Clip.ogv"), std::string::npos);
}

TEST_F(ZoneEditFixture, TheScreenHeightChoosesSkinAndDisplaySize)
{
    makeVideo(10);
    struct Case {
        Size screen, display;
    };
    const Case cases[] = {{{1920, 859}, {1024, 600}},
                          {{1920, 860}, {1280, 720}},
                          {{1366, 768}, {1024, 600}},
                          {{1280, 1024}, {1024, 600}}};
    for (const auto& [screen, display] : cases) {
        const int height = screen.cy;
        headless::setScreenSize(screen);
        open();
        EXPECT_EQ(window->getDisplayWidth(), display.cx) << height;
        EXPECT_EQ(window->getDisplayHeight(), display.cy) << height;
        EXPECT_EQ(window->videoControl()->pos().width(), display.cx) << height;
        EXPECT_EQ(window->videoControl()->pos().height(), display.cy) << height;
        // The window fits on the screen it was chosen for.
        EXPECT_LE(window->windowRect().height(), height - 40) << height;
        EXPECT_LE(window->windowRect().width(), screen.cx) << height;
        closeWindow();
    }
    headless::setScreenSize({1920, 1080});
}

TEST_F(ZoneEditFixture, AFailedSaveIsShownAndTheWindowKeepsTheEdits)
{
    makeVideo(10);
    open();
    click(L"ButtonAddZone");
    click(L"OptionAddMultiPoint");
    clickVideo(200, 100);
    // A folder where the names file goes: no one can replace it, root included.
    std::filesystem::create_directories("Scenes/Test/Clip-ZoneInfo.xml");
    click(L"ButtonSave");
    const std::string shown = DuiLib::toUtf8(text(L"LabelProblem"));
    EXPECT_NE(shown.find("Clip.ogv"), std::string::npos) << shown;
    EXPECT_TRUE(window->isWindow());
    ASSERT_EQ(zones().zones.size(), 1u);
    EXPECT_EQ(pointsAt(zones(), 0, 5), (std::vector<ZonePoint>{{200, 100}}));
    EXPECT_NE(logText().find("Unable to save zone info file Scenes/Test/Clip-ZoneInfo.xml"), std::string::npos);

    // Once the place is writable the same edits are saved and the line clears.
    std::filesystem::remove("Scenes/Test/Clip-ZoneInfo.xml");
    click(L"ButtonSave");
    EXPECT_EQ(text(L"LabelProblem"), L"");
    auto reread = ZoneManager::load(zoneBasePath(currentVideoPath), 10, true);
    ASSERT_TRUE(reread);
    EXPECT_EQ(pointsAt(*reread, 0, 5), (std::vector<ZonePoint>{{200, 100}}));
}

TEST_F(ZoneEditFixture, NewZoneNamesSkipNamesInUseAcrossOpenings)
{
    makeVideo(10);
    open();
    click(L"ButtonAddZone");
    click(L"ButtonAddZone");
    typeInto(L"EditZone", L"Zone 3");  // Zone 2 renamed: "Zone 3" is taken
    click(L"ButtonSave");
    closeWindow();

    open();  // a new window counts from 1 again
    click(L"ButtonAddZone");
    click(L"ButtonAddZone");
    std::vector<std::string> names;
    for (const auto& zone : zones().zones)
        names.push_back(zone->name);
    EXPECT_EQ(names, (std::vector<std::string>{"Zone 1", "Zone 3", "Zone 2", "Zone 4"}));
}

TEST_F(ZoneEditFixture, AVideoThatFailsToLoadDropsTheEarlierZonesAndTheBranchListSaysWhy)
{
    // The zones of the video edited before are still current.
    auto earlier = ZoneManager::create();
    auto zone = Zone::create(30);
    zone->name = "Earlier";
    earlier->addZone(zone);
    earlier->currentZone = 0;
    setZoneManager(earlier);
    folder.write("Scenes/Test/Clip.ogv", std::string("\x1A\x45\xDF\xA3", 4) + std::string(2000, 'x'));
    currentVideoPath = "Scenes/Test/Clip.ogv";
    branchListMessage.clear();
    window = ZoneEdit::create();
    setZoneEdit(window);
    EXPECT_TRUE(window->show());
    EXPECT_FALSE(window->isWindow());
    EXPECT_FALSE(getZoneManager() && !getZoneManager()->zones.empty());
    EXPECT_NE(branchListMessage.find("Clip.ogv"), std::string::npos) << branchListMessage;
    EXPECT_NE(branchListMessage.find("not an Ogg Theora file"), std::string::npos) << branchListMessage;
    const std::string log = logText();
    EXPECT_NE(log.find("not an Ogg Theora file"), std::string::npos) << log;
    EXPECT_EQ(log.find("Frame index is invalid"), std::string::npos) << log;
    branchListMessage.clear();
}

// While another program saves this video's zones through the whole wait,
// the zone window does not open on them (nothing it shows could be saved
// over that save): it closes at once, and the branch list says why.
TEST_F(ZoneEditFixture, ZoneFilesThatAnotherProgramSavesKeepTheWindowClosedAndTheBranchListSaysWhy)
{
    makeVideo(10);
    const std::string bin = zoneBinaryPath(zoneBasePath(currentVideoPath));
    ASSERT_TRUE(ZoneManager::create()->save());
    HeldChild writer([&](std::string_view step, const std::string& path) { return step == "rename" && path == bin; },
                     [] { return ZoneManager::create()->save() ? 0 : 1; });
    ASSERT_EQ(writer.waitUntilHeld(), "rename");

    branchListMessage.clear();
    std::filesystem::copy_file(TREMAVEN_SOURCE_DIR "/data/Translations.ini", "Translations.ini");
    setTranslations(Translations::create("Translations.ini", "English"));
    window = ZoneEdit::create();
    setZoneEdit(window);
    EXPECT_TRUE(window->show());
    setTranslations(nullptr);
    EXPECT_FALSE(window->isWindow());
    EXPECT_FALSE(getZoneManager());
    EXPECT_NE(branchListMessage.find("Another program is saving this video's zone files"), std::string::npos)
        << branchListMessage;
    EXPECT_NE(branchListMessage.find("Clip.ogv"), std::string::npos) << branchListMessage;
    const std::string log = logText();
    EXPECT_NE(log.find("Unable to open zone info file Scenes/Test/Clip-ZoneInfo.xml (another program is saving these "
                       "zone files)"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Unable to load video"), std::string::npos) << log;
    EXPECT_EQ(writer.release(), 0);
    branchListMessage.clear();
}

TEST_F(ZoneEditFixture, EnterCommitsTheZoneNameAndTheFrameNumber)
{
    makeVideo(30);
    open();
    click(L"ButtonAddZone");
    for (const auto& [field, value] : {std::pair{L"EditZone", L"Doorway"}, std::pair{L"EditCurrentFrame", L"17"}}) {
        auto* edit = control<DuiLib::Edit>(field);
        window->paintManager().setFocus(edit);
        edit->setText(value);
        key(Key::Return);
    }
    EXPECT_EQ(zones().zones[0]->name, "Doorway");
    EXPECT_EQ(frame(), 17);
}

TEST_F(ZoneEditFixture, DraggingAPointLeavesLaterShapesWithoutItAndLogsOnce)
{
    // Frames 0-3 hold a square; frames 4-39 a triangle, where the square's
    // point 4 would be the triangle's centre handle (a frame never drawn).
    makeVideo(40);
    open();
    click(L"ButtonAddZone");
    const std::vector<ZonePoint> square{{100, 100}, {300, 100}, {300, 300}, {100, 300}};
    const std::vector<ZonePoint> triangle{{500, 400}, {700, 400}, {600, 600}};
    for (int f = 0; f < 40; ++f) {
        auto& shape = zones().zones[0]->shapes[size_t(f)];
        shape = ZoneShape::create();
        shape->points = f < 4 ? square : triangle;
    }
    click(L"OptionMovePoint");
    logText();  // count from here

    // Two drags of the square's last point, with ten moves each.
    for (int drag = 0; drag < 2; ++drag) {
        const ZonePoint from = zones().zones[0]->shapes[0]->points[3];
        headless::mouseDown(onVideo(from.x, from.y));
        for (int i = 1; i <= 10; ++i)
            headless::mouseMove(onVideo(from.x + 5 * i, from.y + 3 * i));
        headless::mouseUp(onVideo(from.x + 50, from.y + 30));
        pumpUntilIdle();
    }
    for (int f = 0; f < 40; ++f) {
        SCOPED_TRACE(f);
        std::vector<ZonePoint> expected = f < 4 ? square : triangle;
        if (f < 4)
            expected[3] = {200, 360};
        EXPECT_EQ(pointsAt(zones(), 0, f), expected);
    }
    EXPECT_EQ(count(logText(), "Invalid point index"), 2);
}

// Two editors on one video's zones, the second saving after the first:
// the second is asked before it replaces them. No (or a question closed
// without a button) writes nothing and keeps the edits, and the window says
// they were not saved; yes replaces them. Its own files it then saves
// without a question. A pair that did not exist when the window opened
// and was saved since is another program's too.
TEST_F(ZoneEditFixture, ASaveOverZonesAnotherEditorSavedSinceAsksFirst)
{
    std::filesystem::copy_file(TREMAVEN_SOURCE_DIR "/data/Translations.ini", "Translations.ini");
    setTranslations(Translations::create("Translations.ini", "English"));
    const std::string notSaved = translate("ZonesNotReplaced") + " Clip.ogv";
    for (const bool pairAtOpen : {true, false}) {
        SCOPED_TRACE(pairAtOpen ? "the pair there when the window opened" : "no pair when the window opened");
        closeWindow();
        std::filesystem::remove_all("Scenes");
        makeVideo(10);
        if (pairAtOpen) {
            auto first = ZoneManager::create();
            auto zone = Zone::create(10);
            zone->name = "Old";
            first->addZone(zone);
            ASSERT_TRUE(first->save());
        }
        open();
        click(L"ButtonAddZone");
        const std::vector<std::string> mine =
            pairAtOpen ? std::vector<std::string>{"Old", "Zone 1"} : std::vector<std::string>{"Zone 1"};
        ASSERT_EQ(anotherEditorSavesZones("Theirs"), 0);
        const std::vector<std::string> theirs = zoneNamesOnDisk();
        ASSERT_EQ(theirs.back(), "Theirs");

        for (const wchar_t* answer : {L"ButtonNo", L""}) {
            std::vector<std::string> asked;
            answerNoting(asked, answer);
            click(L"ButtonSave");
            EXPECT_EQ(asked, std::vector<std::string>{"Replace Zones?"});
            EXPECT_EQ(zoneNamesOnDisk(), theirs) << "written after a no";
            EXPECT_EQ(DuiLib::toUtf8(text(L"LabelProblem")), notSaved);
            EXPECT_EQ(zones().zones.size(), mine.size()) << "the edits went";
        }
        std::vector<std::string> asked;
        answerNoting(asked, L"ButtonYes");
        click(L"ButtonSave");
        EXPECT_EQ(asked, std::vector<std::string>{"Replace Zones?"});
        EXPECT_EQ(zoneNamesOnDisk(), mine);
        EXPECT_EQ(text(L"LabelProblem"), L"");

        // Files this window wrote last: saved at once (a question would find
        // no answer, and so write nothing).
        click(L"ButtonAddZone");
        click(L"ButtonSave");
        EXPECT_EQ(zoneNamesOnDisk().size(), mine.size() + 1);
    }
    setTranslations(nullptr);
}

// A yes replaces what the question was about: when another save came in
// while it was asked, the window asks again before replacing that one.
TEST_F(ZoneEditFixture, ZonesSavedAgainWhileTheQuestionIsAskedAreAskedAboutAgain)
{
    makeVideo(10);
    open();
    click(L"ButtonAddZone");
    ASSERT_EQ(anotherEditorSavesZones("First"), 0);
    std::vector<std::string> asked;
    answerNoting(asked, L"ButtonYes", [] { ASSERT_EQ(anotherEditorSavesZones("Second"), 0); });
    answerNoting(asked, L"ButtonNo");
    click(L"ButtonSave");
    EXPECT_EQ(asked, (std::vector<std::string>{"Replace Zones?", "Replace Zones?"}));
    EXPECT_EQ(zoneNamesOnDisk(), (std::vector<std::string>{"First", "Second"}));

    asked.clear();
    answerNoting(asked, L"ButtonYes");
    click(L"ButtonSave");
    EXPECT_EQ(asked, std::vector<std::string>{"Replace Zones?"});
    EXPECT_EQ(zoneNamesOnDisk(), std::vector<std::string>{"Zone 1"});
}

// Saving no zones while another program holds the files: the question says
// they are held, not that they hold zones (which cannot be told).
TEST_F(ZoneEditFixture, SavingNoZonesWhileAnotherProgramHoldsTheFilesSaysTheyAreHeld)
{
    makeVideo(10);
    open();
    ASSERT_TRUE(zones().zones.empty());
    // held before its record: nothing of the pair is on disk yet
    HeldChild writer(
        [](std::string_view step, const std::string& path) {
            return step == "create" && path.starts_with("Scenes/Test/Clip-ZoneInfo.xml.saving.");
        },
        [] {
            auto zone = Zone::create(10);
            zone->name = "Theirs";
            auto other = ZoneManager::create();
            other->addZone(zone);
            return other->save() ? 0 : 1;
        });
    ASSERT_EQ(writer.waitUntilHeld(), "create");
    std::string question;
    answerNextQuestion(L"ButtonNo", [&question](WindowImplBase& dialog) {
        question = toUtf8(dialog.paintManager().findControl(L"ConfirmationLabel")->text());
    });
    click(L"ButtonSave");
    EXPECT_NE(question.find("Another program is saving this video's zone files"), std::string::npos) << question;
    EXPECT_EQ(question.find("hold zones."), std::string::npos) << question;
    EXPECT_EQ(writer.release(), 0);
    EXPECT_EQ(zoneNamesOnDisk(), std::vector<std::string>{"Theirs"});
}

// Saving no zones weighs the .bin without the pair's lock: a save may rename
// its new .bin into place between the look at its record (which names that
// new file) and the open. The look then resolves the name again, and the
// zones the save's .bin holds are asked about, though its names file lists
// none.
TEST_F(ZoneEditFixture, SavingNoZonesWhileASaveRenamesTheShapesItNamedAsksAboutItsZones)
{
    makeVideo(10);
    open();
    ASSERT_TRUE(zones().zones.empty());
    const std::vector<std::string> pair = zoneFilePaths(zoneBasePath(currentVideoPath));
    auto shapes = ZoneManager::create();
    auto zone = Zone::create(10);
    zone->name = "Shapes only";
    shapes->addZone(zone);
    std::string bytes;
    ASSERT_TRUE(shapes->binaryBytes(bytes));
    const std::string noNames = ZoneManager::create()->xmlText();
    // held with its record standing and its names file in place
    HeldChild writer(
        [&pair](std::string_view step, const std::string& path) { return step == "rename" && path == pair[1]; },
        [&] {
            size_t failed = 0;
            return writeFilesTogether({{pair[0], noNames, true}, {pair[1], bytes, false}}, failed) ? 0 : 1;
        });
    ASSERT_EQ(writer.waitUntilHeld(), "rename");
    // The save goes on as the window is about to open the new .bin.
    bool named = false;
    os::setFileStepHook([&](std::string_view step, const std::string& path) {
        if (step == "open" && path.starts_with(pair[1] + ".") && path.ends_with(".tmp") && !named) {
            named = true;
            EXPECT_EQ(writer.release(), 0);
        }
    });
    std::vector<std::string> asked;
    answerNoting(asked, L"ButtonNo");
    click(L"ButtonSave");
    os::setFileStepHook(nullptr);
    EXPECT_TRUE(named) << "the window did not look at the save's new .bin";
    EXPECT_EQ(asked, std::vector<std::string>{"Save no zones?"});
    EXPECT_EQ(fileBytes(pair[1]), bytes);
}
