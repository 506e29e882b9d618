// Loading a scene in the trainer: the video player is reset and pointed at
// the scene's folder, every branch's video is loaded while the file is read,
// and names that would leave the scene folder are refused.
#include <gtest/gtest.h>

#include "PlaybackTestSupport.h"

namespace {

std::string joinCalls(const std::vector<std::string>& calls)
{
    std::string out;
    for (const auto& call : calls)
        out += (out.empty() ? "" : ", ") + call;
    return out;
}

bool logHas(const std::string& log, const std::string& text) { return log.find(text) != std::string::npos; }

// How often "<file>:<line> <message>" stands in the log.
int countChecks(const std::string& log, const std::string& file, const std::string& message)
{
    int count = 0;
    for (size_t at = log.find(" " + message); at != std::string::npos; at = log.find(" " + message, at + 1)) {
        size_t p = at;
        while (p > 0 && log[p - 1] >= '0' && log[p - 1] <= '9')
            --p;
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
    writeZones("Folder", "B.ogv", ZoneFile().square("Door", 0, 0, 10, 10, 3));
    player->calls.push_back("earlier call");
    auto scene = makeScene();

    ASSERT_TRUE(scene->load("Folder"));
    EXPECT_EQ(joinCalls(player->calls),
              "earlier call, reset, scene Folder, load A.ogv, load B.ogv, load A.ogv");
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

    EXPECT_TRUE(logHas(takeLog(), "Unknown node type: Colour"));
    ASSERT_TRUE(scene->start());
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
    scene->branchManager->keyPress(32);
    const auto firstRun = scene->branchManager;

    // No "FirstBranch" in the second file: nothing of the first scene starts.
    ASSERT_TRUE(scene->load("Two"));
    EXPECT_NE(scene->branchManager, firstRun);
    EXPECT_TRUE(scene->branchManager->shots.empty());
    EXPECT_EQ(scene->firstBranch, "");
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
        player->calls.clear();
        auto scene = makeScene();
        EXPECT_FALSE(scene->load(c.scene));
        const std::string log = takeLog();
        EXPECT_TRUE(logHas(log, c.logged)) << log;
        for (const auto& call : player->calls)
            EXPECT_EQ(call.rfind("load ", 0), std::string::npos) << call;  // nothing was opened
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
    writeZones("Broken", "A.ogv", ZoneFile().square("Door", 0, 0, 10, 10, 5));
    player->unloadable = {"Missing.ogv"};
    auto scene = makeScene();
    ASSERT_TRUE(scene->load("Broken"));
    auto& branches = *scene->branchManager;
    EXPECT_EQ(branches.branches[1]->videoIndex, -1);

    // Switching to it holds the picture where it is: the clip pauses, and
    // shots and keys count against it as at a target that names no branch.
    ASSERT_TRUE(scene->start());
    player->showFrame(3);
    branches.shoot(5, 5);
    EXPECT_EQ(branches.currentIndex, 1);
    EXPECT_EQ(player->calls.back(), "pause");
    branches.keyPress(65);
    EXPECT_EQ(branches.shots.size(), 2u);
    // Escape ends the scene; the stretch was recorded once, at the switch.
    branches.endScene(true);
    EXPECT_TRUE(branches.ended);
    ASSERT_EQ(branches.segments.size(), 1u);
    EXPECT_EQ(branches.segments[0], (PlaySegmentRecord{"A.ogv", 3}));

    // Starting on such a branch fails.
    scene->firstBranch = "Lost";
    EXPECT_FALSE(scene->start());
}

TEST_F(SceneLoadTest, EndingASceneThatNeverStartedRecordsNoSegment)
{
    writeScene("Quiet", "\t<FirstBranch>Nope</FirstBranch>\n" + branchText("A", "A.ogv", {}));
    auto scene = makeScene();
    ASSERT_TRUE(scene->load("Quiet"));
    EXPECT_FALSE(scene->start());
    scene->branchManager->endScene(true);
    EXPECT_TRUE(scene->branchManager->segments.empty());
    EXPECT_TRUE(scene->branchManager->ended);
    EXPECT_EQ(run->events, std::vector<std::string>{"end complete"});
}

TEST_F(SceneLoadTest, MissingOrDamagedSceneFilesFail)
{
    auto scene = makeScene();
    EXPECT_FALSE(scene->load("Absent"));
    EXPECT_TRUE(logHas(takeLog(), "Unable to load scene"));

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
    EXPECT_EQ(countChecks(log, "SceneManager.cpp", "Branch Manager is invalid"), 2) << log;
}

TEST_F(SceneLoadTest, WithoutAVideoPlayerNothingPlays)
{
    setVideoManager(nullptr);
    writeScene("Alone", "\t<FirstBranch>A</FirstBranch>\n" + branchText("A", "A.ogv", {}));
    auto scene = makeScene();
    ASSERT_TRUE(scene->load("Alone"));
    EXPECT_EQ(scene->branchManager->branches[0]->videoIndex, -1);
    EXPECT_FALSE(scene->start());
}
