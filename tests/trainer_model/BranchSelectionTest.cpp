// How a running scenario chooses its next branch: video ends, shots and key
// presses against the first branch's actions, with what the run records for
// the review and shows on screen. Each case loads a real scene file through
// the scene manager and drives it as the video player and the run would.
#include <algorithm>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "PlaybackTestSupport.h"

namespace {

std::string withoutExtension(const std::string& name) { return name.substr(0, name.find('.')); }

std::string join(const std::vector<std::string>& parts, const char* separator)
{
    std::string out;
    for (const auto& part : parts)
        out += (out.empty() ? "" : separator) + part;
    return out;
}

std::string playsOf(const FakeVideoPlayer& player)
{
    std::vector<std::string> plays;
    for (const auto& call : player.calls)
        if (call.rfind("play ", 0) == 0)
            plays.push_back(withoutExtension(call.substr(5)) + call.substr(call.find('@')));
    return join(plays, " ");
}

std::string segmentsOf(const BranchManager& branches)
{
    std::vector<std::string> out;
    for (const auto& s : branches.segments)
        out.push_back(withoutExtension(s.name) + "@" + (s.startFrame ? std::to_string(s.startFrame) + "-" : "") +
                      std::to_string(s.endFrame));
    return join(out, " ");
}

std::string shotsOf(const BranchManager& branches)
{
    std::vector<std::string> out;
    for (const auto& s : branches.shots) {
        std::string text = withoutExtension(s.name) + ":" + std::to_string(s.frame) + " ";
        if (s.key != -1)
            text += "key " + std::to_string(s.key) + (s.x == -1 && s.y == -1 && !s.hit ? "" : " BAD");
        else
            text += std::to_string(s.x) + "," + std::to_string(s.y) + (s.hit ? " hit" : " miss");
        out.push_back(text);
    }
    return join(out, "; ");
}

struct SelectionCase {
    const char* what;
    std::vector<ActionText> actions;  // of the first branch, A
    bool pauseOnLastFrame;
    const char* steps;     // "frame N", "shoot X Y", "key CODE", "end" (video ended), "escape"
    const char* plays;     // videos started, in order, with their start frames
    const char* segments;  // video@last frame shown, or @first-last when not from 0
    const char* shots;
    const char* shown;     // markers and transitions
};

}  // namespace

class BranchSelectionTest : public PlaybackTest {
protected:
    // Branch A on A.ogv with the case's actions; B and C without actions.
    // A.ogv has zones Door and Window over 300 frames, and Short over 50.
    void loadScene(const std::vector<ActionText>& actions)
    {
        writeScene("Range", "\t<Name>Range</Name>\n\t<FirstBranch>A</FirstBranch>\n" +
                                branchText("A", "A.ogv", actions) + branchText("B", "B.ogv", {}) +
                                branchText("C", "C.ogv", {}));
        writeZones("Range", "A.ogv",
                   ZoneFile()
                       .square("Door", 100, 100, 200, 200, 300)
                       .square("Window", 300, 100, 400, 200, 300)
                       .square("Short", 500, 100, 600, 200, 50));
        scene = makeScene();
        ASSERT_TRUE(scene->load("Range")) << takeLog();
        ASSERT_TRUE(scene->start());
    }

    void runSteps(const std::string& steps)
    {
        std::istringstream in(steps);
        std::string step;
        while (std::getline(in, step, ';')) {
            std::istringstream words(step);
            std::string verb;
            int a = 0, b = 0;
            words >> verb >> a >> b;
            if (verb == "frame")
                player->showFrame(a);
            else if (verb == "shoot")
                scene->branchManager->shoot(a, b);
            else if (verb == "key")
                scene->branchManager->keyPress(a);
            else if (verb == "end")
                getSceneManager()->onVideoEnd();
            else if (verb == "escape")
                scene->branchManager->endScene(true);
            else
                FAIL() << "unknown step " << step;
        }
    }

    std::shared_ptr<SceneManager> scene;
};

TEST_F(BranchSelectionTest, ActionsChooseTheNextBranch)
{
    const ActionText toB{"ZoneAction", "Door", "B", false};
    const SelectionCase cases[] = {
        {"two default actions: the second one counts",
         {{"DefaultAction", "", "B", false}, {"DefaultAction", "", "C", false}},
         false, "frame 90; end", "A@0 C@0", "A@90", "", ""},
        {"a random action wins over the default",
         {{"DefaultAction", "", "C", false}, {"RandomAction", "", "B", false}},
         false, "frame 90; end", "A@0 B@0", "A@90", "", ""},
        {"neither: the end of the video ends the scene",
         {}, false, "frame 90; end; end", "A@0", "A@90", "", "end complete"},
        {"neither, pausing on the last frame: no panel",
         {}, true, "frame 90; end", "A@0", "A@90", "", "end paused"},
        {"an immediate zone action switches at once",
         {{"ZoneAction", "Door", "B", true}},
         false, "frame 10; shoot 150 150", "A@0 B@0", "A@10", "A:9 150,150 hit", "marker hit 150,150 1.0s"},
        {"an immediate hit cannot replace a queued target",
         {toB, {"ZoneAction", "Window", "C", true}},
         false, "frame 10; shoot 150 150; frame 20; shoot 350 150", "A@0 B@0", "A@10 A@11-20",
         "A:9 150,150 hit; A:19 350,150 hit", "marker hit 150,150 1.0s; marker hit 350,150 1.0s"},
        {"a second queued hit cannot replace the first",
         {toB, {"ZoneAction", "Window", "C", false}},
         false, "frame 10; shoot 150 150; frame 20; shoot 350 150; frame 300; end", "A@0 B@0",
         "A@10 A@11-20 A@21-300", "A:9 150,150 hit; A:19 350,150 hit",
         "marker hit 150,150 1.0s; marker hit 350,150 1.0s"},
        {"a queued target wins over the default at the end",
         {toB, {"DefaultAction", "", "C", false}},
         false, "frame 10; shoot 150 150; frame 300; end", "A@0 B@0", "A@10 A@11-300", "A:9 150,150 hit",
         "marker hit 150,150 1.0s"},
        {"a non-immediate hit adds a segment before the end's",
         {toB}, false, "frame 100; shoot 150 150; frame 300; end", "A@0 B@0", "A@100 A@101-300",
         "A:99 150,150 hit", "marker hit 150,150 1.0s"},
        {"a hit on a zone without an action still adds a segment",
         {}, false, "frame 100; shoot 350 150", "A@0", "A@100", "A:99 350,150 hit", "marker hit 350,150 1.0s"},
        {"key a matches the parameter A",
         {{"KeypressAction", "A", "B", true}}, false, "frame 5; key 97", "A@0 B@0", "A@5", "A:4 key 97", ""},
        {"key A matches the parameter A",
         {{"KeypressAction", "A", "B", true}}, false, "frame 5; key 65", "A@0 B@0", "A@5", "A:4 key 65", ""},
        {"the parameter a matches no key",
         {{"KeypressAction", "a", "B", true}}, false, "key 97; key 65", "A@0", "", "A:0 key 97; A:0 key 65", ""},
        {"a key code above 255 matches no character",
         {{"KeypressAction", "A", "B", true}}, false, "key 321; key 65601", "A@0", "",
         "A:0 key 321; A:0 key 65601", ""},
        {"a queued key target starts at the end",
         {{"KeypressAction", "C", "C", false}}, false, "frame 7; key 99; frame 30; end", "A@0 C@0", "A@30",
         "A:6 key 99", ""},
        {"frames are recorded one below the frame shown, 0 staying 0",
         {}, false, "frame 0; shoot 5 5; frame 1; shoot 5 5; frame 57; shoot 5 5", "A@0", "",
         "A:0 5,5 miss; A:0 5,5 miss; A:56 5,5 miss",
         "marker miss 5,5 1.0s; marker miss 5,5 1.0s; marker miss 5,5 1.0s"},
        {"a zone shorter than the video is never hit after its last shape",
         {{"ZoneAction", "Short", "B", true}},
         false, "frame 50; shoot 550 150; frame 49; shoot 550 150", "A@0 B@0", "A@49",
         "A:49 550,150 miss; A:48 550,150 hit", "marker miss 550,150 1.0s; marker hit 550,150 1.0s"},
        {"a target naming no branch holds the last frame, recorded once",
         {{"DefaultAction", "", "Nowhere", false}},
         false, "frame 90; end; end; end; escape", "A@0", "A@90", "", "end complete"},
        {"after the end, shots, keys and ends do nothing and nothing more is recorded",
         {toB}, false, "frame 90; end; shoot 150 150; key 97; end; escape", "A@0", "A@90", "",
         "end complete; end complete"},
        {"escape ends the scene with the panel",
         {{"DefaultAction", "", "B", false}}, false, "frame 40; escape; end", "A@0", "A@40", "", "end complete"},
    };
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(c.what);
        pauseOnLastFrame = c.pauseOnLastFrame;
        player->calls.clear();
        run->events.clear();
        loadScene(c.actions);
        runSteps(c.steps);
        EXPECT_EQ(playsOf(*player), c.plays);
        EXPECT_EQ(segmentsOf(*scene->branchManager), c.segments);
        EXPECT_EQ(shotsOf(*scene->branchManager), c.shots);
        EXPECT_EQ(join(run->events, "; "), c.shown);
    }
}

// A key action's parameter is the key's character upper-cased: the letters
// a to z, first and last included, match their capitals; the characters
// just outside that range match only themselves.
TEST_F(BranchSelectionTest, KeysMatchTheirCapitalLetterAndNothingElse)
{
    struct Case {
        int key;
        const char* parameter;
        bool matches;
    };
    const Case cases[] = {
        {'a', "A", true},  {'A', "A", true},  {'z', "Z", true},  {'Z', "Z", true},  {'m', "M", true},
        {'z', "z", false}, {'`', "@", false}, {'`', "`", true},  {'{', "[", false}, {'{', "{", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("key ") + char(c.key) + ", parameter " + c.parameter);
        player->calls.clear();
        loadScene({{"KeypressAction", c.parameter, "B", true}});
        runSteps("key " + std::to_string(c.key));
        EXPECT_EQ(playsOf(*player), c.matches ? "A@0 B@0" : "A@0");
    }
}

// What the replay needs to play each stretch as it was played and to pause
// in the right one: where each stretch starts, and for each shot the frame
// on screen and the stretch it was fired in.
TEST_F(BranchSelectionTest, RecordsSplitStretchesAndPlaceEachShotInItsStretch)
{
    const ActionText toB{"ZoneAction", "Door", "B", false};
    struct Case {
        const char* what;
        std::vector<ActionText> actions;
        const char* steps;
        const char* segments;  // video first-last
        const char* shots;     // shown frame #stretch index
    };
    const Case cases[] = {
        {"a hit that does not switch splits the stretch after the frame on screen",
         {toB}, "frame 40; shoot 5 5; frame 100; shoot 150 150; frame 180; shoot 5 5; frame 300; end",
         "A 0-100; A 101-300", "40 #0; 100 #0; 180 #1"},
        {"a second shot on the frame of the hit belongs to the stretch already recorded",
         {toB, {"ZoneAction", "Window", "C", false}}, "frame 100; shoot 150 150; shoot 350 150; shoot 5 5; frame 101; shoot 5 5",
         "A 0-100; A 101-100", "100 #0; 100 #0; 100 #0; 101 #2"},
        {"an immediate switch starts the next branch from 0",
         {{"ZoneAction", "Door", "B", true}}, "frame 60; shoot 150 150; frame 7; key 97; escape",
         "A 0-60; B 0-7", "60 #0; 7 #1"},
        {"a video held at its end keeps its shots in its record",
         {{"DefaultAction", "", "Nowhere", false}}, "frame 90; end; shoot 5 5; key 32; escape", "A 0-90",
         "90 #0; 90 #0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        loadScene(c.actions);
        runSteps(c.steps);
        std::vector<std::string> segments, shots;
        for (const auto& s : scene->branchManager->segments)
            segments.push_back(withoutExtension(s.name) + " " + std::to_string(s.startFrame) + "-" +
                               std::to_string(s.endFrame));
        for (const auto& s : scene->branchManager->shots)
            shots.push_back(std::to_string(s.shownFrame) + " #" + std::to_string(s.segment));
        EXPECT_EQ(join(segments, "; "), c.segments);
        EXPECT_EQ(join(shots, "; "), c.shots);
    }
}

// A branch whose video did not load (or a target naming no branch) is
// reported when the scene loads; reaching it pauses the picture where it is
// and holds as at an unknown target, instead of the old video playing on.
TEST_F(BranchSelectionTest, BranchWithoutAPlayableVideoHoldsThePicture)
{
    player->unloadable.insert("B.ogv");
    loadScene({{"ZoneAction", "Door", "B", true}, {"DefaultAction", "", "Nowhere", false}});
    const std::string log = takeLog();
    EXPECT_NE(log.find("Branch B has no playable video"), std::string::npos) << log;
    EXPECT_NE(log.find("Branch A has an action whose target Nowhere names no branch"), std::string::npos) << log;
    EXPECT_EQ(log.find("Branch C"), std::string::npos) << log;

    player->calls.clear();
    run->events.clear();
    runSteps("frame 30; shoot 150 150; shoot 5 5; escape");
    EXPECT_EQ(playsOf(*player), "");
    EXPECT_NE(std::find(player->calls.begin(), player->calls.end(), "pause"), player->calls.end())
        << join(player->calls, ", ");
    EXPECT_EQ(segmentsOf(*scene->branchManager), "A@30") << "the stretch is recorded once";
    EXPECT_EQ(shotsOf(*scene->branchManager), "A:29 150,150 hit; A:29 5,5 miss");
    EXPECT_EQ(join(run->events, "; "), "marker hit 150,150 1.0s; marker miss 5,5 1.0s; end complete");
}

// Reached at the end of a video, a branch without a playable video holds
// the last frame as well: the old clip's end, reported again each frame, is
// not that branch's, so the branch is not passed over to its own target.
TEST_F(BranchSelectionTest, BranchWithoutAPlayableVideoHoldsAtTheEndOfAVideoToo)
{
    player->unloadable.insert("B.ogv");
    writeScene("Range", "\t<FirstBranch>A</FirstBranch>\n" + branchText("A", "A.ogv", {{"DefaultAction", "", "B", false}}) +
                            branchText("B", "B.ogv", {{"DefaultAction", "", "C", false}}) + branchText("C", "C.ogv", {}));
    scene = makeScene();
    ASSERT_TRUE(scene->load("Range"));
    ASSERT_TRUE(scene->start());
    player->calls.clear();
    run->events.clear();
    runSteps("frame 90; end; end; end; escape");
    EXPECT_EQ(playsOf(*player), "");
    EXPECT_EQ(segmentsOf(*scene->branchManager), "A@90") << "the stretch is recorded once";
    EXPECT_EQ(join(run->events, "; "), "end complete");
}

// Each branch that starts has the player ready the videos its actions may
// switch to (each once, whatever the number of actions naming it), so a
// switch shows its first frame at once.
TEST_F(BranchSelectionTest, EachBranchPreparesTheVideosItMaySwitchTo)
{
    player->unloadable.insert("C.ogv");
    loadScene({{"ZoneAction", "Door", "B", true},
               {"KeypressAction", "K", "B", false},
               {"DefaultAction", "", "C", false},
               {"RandomAction", "", "A", false},
               {"DefaultAction", "", "Nowhere", false}});
    EXPECT_EQ(join(player->prepared, "; "), "B.ogv A.ogv");
    runSteps("frame 5; shoot 150 150");
    EXPECT_EQ(join(player->prepared, "; "), "B.ogv A.ogv; ") << "B has no actions: nothing to ready";
}

TEST_F(BranchSelectionTest, RandomActionsDrawEveryTargetAndNeverTheDefault)
{
    std::mt19937 bits(20261214);
    int draws = 0;
    setRandomSource([&] {
        ++draws;
        return std::uint32_t(bits());
    });
    std::map<std::string, int> chosen;
    for (int i = 0; i < 60; ++i) {
        player->calls.clear();
        loadScene({{"RandomAction", "", "A", false},
                   {"DefaultAction", "", "C", false},
                   {"RandomAction", "", "B", false}});
        runSteps("frame 9; end");
        ++chosen[playsOf(*player)];
    }
    EXPECT_GT(draws, 0);  // the injected source is the one drawn from
    EXPECT_EQ(chosen.size(), 2u);
    EXPECT_GT(chosen["A@0 A@0"], 0);
    EXPECT_GT(chosen["A@0 B@0"], 0);
}

TEST(RandomIntTest, StaysInItsRangeAndReachesBothEnds)
{
    std::set<int> seen;
    for (int i = 0; i < 400; ++i) {
        const int value = randomInt(-2, 2);
        ASSERT_GE(value, -2);
        ASSERT_LE(value, 2);
        seen.insert(value);
    }
    EXPECT_EQ(seen.size(), 5u);  // missing one in 400 draws: a chance below 1e-38
    EXPECT_EQ(randomInt(7, 7), 7);
    EXPECT_EQ(randomInt(7, 3), 7);
}
