// A video's two zone files through kills, hand changes, links, pipes and
// failed put-backs. Every reader of the pair (the editor's, with and without
// the shapes, also where it may not write, and the trainer's) reads the old
// pair or the new one, never a mix; the next open or save leaves nothing of a
// killed save behind, and touches nothing else.
#include <algorithm>
#include <cerrno>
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

    // What an earlier killed save of the pair left: to be cleared.
    std::vector<std::string> earlierLeftovers(const Layout& layout) const
    {
        return {layout.binTarget() + "." + kGone + "-9.tmp", layout.xmlTarget() + "." + kGone + "-8.old",
                layout.xmlTarget() + ".saving." + kGone + "-7.tmp"};
    }

    // Files beside the pair that no save of it may touch.
    std::map<std::string, std::string> bystanders(const Layout& layout) const
    {
        return {
            {kScene + "Target-ZoneInfo.xml.bak", "the user's copy"},
            {kScene + "Other-ZoneInfo.xml." + kGone + "-1.tmp", "another video's killed save"},
            {kScene + "Target-ZoneInfo.xml." + kGone + "-2.tmp.mine", "no name a save makes"},
            {kScene + "Scene.xml." + kGone + "-3.tmp", "the scene file's killed save"},
            {layout.binTarget() + ".1-4.tmp", "a running process's save"},
            {layout.xmlTarget() + "." + kGone + "-5.old", "an old file a failed put-back named"},
        };
    }

    // The folders holding `version` as the pair, what an earlier killed save
    // left, and the bystanders.
    void prepare(const Layout& layout, ZoneManager& version)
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
        const auto leftovers = earlierLeftovers(layout);
        folder.write(leftovers[0], "the new shapes of a killed save");
        fs::create_hard_link(layout.xmlTarget(), leftovers[1]);  // the old names it kept
        folder.write(leftovers[2], "a record being written");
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

// An old .xml kept for putting back is removed as a killed save's leftover
// only while the very same bytes stand in its place: else it may be the one
// copy of them left, which a put-back that failed named in the log. A new
// .xml of the old one's size (a zone renamed to a name as long) is not
// those bytes.
TEST_F(ZonePairTest, AKeptOldFileGoesOnlyWhileItsOwnBytesStandInItsPlace)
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
        bool keptStays;
    } cases[] = {
        {"the new .xml, of the old one's size", renamedXml, true},
        {"a copy of the old .xml", oldXml, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare(plain, *old);
        folder.write(kept, oldXml);
        fs::remove(kXml);
        folder.write(kXml, c.inItsPlace);

        ZoneManager::load(kBase, 0, false);
        EXPECT_EQ(fs::exists(kept), c.keptStays);
        if (c.keptStays) {
            EXPECT_EQ(folder.read(kept), oldXml);
        }
        EXPECT_EQ(folder.read(kXml), c.inItsPlace);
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
            // the .xml's own name, the save's id and ".old": what it is
            const std::string keptName = log.substr(at + lead.size(), end - at - lead.size());
            EXPECT_TRUE(keptName.starts_with(kXml + ".") && keptName.ends_with(".old")) << keptName;
            EXPECT_EQ(folder.read(keptName), oldXml);
            ZoneManager::load(kBase, 0, false);
            EXPECT_EQ(folder.read(keptName), oldXml) << "an open removed the kept old file";
            EXPECT_EQ(entriesOf({kScene}), (std::set<std::string>{kXml, kBin, keptName}));
        }
    }
}

namespace {

// The steps at which a save of the pair may be held, in their order.
bool beforeItsRecord(std::string_view step, const std::string& path)
{
    return step == "create" && path.starts_with(kXml + ".saving.");
}
bool betweenTheRenames(std::string_view step, const std::string& path)
{
    return step == "rename" && path == kBin;
}
bool beforeTheCleanUp(std::string_view step, const std::string& path)
{
    return step == "unlink" && path.starts_with(kXml + ".") && path.ends_with(".old");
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
    // The pair of `version` alone in the scene folder.
    void freshPair(ZoneManager& version)
    {
        fs::remove_all("Scenes");
        fs::remove_all("Shared");
        fs::create_directories(kScene);
        ASSERT_TRUE(version.save());
    }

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
    std::unique_ptr<HeldChild> firstSaveHeldAt(const HeldChild::StopAt& at)
    {
        freshPair(*old);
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
// save then completes.
TEST_F(ZonePairWriters, ASaveWhileAnOpenReadsWaitsForTheOpen)
{
    const Layout& plain = kLayouts[0];
    const Reading oldPair = readingOf(plain, *old);
    const Reading firstPair = readingOf(plain, *first);
    freshPair(*old);
    HeldChild opener([](std::string_view step, const std::string& path) { return step == "open" && path == kBin; },
                     [] {
                         std::ofstream("opened.txt") << describe(ZoneManager::load(kBase, kFrames, true));
                         return 0;
                     });
    ASSERT_EQ(opener.waitUntilHeld(), "open");
    HeldChild writer([](std::string_view step, const std::string&) { return step == "wait for lock"; },
                     [&] { return first->save() ? 0 : 1; });
    EXPECT_EQ(writer.waitUntilHeld(), "wait for lock") << "the save did not wait for the open";
    EXPECT_EQ(opener.release(), 0);
    EXPECT_EQ(writer.release(), 0);
    EXPECT_EQ(folder.read("opened.txt"), oldPair.shapes);
    EXPECT_EQ(readingNow(plain), firstPair);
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

// A killed save's record whose writer's id a running process has that
// holds no lock (as after a restart, when ids are given again): a program
// the writer became, and the writer as a zombie. The next save settles the
// record and goes through; nothing of the killed save is left.
TEST_F(ZonePairWriters, ARecordWhoseWriterHoldsNoLockIsSettledAndTheSaveGoesThrough)
{
    const Layout& plain = kLayouts[0];
    const Reading secondPair = readingOf(plain, *second);
    for (const bool zombie : {false, true}) {
        SCOPED_TRACE(zombie ? "the writer a zombie" : "the writer's id held by a program that holds no lock");
        freshPair(*old);
        int input[2];
        ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
        const pid_t writer = ::fork();
        if (writer == 0) {
            os::setFileStepHook([&](std::string_view step, const std::string& path) {
                if (!betweenTheRenames(step, path))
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
        if (zombie) {
            siginfo_t info{};
            ASSERT_EQ(::waitid(P_PID, id_t(writer), &info, WEXITED | WNOWAIT), 0);  // ended, not reaped
        } else {
            EXPECT_TRUE(waitUntil([&] { return readFile("/proc/" + std::to_string(writer) + "/comm") == "cat\n"; }));
        }
        ASSERT_TRUE(fs::exists(kXml + ".saving"));
        ASSERT_TRUE(os::otherProcessRuns(writer));

        EXPECT_TRUE(second->save());
        EXPECT_EQ(countOf(takeLog(), "Unable"), 0);
        EXPECT_EQ(readingNow(plain), secondPair);
        EXPECT_EQ(entriesOf({kScene}), (std::set<std::string>{kXml, kBin}));

        ::close(input[1]);
        EXPECT_EQ(reapChild(writer, std::chrono::seconds(60)), zombie ? -2 : 0);
    }
}

namespace {

// Makes `folder` read-only for this process alone (a child's own mount
// namespace, a user namespace first where it is not root); "" when done,
// else why it could not be.
std::string makeReadOnlyHere(const std::string& folder)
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
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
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
