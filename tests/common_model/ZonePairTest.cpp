// A video's two zone files through kills, hand changes, links, pipes and
// failed put-backs. Every reader of the pair (the editor's, with and without
// the shapes, also where it may not write, and the trainer's) reads the old
// pair or the new one, never a mix; the next open or save leaves nothing of a
// killed save behind, and touches nothing else.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <set>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "File.h"
#include "FilesTogether.h"
#include "ModelTestSupport.h"
#include "ZoneFormat.h"
#include "ZoneManager.h"
#include "os/os.h"
#include "support/ChildProcess.h"
#include "support/HeldChild.h"
#include "support/InChild.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFrames = 3;
const std::string kScene = "Scenes/S/";
const std::string kBase = kScene + "Target";
const std::string kXml = kBase + "-ZoneInfo.xml";
const std::string kBin = kBase + "-ZoneInfo.bin";

const std::string kGone = idOfNoProcess();

// One version of a video's zones: its names tell it apart in the ".xml"
// file, names and points in the ".bin" file.
std::shared_ptr<ZoneManager> zonesOf(const std::vector<std::string>& names, int at)
{
    auto manager = ZoneManager::create();
    manager->width = 100;
    manager->height = 100;
    for (size_t i = 0; i < names.size(); ++i) {
        auto zone = Zone::create(kFrames);
        zone->name = names[i];
        zone->addPoint(1, at + int(i), at);
        manager->addZone(zone);
    }
    return manager;
}

std::string describe(const std::shared_ptr<ZoneManager>& manager)
{
    if (!manager)
        return "no zones\n";
    std::string text;
    for (const auto& zone : manager->zones) {
        text += "zone " + zone->name;
        for (const auto& shape : zone->shapes) {
            text += " |";
            if (shape)
                for (const auto& p : shape->points)
                    text += " " + std::to_string(p.x) + "," + std::to_string(p.y);
        }
        text += "\n";
    }
    return text;
}

// What each reader of the pair reads at one moment, in the order they read.
struct Reading {
    std::string trainer;            // reads the ".bin" file alone, never writes
    std::string editorMayNotWrite;  // both loads, in folders it may not write in
    std::string names;              // the branch window's load: the ".xml" file alone
    std::string shapes;             // the zone window's load: both files
    bool operator==(const Reading&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Reading& r)
{
    return out << "trainer:\n" << r.trainer << "editor that may not write:\n" << r.editorMayNotWrite
               << "editor, names:\n" << r.names << "editor, shapes:\n" << r.shapes;
}

// Where the pair lies: plain files, or links in both places naming files in
// another folder.
struct Layout {
    const char* name;
    bool linked;
    std::string xmlTarget() const { return linked ? "Shared/names.xml" : kXml; }
    std::string binTarget() const { return linked ? "Shared/shapes.bin" : kBin; }
    std::vector<std::string> folders() const
    {
        return linked ? std::vector<std::string>{kScene, "Shared/"} : std::vector<std::string>{kScene};
    }
};
const Layout kLayouts[] = {{"plain files", false}, {"links to another folder", true}};

// Every entry of the folders, by path.
std::set<std::string> entriesOf(const std::vector<std::string>& folders)
{
    std::set<std::string> names;
    for (const std::string& folder : folders)
        for (const auto& entry : fs::directory_iterator(folder))
            names.insert(folder + entry.path().filename().string());
    return names;
}

}  // namespace

class ZonePairTest : public ModelTest {
protected:
    void SetUp() override
    {
        display = std::make_shared<FixedZoneDisplay>(100, 100, 100, 100);
        setZoneDisplay(display);
        currentVideoPath = kBase + ".ogv";
        // Readable for the other user the editor becomes where it may not write.
        previousMask = ::umask(022);
        fs::permissions(folder.path(), fs::perms(0755));
        fs::create_directories(folder.path() / "trainer");
    }
    void TearDown() override { ::umask(previousMask); }

    std::string absolute(const std::string& path) const { return (folder.path() / path).string(); }

    // The trainer's zone loading, in a program of its own.
    std::string trainerReads() const
    {
        const std::string out = absolute("trainer/read.txt");
        fs::remove(out);
        ChildProcess reader(TRAINER_ZONE_READ, {absolute(kBase), out}, folder.path() / "trainer");
        const int status = reader.wait(std::chrono::seconds(60));
        if (status != 0)
            return "the trainer's reader ended with " + std::to_string(status) + "\n";
        return folder.read("trainer/read.txt");
    }

    // The editor's two loads in a child that may not write in `folders`
    // (made read-only meanwhile; root's child becomes another user first),
    // and may in `writable` (open to everyone meanwhile).
    std::string editorReadsWithoutWriting(const std::vector<std::string>& folders,
                                          const std::vector<std::string>& writable = {}) const
    {
        int channel[2];
        if (::pipe(channel) != 0)
            return "no pipe\n";
        for (const std::string& f : folders)
            fs::permissions(f, fs::perms(0555));
        for (const std::string& f : writable)
            fs::permissions(f, fs::perms(0777));
        const std::string base = absolute(kBase);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(channel[0]);
            std::string text = "could not become a reader\n";
            if (::chdir("/") == 0 && becomeOtherUser())
                text = describe(ZoneManager::load(base, 0, false)) + "with shapes\n" +
                       describe(ZoneManager::load(base, kFrames, true));
            const bool written = ::write(channel[1], text.data(), text.size()) == ssize_t(text.size());
            ::_exit(written ? 0 : 1);
        }
        ::close(channel[1]);
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, size_t(n));
        ::close(channel[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        for (const auto& some : {folders, writable})
            for (const std::string& f : some)
                fs::permissions(f, fs::perms(0755));
        return text;
    }

    Reading readingNow(const Layout& layout) const
    {
        Reading r;
        r.trainer = trainerReads();
        r.editorMayNotWrite = editorReadsWithoutWriting(layout.folders());
        r.names = describe(ZoneManager::load(kBase, 0, false));
        r.shapes = describe(ZoneManager::load(kBase, kFrames, true));
        return r;
    }

    // What earlier killed saves of the pair left: to be cleared, also where
    // a running process has the killed writer's id now (init's, 1).
    std::vector<std::string> earlierLeftovers(const Layout& layout) const
    {
        return {layout.binTarget() + "." + kGone + "-9.tmp", layout.xmlTarget() + "." + kGone + "-8.old",
                layout.xmlTarget() + ".saving." + kGone + "-7.tmp", layout.binTarget() + ".1-4.tmp"};
    }

    // Files beside the pair that no save of it may touch.
    std::map<std::string, std::string> bystanders(const Layout& layout) const
    {
        return {
            {kScene + "Target-ZoneInfo.xml.bak", "the user's copy"},
            {kScene + "Other-ZoneInfo.xml." + kGone + "-1.tmp", "another video's killed save"},
            {kScene + "Target-ZoneInfo.xml." + kGone + "-2.tmp.mine", "no name a save makes"},
            {kScene + "Scene.xml." + kGone + "-3.tmp", "the scene file's killed save"},
            {layout.xmlTarget() + ".old", "an old file a failed put-back set aside"},
            {layout.xmlTarget() + ".old-2", "another one"},
        };
    }

    // The folders holding `version` as the pair alone.
    void freshPair(ZoneManager& version, const Layout& layout = kLayouts[0])
    {
        fs::remove_all("Scenes");
        fs::remove_all("Shared");
        fs::create_directories(kScene);
        if (layout.linked) {
            fs::create_directories("Shared");
            fs::create_symlink("../../Shared/names.xml", kXml);
            fs::create_symlink("../../Shared/shapes.bin", kBin);
        }
        ASSERT_TRUE(version.save());
    }

    // The folders holding `version` as the pair, what an earlier killed save
    // left, and the bystanders.
    void prepare(const Layout& layout, ZoneManager& version)
    {
        freshPair(version, layout);
        const auto leftovers = earlierLeftovers(layout);
        folder.write(leftovers[0], "the new shapes of a killed save");
        fs::create_hard_link(layout.xmlTarget(), leftovers[1]);  // the old names it kept
        folder.write(leftovers[2], "a record being written");
        folder.write(leftovers[3], "the old shapes of a killed save");
        for (const auto& [path, bytes] : bystanders(layout))
            folder.write(path, bytes);
    }

    // What every reader reads of `version` once it is saved whole.
    Reading readingOf(const Layout& layout, ZoneManager& version)
    {
        prepare(layout, version);
        return readingNow(layout);
    }

    // The pair (still links where it was) and the bystanders as they were:
    // nothing of a killed save, nothing else changed.
    void expectThePairAndTheBystandersAlone(const Layout& layout)
    {
        std::set<std::string> expected = {kXml, kBin};
        if (layout.linked)
            expected.insert({layout.xmlTarget(), layout.binTarget()});
        for (const auto& [path, bytes] : bystanders(layout)) {
            expected.insert(path);
            EXPECT_EQ(folder.read(path), bytes) << path;
        }
        EXPECT_EQ(entriesOf(layout.folders()), expected);
        EXPECT_EQ(fs::is_symlink(kXml), layout.linked);
        EXPECT_EQ(fs::is_symlink(kBin), layout.linked);
    }

    std::shared_ptr<FixedZoneDisplay> display;
    mode_t previousMask = 022;
};

namespace {

// Counts a save's steps on the file system, those of Log.html not counted.
os::FileStepHook stepCounter(int& taken)
{
    return [&taken](std::string_view, const std::string& path) {
        if (fs::path(path).filename().string().rfind("Log.html", 0) != 0)
            ++taken;
    };
}

// Runs `save` in a child that is killed just before its `step`th step on
// the file system (those of Log.html not counted). True when it ran through.
bool savedUnlessKilledAt(int step, const std::function<bool()>& save)
{
    const int result = runInChild([&] {
        int taken = 0;
        const os::FileStepHook count = stepCounter(taken);
        os::setFileStepHook([&](std::string_view name, const std::string& path) {
            count(name, path);
            if (taken == step)
                ::kill(::getpid(), SIGKILL);
        });
        return save() ? 0 : 1;
    });
    EXPECT_TRUE(result == 0 || result == -2) << "the save failed or hung: " << result;
    return result == 0;
}

// Runs `save` in a child whose steps on the file system meet `hook` first
// (which may kill it); what runInChild gives.
int savedInChildWith(const os::FileStepHook& hook, const std::function<bool()>& save)
{
    return runInChild([&] {
        os::setFileStepHook(hook);
        return save() ? 0 : 1;
    });
}

// A hook that kills its process before the first rename into the place of
// the file named `name` (links followed).
os::FileStepHook killedBeforeRenameInto(const std::string& name)
{
    return [name](std::string_view step, const std::string& path) {
        if (step == "rename" && fs::path(path).filename() == name)
            ::kill(::getpid(), SIGKILL);
    };
}

// The steps of a save that one case of the kill test kills it before, in
// one layout: each case is a test of its own with its own time limit, so
// that all of them hold it on a busy machine. Together they run from the
// first step to kLastStepKilled, beyond the save's end (which
// ZonePairTest.TheKillTestReachesTheEndOfASave pins).
struct KillSteps {
    size_t layout;  // in kLayouts
    int first, last;
};
void PrintTo(const KillSteps& steps, std::ostream* out)
{
    *out << kLayouts[steps.layout].name << ", steps " << steps.first << " to " << steps.last;
}
constexpr int kStepsPerCase = 5;
constexpr int kLastStepKilled = 30;

std::vector<KillSteps> killSteps()
{
    std::vector<KillSteps> cases;
    for (size_t layout = 0; layout < std::size(kLayouts); ++layout)
        for (int first = 1; first <= kLastStepKilled; first += kStepsPerCase)
            cases.push_back({layout, first, std::min(first + kStepsPerCase - 1, kLastStepKilled)});
    return cases;
}

std::string nameOf(const ::testing::TestParamInfo<KillSteps>& info)
{
    return std::string(kLayouts[info.param.layout].linked ? "LinksToAnotherFolder" : "PlainFiles") + "_Steps" +
           std::to_string(info.param.first) + "To" + std::to_string(info.param.last);
}

}  // namespace

class ZonePairKillTest : public ZonePairTest, public ::testing::WithParamInterface<KillSteps> {};

// The save is killed before each of its steps in turn (each create, write,
// flush, link, rename and removal, the record's own ones too), until one
// runs through; the new pair changes the number, names and shapes of the
// zones, so a mix shows in every reader. After each kill: an old file kept
// for putting back never passes for a new one; every reader reads the old
// pair or the new, all the same one, and once a kill has left the new pair
// a later one never leaves the old; the editor's open, or its next save,
// leaves nothing of the killed save. A case takes the steps from `first` to
// `last`; the kill before `first` tells it what the earlier steps left.
TEST_P(ZonePairKillTest, AKillAtAnyStepOfASaveLeavesEveryReaderTheOldPairOrTheNew)
{
    const KillSteps steps = GetParam();
    const auto old = zonesOf({"Head", "Torso"}, 10);
    const auto edited = zonesOf({"Left", "Middle", "Right"}, 40);
    const auto later = zonesOf({"Only"}, 70);
    const Layout& layout = kLayouts[steps.layout];
    const Reading oldPair = readingOf(layout, *old);
    const Reading newPair = readingOf(layout, *edited);
    const Reading laterPair = readingOf(layout, *later);
    ASSERT_NE(oldPair, newPair);
    ASSERT_EQ(oldPair.trainer.find("ended with"), std::string::npos) << oldPair;
    prepare(layout, *old);
    const std::string oldNames = folder.read(layout.xmlTarget());

    // Every reader read the same pair after that kill (its own case checks
    // it), so the editor's own open tells which.
    bool ranThrough = false, leftTheNewPair = false;
    if (steps.first > 1) {
        ranThrough = savedUnlessKilledAt(steps.first - 1, [&] { return edited->save(); });
        leftTheNewPair = describe(ZoneManager::load(kBase, kFrames, true)) == newPair.shapes;
    }
    for (int step = steps.first; !ranThrough && step <= steps.last; ++step) {
        SCOPED_TRACE("killed before step " + std::to_string(step));

        prepare(layout, *old);
        const auto before = entriesOf(layout.folders());
        ranThrough = savedUnlessKilledAt(step, [&] { return edited->save(); });
        for (const std::string& path : entriesOf(layout.folders())) {
            const bool keptOld = !before.count(path) && folder.read(path) == oldNames;
            EXPECT_TRUE(!keptOld || path.ends_with(".old")) << path << " holds the old names under a new file's name";
        }
        const Reading seen = readingNow(layout);
        EXPECT_TRUE(seen == oldPair || seen == newPair) << "a mix:\n" << seen;
        EXPECT_FALSE(leftTheNewPair && seen == oldPair) << "an earlier kill left the new pair";
        leftTheNewPair = leftTheNewPair || seen == newPair;
        expectThePairAndTheBystandersAlone(layout);

        prepare(layout, *old);
        savedUnlessKilledAt(step, [&] { return edited->save(); });
        ASSERT_TRUE(later->save());
        EXPECT_EQ(readingNow(layout), laterPair);
        expectThePairAndTheBystandersAlone(layout);
    }
    if (steps.last == kLastStepKilled) {
        EXPECT_TRUE(ranThrough) << "the save never ran through";
    }
    if (ranThrough) {
        EXPECT_TRUE(leftTheNewPair);
    }
    EXPECT_EQ(takeLog().find("Error"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(EveryStep, ZonePairKillTest, ::testing::ValuesIn(killSteps()), nameOf);

// The kill test's cases reach the step at which a save runs through, in
// every layout: a save that grows steps cannot leave some unchecked.
TEST_F(ZonePairTest, TheKillTestReachesTheEndOfASave)
{
    const auto old = zonesOf({"Head", "Torso"}, 10);
    const auto edited = zonesOf({"Left", "Middle", "Right"}, 40);
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        prepare(layout, *old);
        int taken = 0;
        os::setFileStepHook(stepCounter(taken));
        const bool saved = edited->save();
        os::setFileStepHook(nullptr);
        ASSERT_TRUE(saved);
        EXPECT_GT(taken, 10);  // the steps are seen at all
        EXPECT_LE(taken + 1, killSteps().back().last) << "the kill test's cases stop before the save's end";
    }
}

// A save killed with its record standing, after which the user changed the
// pair by hand: the record no longer speaks for the files, so no reader
// takes the killed save's new file for the one in its place, and the
// editor's open leaves the user's files as they are and clears the rest.
// A file written over where it stands keeps its inode, and may keep its
// size: the time of its change tells it from the one recorded.
TEST_F(ZonePairTest, ARecordOfAPairChangedByHandSinceCountsForNothing)
{
    const auto old = zonesOf({"Head", "Torso"}, 10);
    const auto edited = zonesOf({"Left", "Middle", "Right"}, 40);
    const auto byHand = zonesOf({"Only"}, 70);
    const auto byHandAtTheOldSize = zonesOf({"Hair", "Torso"}, 20);
    const Layout& plain = kLayouts[0];
    struct Case {
        const char* name;
        ZoneManager& byHand;
        std::function<void(const std::string& xml, const std::string& bin)> change;
    } cases[] = {
        {"both files replaced", *byHand, [&](const std::string& xml, const std::string& bin) {
             fs::remove(kXml);
             fs::remove(kBin);
             folder.write(kXml, xml);
             folder.write(kBin, bin);
         }},
        {"the .bin written over where it stands", *byHand,
         [&](const std::string&, const std::string& bin) { folder.write(kBin, bin); }},
        {"the .bin written over where it stands, at its old size", *byHandAtTheOldSize,
         [&](const std::string&, const std::string& bin) {
             ASSERT_EQ(fs::file_size(kBin), bin.size());
             const auto changed = fs::last_write_time(kBin);
             folder.write(kBin, bin);
             // as a change a moment later shows, whatever the clock's grain
             fs::last_write_time(kBin, changed + std::chrono::seconds(1));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Reading handPair = readingOf(plain, c.byHand);
        const std::string handXml = folder.read(kXml), handBin = folder.read(kBin);
        prepare(plain, *old);
        const int result =
            savedInChildWith(killedBeforeRenameInto(fs::path(kBin).filename()), [&] { return edited->save(); });
        ASSERT_EQ(result, -2) << "the save was not killed before the .bin took its place";
        ASSERT_TRUE(fs::exists(kXml + ".saving"));
        c.change(handXml, handBin);
        const std::string xml = folder.read(kXml);

        EXPECT_EQ(trainerReads(), handPair.trainer);
        ZoneManager::load(kBase, kFrames, true);
        EXPECT_EQ(folder.read(kXml), xml);
        EXPECT_EQ(folder.read(kBin), handBin);
        EXPECT_EQ(trainerReads(), handPair.trainer);
        expectThePairAndTheBystandersAlone(plain);
    }
}

// A save whose .bin can no longer take its place goes back: the files it
// replaced are put back. Killed on its way back, or before it could go
// either way, it leaves a record that asks for that: every reader reads the
// old pair (the old .xml from where it is kept, while the new one stands in
// its place), and the editor's open puts the old pair back and leaves
// nothing else of the save.
TEST_F(ZonePairTest, ASaveThatCanOnlyGoBackLeavesEveryReaderTheOldPair)
{
    const auto old = zonesOf({"Head", "Torso"}, 10);
    const auto edited = zonesOf({"Left", "Middle", "Right"}, 40);
    const Layout& plain = kLayouts[0];
    const Reading oldPair = readingOf(plain, *old);
    const std::string oldXml = folder.read(kXml), oldBin = folder.read(kBin);
    // The save's new .bin, lost from beside its place (as a tidy-up of
    // temporary files would lose it): it can then never take that place.
    const auto loseTheNewBin = [] {
        const std::string ours = kBin + "." + std::to_string(::getpid()) + "-";
        for (const auto& entry : fs::directory_iterator(kScene)) {
            const std::string path = kScene + entry.path().filename().string();
            if (path.starts_with(ours) && path.ends_with(".tmp"))
                fs::remove(path);
        }
    };
    int renames = 0;  // of the pair's files, in the save's child (a hook is called through copies)
    struct Case {
        const char* name;
        os::FileStepHook hook;
    } cases[] = {
        {"killed putting back the old .xml, after the .bin could not take its place",
         [&](std::string_view step, const std::string& path) {
             if (step != "rename" || (path != kXml && path != kBin))
                 return;
             if (path == kBin)
                 loseTheNewBin();
             if (++renames == 3)  // the .xml's, the .bin's, then the .xml's way back
                 ::kill(::getpid(), SIGKILL);
         }},
        {"killed before the .xml took its place, the new .bin lost",
         [&](std::string_view step, const std::string& path) {
             if (step == "rename" && path == kXml) {
                 loseTheNewBin();
                 ::kill(::getpid(), SIGKILL);
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare(plain, *old);
        renames = 0;
        ASSERT_EQ(savedInChildWith(c.hook, [&] { return edited->save(); }), -2) << "the save was not killed";
        ASSERT_TRUE(fs::exists(kXml + ".saving"));

        EXPECT_EQ(readingNow(plain), oldPair);
        EXPECT_EQ(folder.read(kXml), oldXml);
        EXPECT_EQ(folder.read(kBin), oldBin);
        expectThePairAndTheBystandersAlone(plain);
    }
}

// An old .xml kept for putting back, with no record of its save, is a save
// killed before its record stood: the old bytes were never replaced, or a
// later save replaced them, and the next open removes it whatever stands in
// its place now (the old file a put-back could not restore is set aside
// under a name of its own). A new .xml of the old one's size (a zone renamed
// to a name as long) is no reason to keep it.
TEST_F(ZonePairTest, AKilledSavesKeptOldFileGoesWhateverStandsInItsPlace)
{
    const auto old = zonesOf({"Head", "Torso"}, 10);
    const auto renamed = zonesOf({"Hair", "Torso"}, 10);
    const Layout& plain = kLayouts[0];
    prepare(plain, *renamed);
    const std::string renamedXml = folder.read(kXml);
    prepare(plain, *old);
    const std::string oldXml = folder.read(kXml);
    ASSERT_EQ(renamedXml.size(), oldXml.size());
    ASSERT_NE(renamedXml, oldXml);
    const std::string kept = kXml + "." + kGone + "-6.old";
    struct Case {
        const char* name;
        const std::string& inItsPlace;
    } cases[] = {
        {"the new .xml, of the old one's size", renamedXml},
        {"a copy of the old .xml", oldXml},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare(plain, *old);
        folder.write(kept, oldXml);
        fs::remove(kXml);
        folder.write(kXml, c.inItsPlace);

        ZoneManager::load(kBase, 0, false);
        EXPECT_FALSE(fs::exists(kept));
        EXPECT_EQ(folder.read(kXml), c.inItsPlace);
        expectThePairAndTheBystandersAlone(plain);
    }
}

// A save killed once its .xml had taken its place shows every reader the
// new pair. An open by a process that may write in only one of the pair's
// folders (the .xml's, or that of the file the .bin links to) could take
// the save neither to its end nor back: it changes nothing and reads the
// new pair, which an open that may write in both then finishes.
TEST_F(ZonePairTest, AnOpenThatMayWriteInOneFolderOfThePairLeavesTheSaveAsItStands)
{
    const auto old = zonesOf({"Head", "Torso"}, 10);
    const auto edited = zonesOf({"Left", "Middle", "Right"}, 40);
    const Reading newPair = readingOf(kLayouts[0], *edited);
    const std::string shared = "Shared/", sharedBin = shared + "shapes.bin";
    struct Case {
        const char* name;
        std::string writable, readOnly;
    } cases[] = {
        {"it may write in the scene's folder alone", kScene, shared},
        {"it may write in the folder of the .bin's file alone", shared, kScene},
    };
    // Every name in both folders, with what it holds (a link: what it names).
    const auto filesNow = [&] {
        std::map<std::string, std::string> files;
        for (const std::string& path : entriesOf({kScene, shared}))
            files[path] = fs::is_symlink(path) ? fs::read_symlink(path).string() : folder.read(path);
        return files;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all("Scenes");
        fs::remove_all("Shared");
        fs::create_directories(kScene);
        fs::create_directories(shared);
        fs::create_symlink("../../" + sharedBin, kBin);
        ASSERT_TRUE(old->save());
        ASSERT_EQ(savedInChildWith(killedBeforeRenameInto("shapes.bin"), [&] { return edited->save(); }), -2)
            << "the save was not killed before the .bin took its place";
        ASSERT_TRUE(fs::exists(kXml + ".saving"));
        const auto before = filesNow();
        ASSERT_EQ(trainerReads(), newPair.trainer);

        EXPECT_EQ(editorReadsWithoutWriting({c.readOnly}, {c.writable}), newPair.editorMayNotWrite);
        EXPECT_EQ(filesNow(), before) << "the open changed the files";

        EXPECT_EQ(readingNow(kLayouts[0]), newPair);
        EXPECT_EQ(entriesOf({kScene, shared}), (std::set<std::string>{kXml, kBin, sharedBin}));
        EXPECT_TRUE(fs::is_symlink(kBin));
    }
}

// A link in either place stays a link and the file it names is written
// (beside which the save does its work), also when that file does not exist
// yet. A named pipe in either place is refused at once and named, never
// replaced and never waited on, by the save or by any reader; the other
// file stays as it was. In a child, so that waiting fails the test instead
// of stopping it.
TEST_F(ZonePairTest, ALinkStaysALinkAndAPipeIsRefusedAtOnce)
{
    const auto old = zonesOf({"Head", "Torso"}, 10);
    const auto edited = zonesOf({"Left", "Middle", "Right"}, 40);
    const Layout& plain = kLayouts[0];
    const Reading oldPair = readingOf(plain, *old);
    const Reading newPair = readingOf(plain, *edited);
    enum What { Link, LinkToNothingYet, Pipe };
    struct Case {
        const char* name;
        std::string place;
        What what;
        const char* line;  // the save's line for a pipe
    } cases[] = {
        {"a link in the .xml's place", kXml, Link, ""},
        {"a link in the .bin's place", kBin, Link, ""},
        {"a link to no file yet in the .bin's place", kBin, LinkToNothingYet, ""},
        {"a pipe in the .xml's place", kXml, Pipe, "Unable to save zone info file "},
        {"a pipe in the .bin's place", kBin, Pipe, "Unable to save zone binary file "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string other = c.place == kXml ? kBin : kXml;
        fs::remove_all("Scenes");
        fs::remove_all("Shared");
        fs::create_directories(kScene);
        fs::create_directories("Shared");
        const std::string named = "../../Shared/" + fs::path(c.place).filename().string();
        if (c.what != Pipe)
            fs::create_symlink(named, c.place);
        if (c.what != LinkToNothingYet) {
            ASSERT_TRUE(old->save());
        }
        if (c.what == Pipe) {
            fs::remove(c.place);
            ASSERT_EQ(::mkfifo(c.place.c_str(), 0666), 0);
        }
        const std::string otherBefore = folder.read(other);

        const int saved = runInChild([&] {
            Log::resetForTesting();
            const bool result = edited->save();
            ZoneManager::load(kBase, 0, false);
            ZoneManager::load(kBase, kFrames, true);
            Log::releaseInstance();
            return result ? 1 : 0;
        });
        ASSERT_NE(saved, -1) << "it waited on the pipe";
        const std::string log = folder.read("Log.html");
        if (c.what == Pipe) {
            EXPECT_EQ(saved, 0) << "the save did not report its failure";
            EXPECT_TRUE(fs::is_fifo(c.place));
            EXPECT_EQ(folder.read(other), otherBefore);
            EXPECT_EQ(countOf(log, c.line + c.place + " (a named pipe stands in its place)"), 1) << log;
            EXPECT_EQ(entriesOf({kScene}), (std::set<std::string>{kXml, kBin}));
            EXPECT_EQ(trainerReads(), c.place == kBin ? "no zones\n" : oldPair.trainer);
        } else {
            EXPECT_EQ(saved, 1) << log;
            EXPECT_TRUE(fs::is_symlink(c.place));
            EXPECT_EQ(fs::read_symlink(c.place), named);
            EXPECT_EQ(readingNow(plain), newPair);
            EXPECT_EQ(entriesOf({kScene, "Shared/"}),
                      (std::set<std::string>{kXml, kBin, "Shared/" + fs::path(c.place).filename().string()}));
        }
        fs::remove("Log.html");
    }
}

// When the .bin cannot take its place after the .xml has taken its own, the
// old .xml is put back; should that fail too, the line says under which name
// the old .xml is kept, and that file is left alone from then on.
TEST_F(ZonePairTest, AFailedPutBackNamesWhereTheOldFileIsKept)
{
    const auto old = zonesOf({"Head", "Torso"}, 10);
    const auto edited = zonesOf({"Left", "Middle", "Right"}, 40);
    for (const bool putBackBlocked : {false, true}) {
        SCOPED_TRACE(putBackBlocked ? "the put-back blocked as well" : "the put-back free");
        fs::remove_all("Scenes");
        fs::create_directories(kScene);
        ASSERT_TRUE(old->save());
        const std::string oldXml = folder.read(kXml);
        takeLog();

        // A folder takes the .bin's place just before the .bin is renamed
        // into it, and then, where blocked, the .xml's before it is put back.
        bool binBlocked = false;
        os::setFileStepHook([&](std::string_view step, const std::string& path) {
            if (step != "rename")
                return;
            if (path == kBin) {
                fs::remove(kBin);
                fs::create_directories(kBin + "/inside");
                binBlocked = true;
            } else if (path == kXml && binBlocked && putBackBlocked) {
                fs::remove(kXml);
                fs::create_directories(kXml + "/inside");
            }
        });
        const bool saved = edited->save();
        os::setFileStepHook(nullptr);

        EXPECT_FALSE(saved);
        const std::string log = takeLog();
        EXPECT_EQ(countOf(log, "Unable to save zone binary file " + kBin + " (a folder stands in its place)"), 1) << log;
        const std::string lead = "Unable to put back the old " + kXml + ": it is kept as ";
        const std::string tail = " (a folder stands in its place)";
        const size_t at = log.find(lead), end = log.find(tail, at);
        const bool named = at != std::string::npos && end != std::string::npos;
        EXPECT_EQ(named, putBackBlocked) << log;
        if (!putBackBlocked) {
            EXPECT_EQ(folder.read(kXml), oldXml);
            EXPECT_EQ(entriesOf({kScene}), (std::set<std::string>{kXml, kBin}));
        } else if (named) {
            // set aside under the .xml's own name and ".old", which no save makes
            const std::string keptName = log.substr(at + lead.size(), end - at - lead.size());
            EXPECT_EQ(keptName, kXml + ".old");
            EXPECT_EQ(folder.read(keptName), oldXml);
            ZoneManager::load(kBase, 0, false);
            EXPECT_EQ(folder.read(keptName), oldXml) << "an open removed the kept old file";
            EXPECT_EQ(entriesOf({kScene}), (std::set<std::string>{kXml, kBin, keptName}));
            // it stays through the saves once the user has cleared the places
            fs::remove_all(kXml);
            fs::remove_all(kBin);
            ASSERT_TRUE(edited->save());
            ASSERT_TRUE(old->save());
            ZoneManager::load(kBase, kFrames, true);
            EXPECT_EQ(folder.read(keptName), oldXml) << "a save or an open removed the kept old file";
            EXPECT_EQ(entriesOf({kScene}), (std::set<std::string>{kXml, kBin, keptName}));
        }
    }
}

namespace {

// The steps at which a save of the pair may be held, in their order, in
// either layout (the save works beside the files the links name, reached
// through the links' folder).
const std::string kXmlOrItsTarget[] = {kXml, kLayouts[1].xmlTarget()};
bool startsWithXml(const std::string& path, const std::string& then)
{
    const std::string normal = fs::path(path).lexically_normal().string();
    return std::ranges::any_of(kXmlOrItsTarget, [&](const std::string& xml) { return normal.starts_with(xml + then); });
}
bool beforeItsRecord(std::string_view step, const std::string& path)
{
    return step == "create" && startsWithXml(path, ".saving.");
}
bool betweenTheRenames(std::string_view step, const std::string& path)
{
    const fs::path normal = fs::path(path).lexically_normal();
    return step == "rename" && (normal == kBin || normal == kLayouts[1].binTarget());
}
bool beforeTheCleanUp(std::string_view step, const std::string& path)
{
    return step == "unlink" && path.ends_with(".old") && startsWithXml(path, ".");
}
const struct {
    const char* name;
    HeldChild::StopAt at;
} kHeldAt[] = {
    {"held before its record", beforeItsRecord},
    {"held between the two renames", betweenTheRenames},
    {"held before the clean-up", beforeTheCleanUp},
};

}  // namespace

// Two writers of one pair, and records whose writer's id a process holds
// that is not saving. A writer of the pair is one that holds its lock.
class ZonePairWriters : public ZonePairTest {
protected:
    // What stands in the folders: a file's bytes, a link's target.
    static std::map<std::string, std::string> contentsOf(const std::vector<std::string>& folders)
    {
        std::map<std::string, std::string> contents;
        for (const std::string& path : entriesOf(folders)) {
            if (fs::is_symlink(path))
                contents[path] = "a link to " + fs::read_symlink(path).string();
            else
                contents[path] = readFile(path);
        }
        return contents;
    }

    // Runs `work` in a child with a log of its own, and gives its result
    // and the page it wrote.
    std::pair<int, std::string> inChildLogged(const std::function<bool()>& work)
    {
        fs::remove("Log.html");
        const int result = runInChild([&] {
            Log::resetForTesting();
            const bool done = work();
            Log::releaseInstance();
            return done ? 0 : 1;
        });
        const std::string log = fs::exists("Log.html") ? folder.read("Log.html") : std::string();
        fs::remove("Log.html");
        return {result, log};
    }

    // The old pair alone, and a save of `first` over it in another process,
    // held at `at` until the test lets it go.
    std::unique_ptr<HeldChild> firstSaveHeldAt(const HeldChild::StopAt& at, const Layout& layout = kLayouts[0])
    {
        freshPair(*old, layout);
        auto writer = std::make_unique<HeldChild>(at, [this] { return first->save() ? 0 : 1; });
        EXPECT_NE(writer->waitUntilHeld(), "") << "the first save never got there";
        return writer;
    }

    const std::string kTakenReason = " (another program is saving these zone files)";
    // The zone counts differ, so an open that reads the names of one save
    // and the shapes of another shows a zone without frames.
    const std::shared_ptr<ZoneManager> old = zonesOf({"Left", "Middle", "Right"}, 40);
    const std::shared_ptr<ZoneManager> first = zonesOf({"Head", "Torso"}, 10);
    const std::shared_ptr<ZoneManager> second = zonesOf({"Only"}, 70);
};

// The first save is held at a step while a second process saves the same
// pair: the second waits, is refused with the reason, and changes nothing;
// let go, the first completes, and every reader reads its pair.
TEST_F(ZonePairWriters, ASecondSaveWhileTheFirstRunsIsRefusedAndTheFirstCompletes)
{
    const Layout& plain = kLayouts[0];
    const Reading firstPair = readingOf(plain, *first);
    for (const auto& held : kHeldAt) {
        SCOPED_TRACE(held.name);
        const auto writer = firstSaveHeldAt(held.at);
        const auto during = contentsOf({kScene});

        const auto [secondSaved, log] = inChildLogged([&] { return second->save(); });
        EXPECT_EQ(secondSaved, 1) << "the second save was not refused";
        EXPECT_EQ(countOf(log, "Unable to save zone info file " + kXml + kTakenReason), 1) << log;
        EXPECT_EQ(contentsOf({kScene}), during) << "the second save changed the files";

        EXPECT_EQ(writer->release(), 0) << "the first save did not complete";
        EXPECT_EQ(readingNow(plain), firstPair);
        EXPECT_EQ(entriesOf({kScene}), (std::set<std::string>{kXml, kBin}));
    }
}

// An open while another process saves the pair waits for the save to end,
// then reads its pair: the test sees the open wait, lets the save go, and
// only then the open, which would otherwise read the .xml of one save and
// the .bin of the other.
TEST_F(ZonePairWriters, AnOpenWhileAnotherProcessSavesWaitsAndReadsOneSavesPair)
{
    const Reading firstPair = readingOf(kLayouts[0], *first);
    for (const auto& held : {kHeldAt[0], kHeldAt[1]}) {
        SCOPED_TRACE(held.name);
        const auto writer = firstSaveHeldAt(held.at);

        // Held where it waits for the lock, or else just before it opens
        // the .bin, having read the .xml.
        const auto waitsOrReadsTheBin = [](std::string_view step, const std::string& path) {
            return step == "wait for lock" || (step == "open" && path.find("-ZoneInfo.bin") != std::string::npos);
        };
        HeldChild opener(waitsOrReadsTheBin, [&] {
            std::ofstream("opened.txt") << describe(ZoneManager::load(kBase, kFrames, true));
            return 0;
        });
        EXPECT_EQ(opener.waitUntilHeld(), "wait for lock") << "the open did not wait for the save";
        EXPECT_EQ(writer->release(), 0);
        EXPECT_EQ(opener.release(), 0);
        EXPECT_EQ(folder.read("opened.txt"), firstPair.shapes);
        fs::remove("opened.txt");
    }
}

// A save while an open is between its reads of the pair (the .xml read, the
// .bin not yet) waits for the open, which reads the old pair whole; the
// save then completes. With the pair as links into another folder, the
// save's lock is that of the files the links name, and so is the open's,
// whichever links lead there: two scenes' zone files may be links to one
// pair, and a save through the other scene's links waits too.
TEST_F(ZonePairWriters, ASaveWhileAnOpenReadsWaitsForTheOpen)
{
    const Reading oldPair = readingOf(kLayouts[0], *old);
    const Reading firstPair = readingOf(kLayouts[0], *first);
    const std::string otherScene = "Scenes/T/";
    const struct {
        const Layout& layout;
        std::string savedThrough;  // the scene folder whose zone files the save names
    } cases[] = {{kLayouts[0], kScene}, {kLayouts[1], kScene}, {kLayouts[1], otherScene}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.layout.name) + ", saved through " + c.savedThrough);
        freshPair(*old, c.layout);
        if (c.savedThrough == otherScene) {
            fs::create_directories(otherScene);
            fs::create_symlink("../../Shared/names.xml", otherScene + "Target-ZoneInfo.xml");
            fs::create_symlink("../../Shared/shapes.bin", otherScene + "Target-ZoneInfo.bin");
        }
        HeldChild opener([](std::string_view step, const std::string& path) { return step == "open" && path == kBin; },
                         [] {
                             std::ofstream("opened.txt") << describe(ZoneManager::load(kBase, kFrames, true));
                             return 0;
                         });
        ASSERT_EQ(opener.waitUntilHeld(), "open");
        HeldChild writer([](std::string_view step, const std::string&) { return step == "wait for lock"; },
                         [&] {
                             currentVideoPath = c.savedThrough + "Target.ogv";
                             return first->save() ? 0 : 1;
                         });
        EXPECT_EQ(writer.waitUntilHeld(), "wait for lock") << "the save did not wait for the open";
        EXPECT_EQ(opener.release(), 0);
        EXPECT_EQ(writer.release(), 0);
        EXPECT_EQ(folder.read("opened.txt"), oldPair.shapes);
        EXPECT_EQ(readingNow(c.layout), firstPair);
        fs::remove("opened.txt");
    }
}

// A file of the pair written alone (writeXml, writeBinary) holds the pair's
// lock while its new file stands beside it under a name a save of the pair
// makes: a save meanwhile waits for it, instead of taking that file for a
// killed save's and removing it, and then goes through.
TEST_F(ZonePairWriters, ASaveWaitsForAFileOfThePairWrittenAlone)
{
    const Layout& plain = kLayouts[0];
    const Reading secondPair = readingOf(plain, *second);
    const struct {
        const char* name;
        std::function<bool()> write;
    } cases[] = {
        {"the .xml alone", [this] { return first->writeXml(kBase); }},
        {"the .bin alone", [this] { return first->writeBinary(kBase); }},
    };
    const auto beforeItsRename = [](std::string_view step, const std::string& path) {
        return step == "rename" && (path == kXml || path == kBin);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshPair(*old);
        HeldChild alone(beforeItsRename, [&] { return c.write() ? 0 : 1; });
        ASSERT_EQ(alone.waitUntilHeld(), "rename");
        HeldChild saver([](std::string_view step, const std::string&) { return step == "wait for lock"; },
                        [this] { return second->save() ? 0 : 1; });
        EXPECT_EQ(saver.waitUntilHeld(), "wait for lock") << "the save did not wait";
        EXPECT_EQ(alone.release(), 0) << "the file written alone did not take its place";
        EXPECT_EQ(saver.release(), 0);
        EXPECT_EQ(readingNow(plain), secondPair);
        EXPECT_EQ(entriesOf({kScene}), (std::set<std::string>{kXml, kBin}));
    }
}

// A save that finds another's ordinary save under way waits for it to end
// (a save takes a fraction of a second; the wait allows many times that:
// three seconds) and then goes through. The first save is held from before
// the second starts to wait until a second after the test sees it waiting:
// a second save that gives up meanwhile waits too short. It measures its
// own wait, so that a refusal after the whole three seconds (the first
// save's last steps slowed down by a busy machine) is told from one before.
TEST_F(ZonePairWriters, ASaveWaitsOutAnotherOrdinarySaveAndGoesThrough)
{
    // The wait a second save is promised before it is refused: a bound cut
    // shorter in the code fails here.
    constexpr std::chrono::milliseconds kWaitBeforeRefusal{3000};
    const Layout& plain = kLayouts[0];
    const Reading secondPair = readingOf(plain, *second);
    const auto writer = firstSaveHeldAt(betweenTheRenames);
    int said[2];
    ASSERT_EQ(::pipe2(said, O_CLOEXEC), 0);
    const pid_t waiter = ::fork();
    if (waiter == 0) {
        ::close(said[0]);
        using Clock = std::chrono::steady_clock;
        Clock::time_point waitFrom{};
        os::setFileStepHook([&](std::string_view step, const std::string&) {
            if (step == "wait for lock" && waitFrom == Clock::time_point{}) {
                waitFrom = Clock::now();
                (void)!::write(said[1], "w", 1);  // and waits on
            }
        });
        const bool saved = second->save();
        const long long waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - waitFrom).count();
        (void)!::write(said[1], &waited, sizeof waited);
        ::_exit(saved ? 0 : 1);
    }
    ::close(said[1]);
    ASSERT_GT(waiter, 0);
    char word = 0;
    EXPECT_EQ(::read(said[0], &word, 1), 1) << "the second save did not wait";
    const auto ended = [waiter] {
        siginfo_t info{};
        return ::waitid(P_PID, id_t(waiter), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == waiter;
    };
    waitUntil(ended, std::chrono::seconds(1));  // the first save held a second, unless the second gives up

    EXPECT_EQ(writer->release(), 0);
    const int result = reapChild(waiter, std::chrono::seconds(60));
    long long waited = -1;
    EXPECT_EQ(::read(said[0], &waited, sizeof waited), ssize_t(sizeof waited)) << "the second save said nothing";
    ::close(said[0]);
    if (result == 1 && waited >= kWaitBeforeRefusal.count())
        GTEST_SKIP() << "the second save was refused after waiting " << waited
                     << " ms, the whole bound: the first save's last steps took that long on this machine";
    EXPECT_EQ(result, 0) << "the second save was refused after waiting " << waited << " ms, before the bound";
    EXPECT_EQ(readingNow(plain), secondPair);
}

// An open, or a settle of the pair alone, that cannot have the pair while
// another process is between the renames of its save reads nothing and
// changes nothing (it never takes the running save over); the open says
// why. The save then completes.
TEST_F(ZonePairWriters, AnOpenThatCannotHaveThePairInTimeTouchesNothingAndSaysWhy)
{
    const Layout& plain = kLayouts[0];
    const Reading firstPair = readingOf(plain, *first);
    const struct {
        const char* name;
        std::function<bool()> open;
        std::string line;  // "" none
    } cases[] = {
        {"the editor's open", [] { return bool(ZoneManager::load(kBase, kFrames, true)); },
         "Unable to open zone info file " + kXml + kTakenReason},
        {"a settle of the pair alone", [] { return settleFilesTogether(zoneFilePaths(kBase)) || errno != EWOULDBLOCK; },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto writer = firstSaveHeldAt(betweenTheRenames);
        const auto during = contentsOf({kScene});

        const auto [opened, log] = inChildLogged(c.open);
        EXPECT_EQ(opened, 1) << "it went on in the middle of a save";
        EXPECT_EQ(countOf(log, c.line.empty() ? std::string("Error") : c.line), c.line.empty() ? 0 : 1) << log;
        EXPECT_EQ(contentsOf({kScene}), during) << "it changed the files";

        EXPECT_EQ(writer->release(), 0) << "the save did not complete";
        EXPECT_EQ(readingNow(plain), firstPair);
    }
}

// A save killed while a running process that holds no lock has its
// writer's id (as after a restart, when ids are given again): a program the
// writer became, and the writer as a zombie; killed before its record stood
// (its new files and the kept old .xml beside the pair) or with its record
// standing. The next open takes the killed save to its end, if it got that
// far, and the next save goes through; after each, nothing of the killed
// save is left.
TEST_F(ZonePairWriters, ASaveKilledWhileItsIdRunsLeavesNothingAfterTheNextOpenAndSave)
{
    const Layout& plain = kLayouts[0];
    const Reading oldPair = readingOf(plain, *old);
    const Reading firstPair = readingOf(plain, *first);
    const Reading secondPair = readingOf(plain, *second);
    for (const bool beforeTheRecord : {true, false})
        for (const bool zombie : {false, true}) {
            const auto& held = kHeldAt[beforeTheRecord ? 0 : 1];
            SCOPED_TRACE(std::string(held.name) + (zombie ? ", the writer a zombie"
                                                           : ", its id held by a program that holds no lock"));
            freshPair(*old);
            int input[2];
            ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
            const pid_t writer = ::fork();
            if (writer == 0) {
                os::setFileStepHook([&](std::string_view step, const std::string& path) {
                    if (!held.at(step, path))
                        return;
                    if (zombie)
                        ::kill(::getpid(), SIGKILL);
                    // Becomes a program that waits on the test; every
                    // descriptor of ours is closed as it starts.
                    ::dup2(input[0], 0);
                    ::execl("/bin/cat", "cat", static_cast<char*>(nullptr));
                    ::_exit(127);
                });
                ::_exit(first->save() ? 0 : 1);
            }
            ::close(input[0]);
            ASSERT_GT(writer, 0);
            // (no ASSERT from here: the writer is let go at the end)
            if (zombie) {
                siginfo_t info{};
                EXPECT_EQ(::waitid(P_PID, id_t(writer), &info, WEXITED | WNOWAIT), 0);  // ended, not reaped
            } else {
                EXPECT_TRUE(
                    waitUntil([&] { return readFile("/proc/" + std::to_string(writer) + "/comm") == "cat\n"; }));
            }
            const bool recorded = fs::exists(kXml + ".saving");
            EXPECT_EQ(recorded, !beforeTheRecord);
            EXPECT_GT(entriesOf({kScene}).size(), 3u) << "the killed save left nothing";
            EXPECT_TRUE(os::otherProcessRuns(writer));

            EXPECT_EQ(describe(ZoneManager::load(kBase, kFrames, true)), recorded ? firstPair.shapes : oldPair.shapes);
            EXPECT_EQ(entriesOf({kScene}), (std::set<std::string>{kXml, kBin})) << "after the open";
            EXPECT_TRUE(second->save());
            EXPECT_EQ(countOf(takeLog(), "Unable"), 0);
            EXPECT_EQ(readingNow(plain), secondPair);
            EXPECT_EQ(entriesOf({kScene}), (std::set<std::string>{kXml, kBin})) << "after the save";

            ::close(input[1]);
            EXPECT_EQ(reapChild(writer, std::chrono::seconds(60)), zombie ? -2 : 0);
        }
}

namespace {

// Gives this process (a child) mounts of its own: a mount namespace, in a
// user namespace of its own where it is not root; "" when done, else why it
// could not be.
std::string privateMountsHere()
{
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(uid == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return std::string("no namespace of its own: ") + std::strerror(errno);
    if (uid != 0) {
        const auto put = [](const char* file, const std::string& text) {
            std::ofstream out(file);
            out << text;
            out.flush();
            return bool(out);
        };
        const auto one = [](unsigned id) { return std::to_string(id) + " " + std::to_string(id) + " 1"; };
        if (!put("/proc/self/uid_map", one(uid)) || !put("/proc/self/setgroups", "deny") ||
            !put("/proc/self/gid_map", one(gid)))
            return "no user map";
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("no private mounts: ") + std::strerror(errno);
    return {};
}

// Makes `folder` read-only for this process alone; "" when done, else why
// it could not be.
std::string makeReadOnlyHere(const std::string& folder)
{
    if (std::string why = privateMountsHere(); !why.empty())
        return why;
    if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        return std::string("no read-only mount: ") + std::strerror(errno);
    return {};
}

}  // namespace

// A killed save's record on a disk that is now read-only: the save is
// refused with the system's reason, not a permission's, and an open still
// reads the pair the killed save was writing.
TEST_F(ZonePairWriters, OnAReadOnlyDiskASaveGivesTheSystemsReason)
{
    const Reading firstPair = readingOf(kLayouts[0], *first);
    freshPair(*old);
    const int killed = runInChild([&] {
        os::setFileStepHook([](std::string_view step, const std::string& path) {
            if (betweenTheRenames(step, path))
                ::kill(::getpid(), SIGKILL);
        });
        return first->save() ? 0 : 1;
    });
    ASSERT_EQ(killed, -2);
    ASSERT_TRUE(fs::exists(kXml + ".saving"));
    const auto before = contentsOf({kScene});

    const std::string scene = absolute(kScene);
    const auto [saved, log] = inChildLogged([&] {
        const std::string why = makeReadOnlyHere(scene);
        std::ofstream("opened.txt") << (why.empty() ? describe(ZoneManager::load(kBase, kFrames, true)) : "");
        std::ofstream("why.txt") << why;
        return why.empty() && second->save();
    });
    const std::string why = folder.read("why.txt");
    if (!why.empty())
        GTEST_SKIP() << "this system gives the test no read-only disk (" << why << ")";
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(countOf(log, "Unable to save zone info file " + kXml + " (Read-only file system)"), 1) << log;
    EXPECT_EQ(folder.read("opened.txt"), firstPair.shapes);
    EXPECT_EQ(contentsOf({kScene}), before);
}

// A save whose .bin cannot take its place, and whose old .xml then can be
// neither put back nor set aside (in the save's own mount namespace each is
// mounted over itself, which no rename or link may move): its record stays,
// naming the kept old .xml, so no clean-up takes that file, the only copy of
// those bytes. Every reader reads the old pair meanwhile, and the next open
// puts the old .xml back and leaves nothing else.
TEST_F(ZonePairWriters, AnOldFileThatCanBeNeitherPutBackNorSetAsideKeepsItsRecord)
{
    const Layout& plain = kLayouts[0];
    const Reading oldPair = readingOf(plain, *old);
    freshPair(*old);
    const std::string oldXml = folder.read(kXml);
    const auto [saved, log] = inChildLogged([&] {
        const std::string why = privateMountsHere();
        std::ofstream("why.txt") << why;
        if (!why.empty())
            return false;
        const auto mountedOverItself = [](const std::string& path) {
            if (::mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0)
                std::ofstream("why.txt") << "no mount over " << path << ": " << std::strerror(errno);
        };
        bool binBlocked = false;
        os::setFileStepHook([&](std::string_view step, const std::string& path) {
            if (step != "rename")
                return;
            if (path == kBin) {
                mountedOverItself(kBin);
                binBlocked = true;
            } else if (path == kXml && binBlocked) {  // about to put the old .xml back
                mountedOverItself(kXml);
                for (const std::string& name : entriesOf({kScene}))
                    if (name.starts_with(kXml + ".") && name.ends_with(".old"))
                        mountedOverItself(name);
            }
        });
        return first->save();
    });
    const std::string why = folder.read("why.txt");
    if (!why.empty())
        GTEST_SKIP() << "this system gives the test no mounts of its own (" << why << ")";
    EXPECT_EQ(saved, 1);
    const std::string lead = "Unable to put back the old " + kXml + ": it is kept as ";
    const size_t at = log.find(lead), end = log.find(" (", at);
    ASSERT_NE(end, std::string::npos) << log;
    const std::string kept = log.substr(at + lead.size(), end - at - lead.size());
    EXPECT_TRUE(kept.starts_with(kXml + ".") && kept.ends_with(".old")) << kept;
    EXPECT_EQ(folder.read(kept), oldXml);
    EXPECT_TRUE(fs::exists(kXml + ".saving")) << "the record of the kept file went";

    EXPECT_EQ(readingNow(plain), oldPair);
    EXPECT_EQ(folder.read(kXml), oldXml);
    EXPECT_EQ(entriesOf({kScene}), (std::set<std::string>{kXml, kBin}));
}

// Two places of the pair that name one file: saving would leave that file
// with the .bin's bytes, so the save is refused before anything is written,
// and says which file the .bin is.
TEST_F(ZonePairWriters, TwoPlacesThatNameOneFileAreRefusedBeforeAnythingIsWritten)
{
    const struct {
        const char* name;
        std::function<void()> make;
    } cases[] = {
        {"the .bin a link to the .xml", [] { fs::create_symlink("Target-ZoneInfo.xml", kBin); }},
        {"the .bin a second name of the .xml", [] { fs::create_hard_link(kXml, kBin); }},
        {"both links to one file elsewhere",
         [this] {
             folder.write("Shared/one", readFile(kXml));
             fs::remove(kXml);
             fs::create_symlink("../../Shared/one", kXml);
             fs::create_symlink("../../Shared/one", kBin);
         }},
        {"both links to one file not made yet",
         [] {
             fs::remove(kXml);
             fs::create_symlink("../../Shared/none", kXml);
             fs::create_symlink("../S/../../Shared/none", kBin);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshPair(*old);
        fs::remove(kBin);
        fs::create_directories("Shared");
        c.make();
        const auto before = contentsOf({kScene, "Shared/"});
        takeLog();

        EXPECT_FALSE(first->save());
        const std::string log = takeLog();
        EXPECT_EQ(countOf(log, "Unable to save zone binary file " + kBin + " (it is the same file as " + kXml + ")"), 1)
            << log;
        EXPECT_EQ(contentsOf({kScene, "Shared/"}), before);
    }
}

// Saves of a pair whose folder gives no lock: one its user may write in and
// search but not list (mode 0300). The writers are the folder's owner;
// where the test runs as root (who could open that folder), another user.
class ZonePairWithoutLock : public ZonePairWriters {
protected:
    void SetUp() override
    {
        ZonePairWriters::SetUp();
        if (::geteuid() == 0)
            fs::permissions(folder.path(), fs::perms(0777));  // for the writers' log
    }

    // `work` in a writer of the pair (a forked child); 0 when it succeeded.
    static int asWriter(const std::function<bool()>& work) { return becomeOtherUser() && work() ? 0 : 1; }

    // The pair of `version` alone, saved by its writers in a folder that
    // gives them no lock.
    void lockLessPair(ZoneManager& version)
    {
        if (fs::exists(kScene))
            lookable();
        fs::remove_all("Scenes");
        fs::create_directories(kScene);
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(kScene.c_str(), kOtherUser, kOtherUser), 0);
        }
        fs::permissions(kScene, fs::perms(0300));
        ASSERT_EQ(runInChild([&] { return asWriter([&] { return version.save(); }); }), 0);
    }


    // Opened up for the test to look in.
    static void lookable() { fs::permissions(kScene, fs::perms(0700)); }
};

// Two saves at once where no lock can be had: a record never replaces
// another, so whichever names its record second finds the first's (or finds
// the files changed since it looked at them) and is refused with the reason,
// changing nothing; the other completes, and every reader reads its pair. A
// save that starts while another's record stands finds its writer running.
TEST_F(ZonePairWithoutLock, TwoSavesAtOnceLeaveOneSavesPairAndTheOtherIsRefused)
{
    const Layout& plain = kLayouts[0];
    const Reading firstPair = readingOf(plain, *first);
    lockLessPair(*old);
    if (!otherUserGetsNoLockOn(kScene))
        GTEST_SKIP() << "this system gives a lock on a folder that its user may not list";
    const auto namesItsRecord = [](std::string_view step, const std::string& path) {
        return (step == "link" || step == "rename") && path == kXml + ".saving";
    };
    const auto secondSave = [this] {
        Log::resetForTesting();
        const int result = asWriter([this] { return second->save(); });
        Log::releaseInstance();
        return result;
    };
    const auto atItsFirstRename = [](std::string_view step, const std::string& path) {
        return step == "rename" && path == kXml;
    };
    const auto firstSave = [this] { return asWriter([this] { return first->save(); }); };
    const struct {
        const char* name;
        bool secondLooksFirst;  // held where it names its record, from before the first's record stands
        bool firstHeld;         // at its first rename, its record standing; else run whole
    } cases[] = {
        {"the second looked before the first's record stood, and names its own as the first starts its renames",
         true, true},
        {"the second looked before the first's record stood, and names its own once the first has ended", true,
         false},
        {"the second starts as the first starts its renames", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lockLessPair(*old);
        fs::remove("Log.html");
        std::unique_ptr<HeldChild> heldSecond, heldFirst;
        if (c.secondLooksFirst) {
            heldSecond = std::make_unique<HeldChild>(namesItsRecord, secondSave);
            ASSERT_NE(heldSecond->waitUntilHeld(), "") << "the second save never named its record";
        }
        int firstResult = 0;
        if (c.firstHeld) {
            heldFirst = std::make_unique<HeldChild>(atItsFirstRename, firstSave);
            ASSERT_EQ(heldFirst->waitUntilHeld(), "rename") << "the first save never reached its renames";
        } else {
            firstResult = runInChild(firstSave);
        }
        const int secondResult = heldSecond ? heldSecond->release() : runInChild(secondSave);
        if (heldFirst)
            firstResult = heldFirst->release();

        EXPECT_EQ(firstResult, 0) << "the first save did not complete";
        EXPECT_EQ(secondResult, 1) << "the second save was not refused";
        lookable();
        const std::string log = folder.read("Log.html");
        EXPECT_EQ(countOf(log, "Unable to save zone info file " + kXml + kTakenReason), 1) << log;
        EXPECT_EQ(readingNow(plain), firstPair);
        EXPECT_EQ(entriesOf({kScene}), (std::set<std::string>{kXml, kBin}));
    }
}

// Where no lock can be had the editor's open reads the pair without one: a
// save may rename its new .xml into place between the open's look at the
// save's record (which names that new file beside the .xml) and its open of
// that file. The open then looks again and reads the names the save leaves,
// never no zones.
TEST_F(ZonePairWithoutLock, AnOpenWhileASaveRenamesTheNamesFileItNamedReadsTheNewNames)
{
    const Reading firstPair = readingOf(kLayouts[0], *first);
    lockLessPair(*old);
    if (!otherUserGetsNoLockOn(kScene))
        GTEST_SKIP() << "this system gives a lock on a folder that its user may not list";
    // Held with its record standing, the old .xml in its place, the new one beside it.
    HeldChild writer([](std::string_view step, const std::string& path) { return step == "rename" && path == kXml; },
                     [this] { return asWriter([this] { return first->save(); }); });
    ASSERT_EQ(writer.waitUntilHeld(), "rename") << "the save never reached its renames";
    const auto atTheNewNames = [](std::string_view step, const std::string& path) {
        return step == "open" && path.starts_with(kXml + ".") && path.ends_with(".tmp");
    };
    HeldChild opener(atTheNewNames, [] {
        return asWriter([] {
            std::ofstream("opened.txt") << describe(ZoneManager::load(kBase, 0, false));
            return true;
        });
    });
    ASSERT_EQ(opener.waitUntilHeld(), "open") << "the open did not look at the save's new names file";

    EXPECT_EQ(writer.release(), 0) << "the save did not complete";
    EXPECT_EQ(opener.release(), 0);
    EXPECT_EQ(folder.read("opened.txt"), firstPair.names);
}
