// Loading a scene in the trainer: the video player is reset and pointed at
// the scene's folder, every branch's video is loaded while the file is read,
// and names that would leave the scene folder are refused.
#include <gtest/gtest.h>

#include "PlaybackTestSupport.h"

namespace {

// Joins the player's recorded calls with ", " between them and none before the first, so a whole
// call sequence can be compared as one string; an empty list gives "".
std::string joinCalls(const std::vector<std::string>& calls)
{
    std::string out;
    for (const auto& call : calls)
        out += (out.empty() ? "" : ", ") + call;
    return out;
}

// Plain substring search, so an expected message also matches when it sits inside a longer log
// line.
bool logHas(const std::string& log, const std::string& text) { return log.find(text) != std::string::npos; }

// How often "<file>:<line> <message>" stands in the log.
int countChecks(const std::string& log, const std::string& file, const std::string& message)
{
    int count = 0;
    // Each occurrence of the message with its leading space is examined; the search resumes one
    // character past the previous hit, so no occurrence is skipped.
    for (size_t at = log.find(" " + message); at != std::string::npos; at = log.find(" " + message, at + 1)) {
        size_t p = at;
        // Steps back over the digits just before the space to find where the line number starts.
        while (p > 0 && log[p - 1] >= '0' && log[p - 1] <= '9')
            --p;
        // Counts only when at least one digit was found, a ':' precedes the digits and the file
        // name ends right at that colon; p > file.size() keeps the start index from going below
        // zero. For "SceneManager.cpp:42 Branch Manager is invalid" the space is at 19, p stops at
        // 17, log[16] is ':' and the 16 characters before it match. A longer file name ending in
        // the same text would count too.
        if (p < at && p > file.size() && log[p - 1] == ':' && log.compare(p - 1 - file.size(), file.size(), file) == 0)
            ++count;
    }
    return count;
}

}  // namespace

using SceneLoadTest = PlaybackTest;

TEST_F(SceneLoadTest, LoadsEveryBranchVideoIntoTheSceneFolder)
{
    // The file's Name differs from the folder: the videos still come from the folder.
    writeScene("Folder", "\t<Name>Shown Name</Name>\n\t<FirstBranch>Second</FirstBranch>\n"
                         "\t<Colour>red</Colour>\n" +
                             branchText("First", "A.ogv", {{"DefaultAction", "", "Second", false}}) +
                             branchText("Second", "B.ogv", {}) + branchText("Third", "A.ogv", {}));
    // Only B.ogv has a zone file, so only the clip of the second branch should receive zones.
    writeZones("Folder", "B.ogv", ZoneFile().square("Door", 0, 0, 10, 10, 3));
    // Pushed before the scene exists, so the expected sequence shows that load appends to the
    // player's calls and does not clear them.
    player->calls.push_back("earlier call");
    auto scene = makeScene();

    ASSERT_TRUE(scene->load("Folder"));
    // Reset and the scene folder come before any video, and a load call appears for every branch,
    // including the third branch that repeats A.ogv.
    EXPECT_EQ(joinCalls(player->calls),
              "earlier call, reset, scene Folder, load A.ogv, load B.ogv, load A.ogv");
    // The scene's name comes from the Name element, while the player is pointed at the folder
    // argument.
    EXPECT_EQ(scene->name, "Shown Name");
    EXPECT_EQ(player->sceneName, "Folder");
    EXPECT_EQ(scene->firstBranch, "Second");
    const auto& branches = scene->branchManager->branches;
    ASSERT_EQ(branches.size(), 3u);
    EXPECT_EQ(branches[0]->videoIndex, player->keys.at("A.ogv"));
    EXPECT_EQ(branches[1]->videoIndex, player->keys.at("B.ogv"));
    EXPECT_EQ(branches[2]->videoIndex, branches[0]->videoIndex);  // one clip per file name
    ASSERT_EQ(branches[0]->actions.size(), 1u);
    EXPECT_EQ(branches[0]->actions[0]->branchID, "Second");
    EXPECT_EQ(player->zones.count(branches[1]->videoIndex), 1u);  // the zones beside B.ogv
    EXPECT_EQ(player->endFrames.at(branches[0]->videoIndex), -1);

    // An unknown element is logged and skipped; the load still succeeded.
    EXPECT_TRUE(logHas(takeLog(), "Unknown node type: Colour"));
    ASSERT_TRUE(scene->start());
    // FirstBranch names Second, index 1, so start plays its clip from frame 0.
    EXPECT_EQ(player->calls.back(), "play B.ogv@0");
    EXPECT_EQ(scene->branchManager->currentIndex, 1);
    EXPECT_EQ(scene->branchManager->currentVideo, player->findClip(branches[1]->videoIndex));
}

TEST_F(SceneLoadTest, EachLoadStartsAFreshRun)
{
    writeScene("One", "\t<FirstBranch>A</FirstBranch>\n" + branchText("A", "A.ogv", {}));
    writeScene("Two", branchText("A", "A.ogv", {}));
    auto scene = makeScene();
    ASSERT_TRUE(scene->load("One"));
    ASSERT_TRUE(scene->start());
    // Gives the first run a recorded press, which a fresh run must not carry over.
    scene->branchManager->keyPress(32);
    // Holding this shared pointer keeps the first manager alive, so a new manager cannot reuse its
    // address and pass the comparison below by chance.
    const auto firstRun = scene->branchManager;

    // No "FirstBranch" in the second file: nothing of the first scene starts.
    ASSERT_TRUE(scene->load("Two"));
    EXPECT_NE(scene->branchManager, firstRun);
    EXPECT_TRUE(scene->branchManager->shots.empty());
    EXPECT_EQ(scene->firstBranch, "");
    // With no first branch, start fails and no branch becomes current.
    EXPECT_FALSE(scene->start());
    EXPECT_EQ(scene->branchManager->currentIndex, -1);
}

TEST_F(SceneLoadTest, UnsafeNamesAreRefused)
{
    struct Case {
        const char* what;
        const char* scene;
        const char* branches;
        const char* logged;
    };
    const Case cases[] = {
        {"scene name going up", "../Other", "", "Invalid scene name: ../Other"},
        {"scene name with a separator", "Scenes/Other", "", "Invalid scene name: Scenes/Other"},
        {"empty scene name", "", "", "Invalid scene name: "},
        {"absolute video path", "Safe", "<Branch><ID>A</ID><Filename>/tmp/A.ogv</Filename></Branch>",
         "Invalid video file name: /tmp/A.ogv"},
        {"video path going up", "Safe", "<Branch><ID>A</ID><Filename>../Other/A.ogv</Filename></Branch>",
         "Invalid video file name: ../Other/A.ogv"},
        {"video name that is ..", "Safe", "<Branch><ID>A</ID><Filename>..</Filename></Branch>",
         "Invalid video file name: .."},
        {"backslash in the video name", "Safe", "<Branch><ID>A</ID><Filename>..\\A.ogv</Filename></Branch>",
         "Invalid video file name: ..\\A.ogv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeScene("Safe", std::string("\t<FirstBranch>A</FirstBranch>\n") + c.branches);
        // Cleared each round so the checks below see only this load's calls.
        player->calls.clear();
        auto scene = makeScene();
        EXPECT_FALSE(scene->load(c.scene));
        const std::string log = takeLog();
        EXPECT_TRUE(logHas(log, c.logged)) << log;
        for (const auto& call : player->calls)
            EXPECT_EQ(call.rfind("load ", 0), std::string::npos) << call;  // nothing was opened
        // A refused scene name stops before the player is even reset; a refused video name is
        // reached while the branches are read, so the failing branch is reported as well.
        if (std::string(c.branches).empty())
            EXPECT_TRUE(player->calls.empty());  // a refused scene name changes nothing
        else
            EXPECT_TRUE(logHas(log, "Unable to load branch"));
    }
}

TEST_F(SceneLoadTest, AVideoThatFailsToLoadLeavesItsBranchWithoutVideo)
{
    writeScene("Broken", "\t<FirstBranch>A</FirstBranch>\n" +
                             branchText("A", "A.ogv", {{"ZoneAction", "Door", "Gone", true}}) +
                             branchText("Gone", "Missing.ogv", {}) + branchText("Lost", "Missing.ogv", {}));
    // The door square is on A.ogv, so a shot inside it on a shown frame takes the ZoneAction to
    // Gone.
    writeZones("Broken", "A.ogv", ZoneFile().square("Door", 0, 0, 10, 10, 5));
    // Both Gone and Lost name this file, so neither gets a video.
    player->unloadable = {"Missing.ogv"};
    auto scene = makeScene();
    ASSERT_TRUE(scene->load("Broken"));
    auto& branches = *scene->branchManager;
    EXPECT_EQ(branches.branches[1]->videoIndex, -1);

    // Switching to it holds the picture where it is: the clip pauses, and
    // shots and keys count against it as at a target that names no branch.
    ASSERT_TRUE(scene->start());
    player->showFrame(3);
    // (5, 5) lies in Door on frame 3; the switch to Gone, which has no clip, pauses the player
    // instead of playing.
    branches.shoot(5, 5);
    EXPECT_EQ(branches.currentIndex, 1);
    EXPECT_EQ(player->calls.back(), "pause");
    // A key on the videoless branch is still recorded, making the second shot.
    branches.keyPress(65);
    EXPECT_EQ(branches.shots.size(), 2u);
    // Escape ends the scene; the stretch was recorded once, at the switch.
    branches.endScene(true);
    EXPECT_TRUE(branches.ended);
    ASSERT_EQ(branches.segments.size(), 1u);
    // The segment holds A.ogv up to frame 3, where the switch happened; the time spent held on
    // Gone adds none.
    EXPECT_EQ(branches.segments[0], (PlaySegmentRecord{"A.ogv", 3}));

    // Starting on such a branch fails.
    scene->firstBranch = "Lost";
    // Lost has no video either, so start refuses it as the first branch.
    EXPECT_FALSE(scene->start());
}

TEST_F(SceneLoadTest, EndingASceneThatNeverStartedRecordsNoSegment)
{
    writeScene("Quiet", "\t<FirstBranch>Nope</FirstBranch>\n" + branchText("A", "A.ogv", {}));
    auto scene = makeScene();
    ASSERT_TRUE(scene->load("Quiet"));
    // FirstBranch names no branch, so nothing plays.
    EXPECT_FALSE(scene->start());
    scene->branchManager->endScene(true);
    EXPECT_TRUE(scene->branchManager->segments.empty());
    EXPECT_TRUE(scene->branchManager->ended);
    // Ending still reports completion to the run once, with an empty segment list.
    EXPECT_EQ(run->events, std::vector<std::string>{"end complete"});
}

TEST_F(SceneLoadTest, MissingOrDamagedSceneFilesFail)
{
    auto scene = makeScene();
    EXPECT_FALSE(scene->load("Absent"));
    EXPECT_TRUE(logHas(takeLog(), "Unable to load scene"));

    // Written straight into the scene folder; the XML declaration alone makes the load fail,
    // although the rest is a valid scene.
    folder.write("Scenes/Declared/Scene.xml", "<?xml version=\"1.0\"?>\n<Scene><Name>x</Name></Scene>\n");
    EXPECT_FALSE(scene->load("Declared"));
    EXPECT_TRUE(logHas(takeLog(), "Scene file has extraneous xml header"));
}

TEST_F(SceneLoadTest, WithoutBranchManagerStartAndVideoEndAreReported)
{
    auto scene = makeScene();
    scene->branchManager.reset();
    EXPECT_FALSE(scene->start());
    scene->onVideoEnd();
    const std::string log = takeLog();
    // Both start and onVideoEnd must report from SceneManager.cpp, one line each.
    EXPECT_EQ(countChecks(log, "SceneManager.cpp", "Branch Manager is invalid"), 2) << log;
}

TEST_F(SceneLoadTest, WithoutAVideoPlayerNothingPlays)
{
    // With no video player the load still succeeds, but every branch is left without video and
    // start fails.
    setVideoManager(nullptr);
    writeScene("Alone", "\t<FirstBranch>A</FirstBranch>\n" + branchText("A", "A.ogv", {}));
    auto scene = makeScene();
    ASSERT_TRUE(scene->load("Alone"));
    EXPECT_EQ(scene->branchManager->branches[0]->videoIndex, -1);
    EXPECT_FALSE(scene->start());
}

// A scene that cannot show its first picture says so at load, and says why;
// the run is then not started (the scene list names the scene instead).
TEST_F(SceneLoadTest, TellsWhyTheFirstPictureCannotShow)
{
    struct Case {
        const char* what;
        const char* head;  // before the branches
        const char* unloadable;
        SceneManager::StartProblem problem;
        const char* logged;  // "" for nothing about the start
    };
    const Case cases[] = {
        {"no first branch named", "", "", SceneManager::StartProblem::NoFirstBranch,
         "Scene Start names no first branch; it cannot start"},
        {"a first branch the scene lacks", "<FirstBranch>Z</FirstBranch>", "", SceneManager::StartProblem::NoFirstBranch,
         "Scene Start starts with branch Z, which it does not have; it cannot start"},
        {"the first branch's video did not load", "<FirstBranch>A</FirstBranch>", "A.ogv",
         SceneManager::StartProblem::NoFirstVideo, "Branch A has no playable video; the scene starts with it"},
        {"another branch's video did not load", "<FirstBranch>A</FirstBranch>", "B.ogv",
         SceneManager::StartProblem::CanStart, ""},
        {"everything plays", "<FirstBranch>B</FirstBranch>", "", SceneManager::StartProblem::CanStart, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty head leaves only a tab and newline before the branches.
        writeScene("Start", std::string("\t") + c.head + "\n" + branchText("A", "A.ogv", {}) + branchText("B", "B.ogv", {}));
        player->unloadable.clear();
        // Non-empty C string test; an empty entry marks no video as failing.
        if (*c.unloadable)
            player->unloadable.insert(c.unloadable);
        auto scene = makeScene();
        ASSERT_TRUE(scene->load("Start"));
        EXPECT_EQ(scene->startProblem(), c.problem);
        // Start succeeds exactly when startProblem reports CanStart.
        EXPECT_EQ(scene->start(), c.problem == SceneManager::StartProblem::CanStart);
        const std::string log = takeLog();
        if (*c.logged)
            EXPECT_TRUE(logHas(log, c.logged)) << log;
        else
            EXPECT_FALSE(logHas(log, "cannot start")) << log;
    }
}

// What keeps part of a scene from playing as made is logged, branch by
// branch, and marks the load, so the scene list can name the scene.
TEST_F(SceneLoadTest, ProblemsOfALoadedSceneAreLoggedAndMarked)
{
    struct Case {
        const char* what;
        std::vector<ActionText> actionsOfA;
        const char* unloadable;
        bool zonesOfBUnreadable;
        std::vector<const char*> logged;
    };
    const Case cases[] = {
        {"a scene that plays whole", {{"DefaultAction", "", "B", false}}, "", false, {}},
        {"a video that did not load", {{"DefaultAction", "", "B", false}}, "B.ogv", false,
         {"Branch B has no playable video; where it is chosen the picture holds on the frame shown, and Escape "
          "ends the scene"}},
        {"a zone file that could not be read", {{"DefaultAction", "", "B", false}}, "", true,
         {"Branch B: the zone file of its video could not be read; every shot on it misses"}},
        {"a target naming no branch", {{"KeypressAction", "K", "Nowhere", false}}, "", false,
         {"Branch A has an action whose target Nowhere names no branch"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // B and B2 share B.ogv, so a problem with that file belongs to both branches.
        writeScene("Made", "\t<FirstBranch>A</FirstBranch>\n" + branchText("A", "A.ogv", c.actionsOfA) +
                               branchText("B", "B.ogv", {}) + branchText("B2", "B.ogv", {}));
        player->unloadable.clear();
        if (*c.unloadable)
            player->unloadable.insert(c.unloadable);
        // Cleared every round, like the unloadable set, so one case's failures do not reach the
        // next.
        player->unreadableZones.clear();
        if (c.zonesOfBUnreadable)
            player->unreadableZones.insert("B.ogv");
        auto scene = makeScene();
        ASSERT_TRUE(scene->load("Made"));
        // The load is marked exactly when a problem line is expected.
        EXPECT_EQ(scene->loadedWithProblems(), !c.logged.empty());
        const std::string log = takeLog();
        for (const char* line : c.logged)
            EXPECT_TRUE(logHas(log, line)) << log;
        // a video two branches share is reported once
        EXPECT_EQ(log.find("Branch B2: the zone file"), std::string::npos) << log;
        // None of these problems touches A or its clip, so the scene can still start.
        EXPECT_EQ(scene->startProblem(), SceneManager::StartProblem::CanStart);
    }
    // the next load of the same scene manager counts afresh
    writeScene("Clean", "\t<FirstBranch>A</FirstBranch>\n" + branchText("A", "A.ogv", {}));
    // B.ogv stays unloadable for both loads below; Clean names only A.ogv, so its load has no
    // problem to mark.
    player->unloadable = {"B.ogv"};
    auto scene = makeScene();
    ASSERT_TRUE(scene->load("Made"));
    EXPECT_TRUE(scene->loadedWithProblems());
    ASSERT_TRUE(scene->load("Clean"));
    EXPECT_FALSE(scene->loadedWithProblems());
}

// Branches are found by ID through an index: the first branch of an ID is
// the one found, as in file order, also when a later branch repeats it.
TEST_F(SceneLoadTest, TheFirstBranchOfAnIdIsTheOneFound)
{
    writeScene("Twice", "\t<FirstBranch>A</FirstBranch>\n" +
                            branchText("A", "A.ogv", {{"KeypressAction", "K", "B", true}}) + branchText("B", "B.ogv", {}) +
                            branchText("B", "C.ogv", {}) + branchText("A", "D.ogv", {}));
    auto scene = makeScene();
    ASSERT_TRUE(scene->load("Twice"));
    const BranchManager& branches = *scene->branchManager;
    // The later A and B branches are never found, since the earlier ID wins.
    EXPECT_EQ(branches.findBranch("A"), 0);
    EXPECT_EQ(branches.findBranch("B"), 1);
    // Lookup is exact: a different case or an empty ID finds nothing.
    EXPECT_EQ(branches.findBranch("b"), -1);
    EXPECT_EQ(branches.findBranch(""), -1);
    ASSERT_TRUE(scene->start());
    scene->branchManager->keyPress('k');
    // The action names key K, yet the lowercase press triggers it, and the first B's clip plays,
    // not C.ogv.
    EXPECT_EQ(player->calls.back(), "play B.ogv@0");
}
