// The video player against a fake kit: keys and loading, the clip's end in
// live play, and the replay's stretches, pauses, position and seeks, with a
// FakeRun recording markers and the review's pause state.
#include <algorithm>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "FakeKit.h"
#include "VideoTestSupport.h"
#include "theora/TheoraAudioInterface.h"
#include "trainer_model/PlaybackTestSupport.h"

namespace {

// A factory that makes no interface: enough to tell "sound on" from "off".
class NoSound : public TheoraAudioInterfaceFactory {
public:
    TheoraAudioInterface* createInterface(TheoraVideoClip*, int, int) override { return nullptr; }
};

std::string joined(const std::vector<std::string>& parts)
{
    std::string out;
    for (const auto& part : parts)
        out += (out.empty() ? "" : "; ") + part;
    return out;
}

}  // namespace

class VideoManagerTest : public VideoPlayerTest {
protected:
    VideoManagerTest()
    {
        kit->specs["A.ogv"] = {1280, 720, 150, 25};
        kit->specs["B.ogv"] = {1280, 720, 50, 25};
        kit->specs["C.ogv"] = {1280, 720, 100, 25};
        kit->specs["D.ogv"] = {1280, 720, 100, 25};
        kit->specs["Big.ogv"] = {1920, 1080, 10, 25};
        makePlayerWithSound();
        player->setSceneName("Range");
    }

    void makePlayerWithSound()
    {
        player = VideoManager::create(kit, std::make_shared<NoSound>(), gl.width(), gl.height());
        ASSERT_TRUE(player);
        setVideoManager(player);
    }

    int opens() const
    {
        return int(std::count_if(kit->calls.begin(), kit->calls.end(),
                                 [](const std::string& c) { return c.rfind("open ", 0) == 0; }));
    }

    // The run's records: "A 0-100" segments, and shots
    // {video, shown frame, stretch index, x, y, key}.
    void record(const std::vector<PlaySegmentRecord>& segments, const std::vector<ShotRecord>& shots = {})
    {
        scene->branchManager->segments = segments;
        scene->branchManager->shots = shots;
    }
    static ShotRecord shot(const std::string& name, int shown, int stretch, int x, int y, bool hit = true)
    {
        ShotRecord s;
        s.name = name;
        s.shownFrame = shown;
        s.frame = shown > 0 ? shown - 1 : 0;
        s.segment = stretch;
        s.x = x;
        s.y = y;
        s.hit = hit;
        return s;
    }
    static ShotRecord keyPress(const std::string& name, int shown, int stretch, int key)
    {
        ShotRecord s = shot(name, shown, stretch, -1, -1, false);
        s.key = key;
        return s;
    }

    // Steps the replay as the review does (one frame time per step unless
    // `seconds` says otherwise, the play button pressed whenever it pauses at
    // a shot) until it has rewound, and tells what was shown: frame runs such
    // as "A0-100" with what the run was asked between them. Positions are
    // kept per step.
    std::string runReplay(float seconds = 1.0f / 25)
    {
        std::vector<std::string> out;
        std::string name;
        int first = -1, last = -1;
        const auto flushFrames = [&] {
            if (first >= 0)
                out.push_back(name + std::to_string(first) + (last != first ? "-" + std::to_string(last) : ""));
            first = last = -1;
        };
        const auto noteEvents = [&] {
            if (run->events.empty())
                return;
            flushFrames();
            out.push_back(joined(run->events));
            run->events.clear();
        };
        const auto noteFrame = [&] {
            const auto video = player->getCurrentVideo();
            const int frame = player->getCurrentFrame();
            if (!video || (video->name.substr(0, 1) == name && frame == last))
                return;
            if (video->name.substr(0, 1) != name || frame != last + 1)
                flushFrames();
            name = video->name.substr(0, 1);
            if (first < 0)
                first = frame;
            last = frame;
        };
        run->events.clear();
        player->startReplay();
        noteEvents();
        player->render();
        noteFrame();
        noteEvents();
        positions.clear();
        for (int step = 0; step < 5000; ++step) {
            if (!player->isReplayRunning() && step > 0)
                break;
            if (player->isReplayPaused() || !player->isReplayRunning()) {
                flushFrames();
                out.push_back("resume");
                player->resumeReplay();
                noteEvents();
            }
            player->update(seconds);
            noteEvents();
            positions.push_back(player->getReplayPosition());
            player->render();
            noteFrame();
            noteEvents();
        }
        flushFrames();
        return joined(out);
    }

    std::shared_ptr<FakeKit> kit = std::make_shared<FakeKit>();
    std::vector<int> positions;
};

TEST_F(VideoManagerTest, KeysAreOnePerNameAndNeverMinusOne)
{
    // "Ez" and "FY" have one djb2 hash; "keyljzlpda" hashes to -1.
    const int ez = player->loadVideo("Ez.ogv", -1);
    const int fy = player->loadVideo("FY.ogv", -1);
    const int minus = player->loadVideo("keyljzlpda", -1);
    EXPECT_NE(ez, fy);
    EXPECT_NE(ez, -1);
    EXPECT_NE(fy, -1);
    EXPECT_NE(minus, -1);
    EXPECT_EQ(fy, ez + 1);
    EXPECT_EQ(minus, 0);
    EXPECT_EQ(player->findClip(ez)->name, "Ez.ogv");
    EXPECT_EQ(player->findClip(fy)->name, "FY.ogv");
    EXPECT_EQ(player->findClip(minus)->name, "keyljzlpda");
    // Loading again finds each by its own name, without opening it again.
    EXPECT_EQ(player->loadVideo("FY.ogv", 3), fy);
    EXPECT_EQ(player->loadVideo("Ez.ogv", -1), ez);
    EXPECT_EQ(player->loadVideo("keyljzlpda", -1), minus);
    EXPECT_EQ(opens(), 3);
    EXPECT_EQ(kit->calls[0], "sound on");
    EXPECT_EQ(kit->calls[1], "open Scenes/Range/Ez.ogv");
    // A reset forgets them all.
    player->reset();
    EXPECT_EQ(player->findClip(ez), nullptr);
    EXPECT_EQ(player->loadVideo("FY.ogv", -1), fy - 1);
}

TEST_F(VideoManagerTest, RefusesWhatCannotBePlayedAndSaysWhy)
{
    kit->unplayable.insert("Broken.ogv");
    kit->specs["Tall.ogv"] = {1280, 721, 10, 25};
    kit->specs["Empty.ogv"] = {1280, 720, 0, 25};
    struct Case {
        std::string name;
        bool loads;
        const char* logged;
    };
    const Case cases[] = {
        // The kit's reason stands on both lines.
        {"Broken.ogv", false, "Unable to load Theora video Scenes/Range/Broken.ogv: not a clip of the fake kit"},
        {"Broken.ogv", false, "Unable to load video Broken.ogv: not a clip of the fake kit"},
        {"Big.ogv", false, "Unable to load video Big.ogv: its picture is 1920x1080, larger than 1280x720"},
        // The largest picture that fits the frame texture loads; a row more does not.
        {"A.ogv", true, ""},
        {"Tall.ogv", false, "Unable to load video Tall.ogv: its picture is 1280x721, larger than 1280x720"},
        {"Empty.ogv", false, "Unable to load video Empty.ogv: the file holds no frames"},
        {std::string(516, 'n') + ".ogv", false, "the name is longer than 519 bytes"},
        {std::string(515, 'n') + ".ogv", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 20));
        startFreshLog();
        const int key = player->loadVideo(c.name, -1);
        const std::string log = finishLog();
        EXPECT_EQ(key != -1, c.loads);
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    }
}

TEST_F(VideoManagerTest, ZonesAreHitOnTheVideoTheyBelongTo)
{
    folder.write(zoneBinaryPath(zoneBasePath("Scenes/Range/A.ogv")),
                 ZoneFile().square("Door", 100, 100, 200, 200, 150).bytes);
    const int a = player->loadVideo("A.ogv", -1);
    const int b = player->loadVideo("B.ogv", -1);
    std::string name;
    EXPECT_TRUE(player->hitTest(150, 150, 10, a, name));
    EXPECT_EQ(name, "Door");
    EXPECT_FALSE(player->hitTest(150, 150, 10, b, name));
    EXPECT_FALSE(player->hitTest(250, 150, 10, a, name));
}

// A zone file that is there but cannot be read is told apart from none:
// the scene reports the first, not the second.
TEST_F(VideoManagerTest, TellsAZoneFileThatCannotBeReadFromNone)
{
    const std::string whole = ZoneFile().square("Door", 100, 100, 200, 200, 150).bytes;
    struct Case {
        const char* what;
        std::string file;  // "-": none
        bool unreadable;
    };
    const Case cases[] = {
        {"a zone file read whole", whole, false},
        {"no zone file", "-", false},
        {"a zone file cut short", whole.substr(0, whole.size() - 5), true},
        {"an empty zone file", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        player->reset();
        const std::string path = zoneBinaryPath(zoneBasePath("Scenes/Range/A.ogv"));
        std::filesystem::remove(path);
        if (c.file != "-")
            folder.write(path, c.file);
        const int key = player->loadVideo("A.ogv", -1);
        ASSERT_NE(key, -1);
        EXPECT_EQ(player->zonesUnreadable(key), c.unreadable);
        EXPECT_FALSE(player->zonesUnreadable(player->loadVideo("B.ogv", -1)));
        player->reset();
        EXPECT_FALSE(player->zonesUnreadable(key)) << "a reset forgets it";
    }
}

TEST_F(VideoManagerTest, LivePlayTellsTheSceneWhenTheClipEnds)
{
    folder.write("Scenes/Range/Scene.xml", "<Scene>\n<FirstBranch>A</FirstBranch>\n" +
                                               branchText("A", "B.ogv", {{"DefaultAction", "", "B", false}}) +
                                               branchText("B", "C.ogv", {}) + "</Scene>\n");
    ASSERT_TRUE(scene->load("Range"));
    ASSERT_TRUE(scene->start());
    int steps = 0;
    while (!scene->branchManager->ended && steps++ < 1000) {
        player->update(1.0f / 25);
        player->render();
    }
    // B.ogv's 50 frames, then C.ogv's 100, each shown to its last frame.
    EXPECT_EQ(steps, 151);
    ASSERT_EQ(scene->branchManager->segments.size(), 2u);
    EXPECT_EQ(scene->branchManager->segments[0], (PlaySegmentRecord{"B.ogv", 49, 0}));
    EXPECT_EQ(scene->branchManager->segments[1], (PlaySegmentRecord{"C.ogv", 99, 0}));
    EXPECT_EQ(joined(run->events), "end complete");
}

// Live play keeps the picture with the clip's clock: a game frame slower
// than the clip's shows the newest due frame and drops (and counts) the
// ones it overtook, and the clip ends when its clock reaches its length,
// not once every frame has had a game frame of its own. B.ogv is 2.00 s
// at 25 frames a second.
TEST_F(VideoManagerTest, SlowGameFramesDropLateFramesAndEndOnTime)
{
    struct Case {
        float step;  // seconds a game frame
        int updates;  // until the scene ends; the first shows frame 0
        int shown, dropped, lastShown;
    };
    const Case cases[] = {
        {0.02f, 100, 50, 0, 49},  // faster than the clip: every frame, twice (the last once)
        {0.04f, 51, 50, 0, 49},   // the clip's own rate
        {0.10f, 21, 20, 28, 47},  // frames 0, 2, 5, 7, 10, ... 47
        {0.25f, 9, 8, 36, 43},    // frames 0, 6, 12, 18, 25, 31, 37, 43
    };
    folder.write("Scenes/Range/Scene.xml",
                 "<Scene>\n<FirstBranch>A</FirstBranch>\n" + branchText("A", "B.ogv", {}) + "</Scene>\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        ASSERT_TRUE(scene->load("Range"));
        const LivePlayCount count = playSceneLive(c.step);
        EXPECT_EQ(count.updates, c.updates);
        EXPECT_EQ(count.shown, c.shown);
        EXPECT_EQ(count.dropped, c.dropped);
        EXPECT_EQ(count.lastShown, c.lastShown);
        ASSERT_EQ(scene->branchManager->segments.size(), 1u);
        EXPECT_EQ(scene->branchManager->segments[0], (PlaySegmentRecord{"B.ogv", c.lastShown, 0}));
    }
}

// A clip that ends by its clock before its last frames were shown, in a
// scene that then holds its picture (a target that names no branch, or the
// last picture kept under the end panel): the picture stands at the frame
// recorded as the stretch's end, where a shot on it is replayed, and does
// not go on to the frames the clock had already passed.
TEST_F(VideoManagerTest, AHeldEndStandsAtTheRecordedFrame)
{
    struct Case {
        const char* how;
        const char* target;
        bool keepLastPicture;
    };
    for (const Case& c : {Case{"target names no branch", "Nowhere", false},
                          Case{"last picture kept at the end", "", true}}) {
        SCOPED_TRACE(c.how);
        pauseOnLastFrame = c.keepLastPicture;
        folder.write("Scenes/Range/Scene.xml", "<Scene>\n<FirstBranch>A</FirstBranch>\n" +
                                                   branchText("A", "B.ogv", {{"DefaultAction", "", c.target, false}}) +
                                                   "</Scene>\n");
        ASSERT_TRUE(scene->load("Range"));
        ASSERT_TRUE(scene->start());
        // 0.1 s game frames on a 25 fps clip: the clock reaches the end
        // with frame 47 on screen
        int updates = 0;
        while (scene->branchManager->segments.empty() && updates++ < 1000) {
            player->update(0.1f);
            player->render();
        }
        ASSERT_EQ(scene->branchManager->segments.size(), 1u);
        EXPECT_EQ(scene->branchManager->segments[0], (PlaySegmentRecord{"B.ogv", 47, 0}));
        for (int i = 0; i < 5; ++i) {
            player->update(0.1f);
            player->render();
            EXPECT_EQ(player->getCurrentFrame(), 47) << "after the end, frame " << i;
        }
        EXPECT_EQ(scene->branchManager->segments.size(), 1u);
    }
    pauseOnLastFrame = false;
}

// A shot or key that switches between two game frames starts the new
// clip's clock with its first frame on screen: that frame is shown, not
// dropped for the time the old clip had on screen.
TEST_F(VideoManagerTest, AClipSwitchedToBetweenFramesShowsItsFirstFrame)
{
    const int a = player->loadVideo("A.ogv", -1);
    const int b = player->loadVideo("B.ogv", -1);
    player->playClip(0, player->findClip(a));
    for (int i = 0; i < 5; ++i) {
        player->update(0.1f);
        player->render();
    }
    EXPECT_EQ(player->getCurrentFrame(), 10);
    player->playClip(0, player->findClip(b));
    player->update(0.1f);
    player->render();
    EXPECT_EQ(player->getCurrentFrame(), 0);
    player->update(0.1f);
    player->render();
    EXPECT_EQ(player->getCurrentFrame(), 2);
    EXPECT_EQ(player->getCurrentVideo()->clip->kitClip()->getNumDroppedFrames(), 1);
}

// The replay shows every frame, one a step, however long a game frame is
// (the review paces it one frame time at a time; here it is not paced).
TEST_F(VideoManagerTest, TheReplayShowsEveryFrameAtAnyStep)
{
    for (const float step : {0.04f, 0.1f, 0.5f}) {
        SCOPED_TRACE(step);
        record({{"B.ogv", 49, 0}, {"A.ogv", 20, 0}});
        EXPECT_EQ(runReplay(step), "clear markers; B0; resume; clear markers; B1-49; A0-20; paused; clear markers; B0");
    }
}

TEST_F(VideoManagerTest, ReplaysEachStretchAsPlayedAndPausesOnTheShotFrame)
{
    struct Case {
        const char* what;
        std::vector<PlaySegmentRecord> segments;
        std::vector<ShotRecord> shots;
        const char* shown;
    };
    const Case cases[] = {
        {"a hit at 100 that did not switch, then B: every frame of A once, then B",
         {{"A.ogv", 100, 0}, {"A.ogv", 149, 101}, {"B.ogv", 49, 0}},
         {shot("A.ogv", 100, 0, 10, 20)},
         "clear markers; A0; resume; clear markers; A1-100; marker hit 10,20 0.0s; paused; resume; "
         "clear markers; A101-149; B0-49; paused; clear markers; A0"},
        {"A, B, A plays A twice",
         {{"A.ogv", 149, 0}, {"B.ogv", 49, 0}, {"A.ogv", 149, 0}}, {},
         "clear markers; A0; resume; clear markers; A1-149; B0-49; A0-149; paused; clear markers; A0"},
        {"a stretch cut short plays only to its end",
         {{"A.ogv", 40, 0}, {"B.ogv", 49, 0}}, {},
         "clear markers; A0; resume; clear markers; A1-40; B0-49; paused; clear markers; A0"},
        {"a shot on the video's last frame, a miss and a key press",
         {{"A.ogv", 149, 0}, {"B.ogv", 49, 0}},
         {shot("A.ogv", 149, 0, 5, 6), shot("B.ogv", 10, 1, 7, 8, false), keyPress("B.ogv", 30, 1, 97)},
         "clear markers; A0; resume; clear markers; A1-149; marker hit 5,6 0.0s; paused; resume; clear markers; "
         "B0-10; marker miss 7,8 0.0s; paused; resume; clear markers; B11-30; paused; resume; clear markers; "
         "B31-49; paused; clear markers; A0"},
        {"a shot pauses only the stretch it was fired in",
         {{"A.ogv", 149, 0}, {"B.ogv", 49, 0}, {"A.ogv", 149, 0}},
         {shot("A.ogv", 20, 2, 1, 2)},
         "clear markers; A0; resume; clear markers; A1-149; B0-49; A0-20; marker hit 1,2 0.0s; paused; resume; "
         "clear markers; A21-149; paused; clear markers; A0"},
        {"hits on two frames in a row: the second frame is a stretch of its own",
         {{"A.ogv", 100, 0}, {"A.ogv", 101, 101}, {"A.ogv", 149, 102}},
         {shot("A.ogv", 100, 0, 10, 20), shot("A.ogv", 101, 1, 11, 21)},
         "clear markers; A0; resume; clear markers; A1-100; marker hit 10,20 0.0s; paused; resume; clear markers; "
         "A101; marker hit 11,21 0.0s; paused; resume; clear markers; A102-149; paused; clear markers; A0"},
        {"shots on the first frame and on a stretch recorded empty",
         {{"A.ogv", 30, 0}, {"A.ogv", 30, 31}, {"B.ogv", 49, 0}},
         {shot("A.ogv", 0, 0, 3, 3), shot("A.ogv", 30, 0, 4, 4)},
         "clear markers; A0; marker hit 3,3 0.0s; paused; resume; clear markers; A1-30; marker hit 4,4 0.0s; "
         "paused; resume; clear markers; B0-49; paused; clear markers; A0; marker hit 3,3 0.0s; paused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        record(c.segments, c.shots);
        EXPECT_EQ(runReplay(), c.shown);
        EXPECT_FALSE(player->isReplayRunning());
        EXPECT_TRUE(player->isReplayPaused());
        EXPECT_EQ(player->getReplayPosition(), 0);
        // The position never goes back while the replay runs on.
        EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end() - 1)) << ::testing::PrintToString(positions);
    }
}

// Played live: two hits on frames in a row that do not switch branch. The
// replay stops on each, the second frame being a stretch of one frame.
TEST_F(VideoManagerTest, HitsOnTwoFramesInARowEachPauseTheReplay)
{
    folder.write(zoneBinaryPath(zoneBasePath("Scenes/Range/A.ogv")),
                 ZoneFile().square("Door", 100, 100, 200, 200, 150).bytes);
    folder.write("Scenes/Range/Scene.xml",
                 "<Scene>\n<FirstBranch>A</FirstBranch>\n" + branchText("A", "A.ogv", {}) + "</Scene>\n");
    ASSERT_TRUE(scene->load("Range"));
    ASSERT_TRUE(scene->start());
    player->render();
    const auto step = [&] {
        player->update(1.0f / 25);
        player->render();
    };
    for (int i = 0; i < 60; ++i)
        step();
    scene->branchManager->shoot(150, 150);
    step();
    scene->branchManager->shoot(160, 160);
    while (!scene->branchManager->ended)
        step();
    const auto& shots = scene->branchManager->shots;
    ASSERT_EQ(shots.size(), 2u);
    ASSERT_TRUE(shots[0].hit && shots[1].hit);
    const int f = shots[0].shownFrame;
    ASSERT_EQ(shots[1].shownFrame, f + 1);

    const std::string next = std::to_string(f + 1);
    EXPECT_EQ(runReplay(), "clear markers; A0; resume; clear markers; A1-" + std::to_string(f) +
                               "; marker hit 150,150 0.0s; paused; resume; clear markers; A" + next +
                               "; marker hit 160,160 0.0s; paused; resume; clear markers; A" + std::to_string(f + 2) +
                               "-149; paused; clear markers; A0");
}

TEST_F(VideoManagerTest, TheReplayIsSilentAndLivePlayIsNot)
{
    record({{"A.ogv", 10, 0}});
    kit->calls.clear();
    player->startReplay();
    EXPECT_EQ(kit->calls[0], "sound on");  // the reset before it
    EXPECT_EQ(kit->calls[1], "sound off");
    EXPECT_EQ(kit->calls[2], "open Scenes/Range/A.ogv");
    kit->calls.clear();
    player->reset();
    EXPECT_EQ(joined(kit->calls), "sound on");
}

TEST_F(VideoManagerTest, PositionAndSeekCountTheReplayedFrames)
{
    EXPECT_EQ(player->getReplayPosition(), 0);  // before the replay
    player->seekReplay(50);
    EXPECT_EQ(player->getCurrentVideo(), nullptr);

    record({{"C.ogv", 99, 0}, {"D.ogv", 99, 0}});
    player->startReplay();
    player->render();
    EXPECT_EQ(player->getTotalFrames(), 200);
    EXPECT_EQ(player->getReplayPosition(), 0);

    struct Step {
        int seekTo;
        const char* video;
        int frame, position;
    };
    const Step steps[] = {
        {75, "D.ogv", 50, 75},   // frame 50 of the second entry
        {100, "D.ogv", 50, 75},  // the end: nothing happens
        {250, "D.ogv", 50, 75},
        {-5, "D.ogv", 50, 75},
        {10, "C.ogv", 20, 10},
        {49, "C.ogv", 98, 49},
        {50, "D.ogv", 0, 50},
        {99, "D.ogv", 98, 99},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.seekTo);
        player->seekReplay(s.seekTo);
        player->render();
        EXPECT_EQ(player->getCurrentVideo()->name, s.video);
        EXPECT_EQ(player->getCurrentFrame(), s.frame);
        EXPECT_EQ(player->getReplayPosition(), s.position);
    }
}

TEST_F(VideoManagerTest, AReplayOfNothingStaysAtZero)
{
    record({});
    EXPECT_TRUE(player->startReplay());
    player->update(0.04f);
    player->render();
    player->seekReplay(50);
    player->resumeReplay();
    player->update(0.04f);
    EXPECT_EQ(player->getReplayPosition(), 0);
    EXPECT_EQ(player->getReplayFrame(), 0);
}

TEST_F(VideoManagerTest, PausingTheReplayHoldsTheFrameOnScreen)
{
    record({{"A.ogv", 149, 0}});
    player->startReplay();
    player->render();
    player->resumeReplay();
    for (int i = 0; i < 10; ++i) {
        player->update(0.04f);
        player->render();
    }
    EXPECT_EQ(player->getCurrentFrame(), 10);
    player->pauseReplay();
    for (int i = 0; i < 10; ++i) {
        player->update(0.04f);
        player->render();
    }
    EXPECT_EQ(player->getCurrentFrame(), 10);
    player->resumeReplay();
    player->update(0.04f);
    player->render();
    EXPECT_EQ(player->getCurrentFrame(), 11);
}

TEST_F(VideoManagerTest, AReplayedShotDoesNotReachTheNextLiveRun)
{
    record({{"A.ogv", 149, 0}}, {shot("A.ogv", 5, 0, 1, 1)});
    player->startReplay();
    player->reset();
    folder.write("Scenes/Range/Scene.xml",
                 "<Scene>\n<FirstBranch>A</FirstBranch>\n" + branchText("A", "A.ogv", {}) + "</Scene>\n");
    ASSERT_TRUE(scene->load("Range"));
    ASSERT_TRUE(scene->start());
    run->events.clear();
    player->render();
    for (int i = 0; i < 10; ++i) {
        player->update(0.04f);
        player->render();
    }
    EXPECT_EQ(player->getCurrentFrame(), 10);
    EXPECT_TRUE(run->events.empty()) << joined(run->events);
}

// At shut-down the scene still holds the clip on screen after the player is
// gone; the clip is destroyed through a kit that still exists.
TEST_F(VideoManagerTest, AClipOutlivesThePlayer)
{
    const int a = player->loadVideo("A.ogv", -1);
    auto video = player->findClip(a);
    player->playClip(0, video);
    setVideoManager(nullptr);
    player.reset();
    std::weak_ptr<FakeKit> weakKit = kit;
    kit.reset();
    EXPECT_FALSE(weakKit.expired());
    EXPECT_EQ(weakKit.lock()->open.size(), 1u);
    video.reset();
    EXPECT_TRUE(weakKit.expired());
}

// Only the clip on screen keeps its kit clip (decoder, frames, sound): a
// scene of many branches would otherwise hold one of each. The clip a switch
// replaces falls silent at once and is let go once the new one shows its
// first frame: letting go can wait on a decoding thread, and the switch
// must not.
TEST_F(VideoManagerTest, OnlyTheClipOnScreenIsOpen)
{
    const int a = player->loadVideo("A.ogv", -1);
    const int b = player->loadVideo("B.ogv", -1);
    player->loadVideo("C.ogv", -1);
    EXPECT_TRUE(kit->open.empty());
    player->playClip(0, player->findClip(a));
    ASSERT_EQ(kit->open.size(), 1u);
    EXPECT_EQ((*kit->open.begin())->name, "A.ogv");
    kit->calls.clear();
    player->playClip(5, player->findClip(b));
    EXPECT_EQ(joined(kit->calls), "pause A.ogv; open Scenes/Range/B.ogv; play B.ogv; seek B.ogv 5");
    player->update(0);
    EXPECT_EQ(kit->open.size(), 2u) << "let go before the new clip showed a frame";
    player->render();
    player->update(0);
    ASSERT_EQ(kit->open.size(), 1u);
    EXPECT_EQ((*kit->open.begin())->name, "B.ogv");
    EXPECT_EQ(player->getCurrentFrame(), 5);
    EXPECT_EQ(player->getCurrentFrameRate(), 25.0f);
    // Playing it again from the start keeps it open.
    player->playClip(0, player->findClip(b));
    EXPECT_EQ(kit->open.size(), 1u);
    player->reset();
    EXPECT_TRUE(kit->open.empty());
}

// The videos the current branch may switch to stay open besides it, paused
// on their first frame; playing one from its start keeps what it decoded
// (no seek), and a video no longer named lets its decoder go.
TEST_F(VideoManagerTest, PreparedClipsWaitOpenAndStartWithoutASeek)
{
    const int a = player->loadVideo("A.ogv", -1);
    const int b = player->loadVideo("B.ogv", -1);
    const int c = player->loadVideo("C.ogv", -1);
    player->playClip(0, player->findClip(a));
    player->prepareClips({b, c, a});
    const auto openNames = [&] {
        std::set<std::string> open;
        for (const auto* clip : kit->open)
            open.insert(clip->name);
        return open;
    };
    // nothing opens before the clip on screen shows its first frame, then
    // one clip a frame
    player->update(0);
    EXPECT_EQ(openNames(), (std::set<std::string>{"A.ogv"}));
    player->render();
    player->update(0);
    EXPECT_EQ(openNames(), (std::set<std::string>{"A.ogv", "B.ogv"}));
    player->update(0);
    EXPECT_EQ(openNames(), (std::set<std::string>{"A.ogv", "B.ogv", "C.ogv"}));

    kit->calls.clear();
    player->playClip(0, player->findClip(b));
    EXPECT_EQ(joined(kit->calls), "pause A.ogv; play B.ogv") << "a prepared clip is seeked and decoded anew";
    player->render();
    EXPECT_EQ(player->getCurrentFrame(), 0);
    player->prepareClips({});
    player->update(0);
    ASSERT_EQ(kit->open.size(), 1u) << "clips no branch may switch to stay open";
    EXPECT_EQ((*kit->open.begin())->name, "B.ogv");

    // Not prepared: opened at the switch, it stands at its start all the
    // same; from another frame it is sought.
    kit->calls.clear();
    player->playClip(0, player->findClip(c));
    EXPECT_EQ(joined(kit->calls), "pause B.ogv; open Scenes/Range/C.ogv; play C.ogv");
    player->render();
    player->update(0);
    player->playClip(0, player->findClip(b));
    player->render();
    player->update(0);
    kit->calls.clear();
    player->playClip(7, player->findClip(c));
    EXPECT_EQ(joined(kit->calls), "pause B.ogv; open Scenes/Range/C.ogv; play C.ogv; seek C.ogv 7");
}

// A target that has played (the branch before, switched back to) is still
// open when the next branch names it: it goes back to its start, paused, at
// once and without opening its file again, and plays from there without a
// seek.
TEST_F(VideoManagerTest, ATargetThatPlayedIsPreparedAgainWithoutOpening)
{
    const int a = player->loadVideo("A.ogv", -1);
    const int b = player->loadVideo("B.ogv", -1);
    player->playClip(0, player->findClip(a));
    player->prepareClips({b});
    player->render();
    player->update(0.04f);  // opens B
    player->playClip(0, player->findClip(b));
    for (int i = 0; i < 10; ++i) {
        player->update(0.04f);
        player->render();
    }
    kit->calls.clear();
    player->playClip(0, player->findClip(a));  // A names B again
    player->prepareClips({b});
    // (A itself was let go while B played: no branch of B named it)
    EXPECT_EQ(joined(kit->calls), "pause B.ogv; open Scenes/Range/A.ogv; play A.ogv; pause B.ogv; seek B.ogv 0");
    kit->calls.clear();
    player->update(0.04f);
    player->render();
    player->update(0.04f);
    EXPECT_EQ(joined(kit->calls), "");
    EXPECT_EQ(kit->open.size(), 2u);
    kit->calls.clear();
    player->playClip(0, player->findClip(b));
    EXPECT_EQ(joined(kit->calls), "pause A.ogv; play B.ogv");
    player->update(0.04f);
    player->render();
    EXPECT_EQ(player->getCurrentFrame(), 0);
}

// The replay lets the clip of each stretch go once the next stretch shows
// its first frame.
TEST_F(VideoManagerTest, TheReplayKeepsNoMoreThanTheClipItLeft)
{
    record({{"A.ogv", 10, 0}, {"B.ogv", 10, 0}, {"C.ogv", 10, 0}});
    player->startReplay();
    player->render();
    player->resumeReplay();
    size_t most = 0;
    for (int i = 0; i < 100 && player->isReplayRunning(); ++i) {
        player->update(0.04f);
        most = std::max(most, kit->open.size());
        player->render();
    }
    EXPECT_EQ(most, 2u);
    player->update(0);
    EXPECT_EQ(kit->open.size(), 1u);
}

TEST_F(VideoManagerTest, NoKitGivesNoPlayer)
{
    startFreshLog();
    EXPECT_EQ(VideoManager::create(nullptr, nullptr, 64, 36), nullptr);
    EXPECT_NE(finishLog().find("Unable to create video manager"), std::string::npos);
}

// A clip smaller than the shared texture, drawn magnified after a larger,
// bright one filled the texture: its edges show its own colour, with no
// seam of the other clip's texels beside it or across the texture.
class SmallClipEdges : public VideoPlayerTest {
protected:
    SmallClipEdges() : VideoPlayerTest(700, 396) {}
};

TEST_F(SmallClipEdges, ShowNoSeamOfAnotherClip)
{
    auto kit = std::make_shared<FakeKit>();
    kit->specs["Bright.ogv"] = {1280, 720, 10, 25, 0xF0};
    kit->specs["Dark.ogv"] = {350, 198, 10, 25, 0x20};
    makePlayer(kit);
    player->setSceneName("Range");
    player->playClip(0, player->findClip(player->loadVideo("Bright.ogv", -1)));
    player->render();
    player->playClip(0, player->findClip(player->loadVideo("Dark.ogv", -1)));
    player->render();
    ASSERT_EQ(player->getCurrentVideo()->name, "Dark.ogv");
    const gameplay::Rectangle d = player->getDestination();
    ASSERT_FLOAT_EQ(d.width, 700);  // twice the clip's size: each texel two pixels

    const std::vector<unsigned char> rgba = gl.readPixels();
    int worst = 0;
    std::string where;
    const auto check = [&](int x, int y) {
        const int value = GlContext::pixelAt(rgba, gl.width(), gl.height(), x, y)[0];
        if (std::abs(value - 0x20) > worst) {
            worst = std::abs(value - 0x20);
            where = std::to_string(x) + "," + std::to_string(y);
        }
    };
    for (int x = 0; x < 700; ++x) {
        check(x, 0);
        check(x, 395);
    }
    for (int y = 0; y < 396; ++y) {
        check(0, y);
        check(699, y);
    }
    EXPECT_LE(worst, 2) << "at " << where;
}
