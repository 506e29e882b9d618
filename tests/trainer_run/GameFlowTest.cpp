// A run from its start panel through play and the end panel to the review:
// what Space, Escape and other keys do in each state, what is drawn, how the
// replay is paced and how the review's slider and icons follow it.
#include "GameTestSupport.h"
#include "Translations.h"

using namespace gametest;

namespace {

bool contains(const std::vector<std::string>& calls, const std::string& call)
{
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

bool samePicture(const Picture& a, const Picture& b) { return a.rgba == b.rgba; }

// The video's plain colour, 0x283040, at a point of the screen.
bool isVideo(const Picture& picture, int x, int y)
{
    const unsigned char* p = picture.at(x, y);
    return std::abs(p[0] - 0x28) < 4 && std::abs(p[1] - 0x30) < 4 && std::abs(p[2] - 0x40) < 4;
}

TEST_F(GameTest, CountdownStartPanelCountsFiveSecondsAndIgnoresSpace)
{
    startRun();
    EXPECT_TRUE(transitionShown());
    EXPECT_EQ(labelText("TitleValue"), translate("SceneLoading"));
    EXPECT_EQ(labelText("MessageValue"), translate("GetReady"));
    EXPECT_FALSE(contains(player->takeCalls(), "play A.ogv@0")) << "the scene waits for the countdown";

    struct Step {
        float ms;
        const char* time;  // the time line after the step
    };
    for (const Step s : {Step{800, "5"}, Step{2000, "3"}, Step{1900, "1"}}) {
        run->update(s.ms);
        EXPECT_EQ(labelText("TimeValue"), s.time) << "after " << s.ms << " ms";
        EXPECT_NEAR(run->getCountdown(), s.time == std::string("5") ? 4.2f : s.time == std::string("3") ? 2.2f : 0.3f,
                    1e-4f);
    }

    run->keyEvent(32);
    EXPECT_TRUE(transitionShown());
    EXPECT_NEAR(run->getCountdown(), 0.3f, 1e-4f);
    EXPECT_TRUE(player->takeCalls().empty());
    EXPECT_TRUE(player->updates.empty()) << "nothing plays under the panel";

    run->update(301);
    EXPECT_FALSE(transitionShown());
    EXPECT_EQ(manager->getRoot(), nullptr);
    EXPECT_EQ(player->takeCalls(), std::vector<std::string>{"play A.ogv@0"});
    run->update(16);
    EXPECT_EQ(player->updates, std::vector<float>{0.016f});
}

// The scene starts at once under the panel, held on its first frame without
// sound until Space.
TEST_F(GameTest, SpaceToStartPanelHoldsTheFirstFrameUntilSpace)
{
    useSpaceToStart("StartMessage = Press the bar\nShowStartDialog = true\n");
    startRun();
    EXPECT_TRUE(transitionShown());
    EXPECT_EQ(labelText("TitleValue"), translate("SceneReady"));
    EXPECT_EQ(labelText("MessageValue"), " ");
    EXPECT_EQ(labelText("TimeValue"), "Press the bar");
    const std::vector<std::string> calls = player->takeCalls();
    ASSERT_GE(calls.size(), 2u);
    const std::vector<std::string> last(calls.end() - 2, calls.end());
    EXPECT_EQ(last, (std::vector<std::string>{"play A.ogv@0", "pause"})) << "started, then paused";

    frame(60000);
    EXPECT_TRUE(transitionShown()) << "no countdown";
    EXPECT_EQ(labelText("TimeValue"), "Press the bar");
    EXPECT_TRUE(player->updates.empty());
    EXPECT_EQ(player->renders, 1) << "the first frame is drawn under the panel";
    const Picture withPanel = screen();
    EXPECT_FALSE(isVideo(withPanel, 128, 72)) << "the panel covers the centre";

    run->keyEvent(32);
    EXPECT_FALSE(transitionShown());
    EXPECT_EQ(player->takeCalls(), std::vector<std::string>{"resume"});
    frame(16);
    EXPECT_EQ(player->updates, std::vector<float>{0.016f});
    EXPECT_TRUE(isVideo(screen(), 128, 72));
}

// The scene waits under the start panel: a click, a camera shot or a key
// is not recorded, makes no sound and switches nothing until Space.
TEST_F(GameTest, ShotsAndKeysActOnlyOncePlaying)
{
    writeScene("Range", "\t<FirstBranch>A</FirstBranch>\n" +
                            branchText("A", "A.ogv", {{"KeypressAction", "K", "B", true}}) + branchText("B", "B.ogv", {}));
    for (const bool spaceToStart : {true, false}) {
        SCOPED_TRACE(spaceToStart ? "waiting for Space" : "counting down");
        if (spaceToStart)
            useSpaceToStart("StartMessage = Go\nShowStartDialog = true\n");
        else
            setSpaceToStart(nullptr);
        startRun();
        player->takeCalls();
        run->mousePress(40, 40);
        run->keyEvent('k');
        frame(16);
        EXPECT_TRUE(transitionShown());
        EXPECT_TRUE(branches().shots.empty());
        EXPECT_FALSE(contains(player->takeCalls(), "play B.ogv@0")) << "a key switched the branch under the panel";
        EXPECT_NE(GameMainTestAccess::shotSound(*run)->getState(), gameplay::AudioSource::PLAYING);

        if (spaceToStart)
            run->keyEvent(32);
        else
            frame(5001);
        ASSERT_FALSE(transitionShown());
        run->mousePress(40, 40);
        EXPECT_EQ(branches().shots.size(), 1u);
        EXPECT_EQ(GameMainTestAccess::shotSound(*run)->getState(), gameplay::AudioSource::PLAYING);
        run->keyEvent('k');
        EXPECT_TRUE(contains(player->takeCalls(), "play B.ogv@0"));
        run->finalize();
        run.reset();
        setGameMain(nullptr);
    }
}

TEST_F(GameTest, WithoutShowStartDialogNothingIsDrawnOverTheFirstFrame)
{
    useSpaceToStart("StartMessage = Go\n");
    startRun();
    ASSERT_TRUE(transitionShown());
    frame(16);
    const Picture waiting = screen();
    EXPECT_TRUE(isVideo(waiting, 128, 72));

    run->keyEvent(32);
    EXPECT_FALSE(transitionShown()) << "Space still starts";
    EXPECT_TRUE(contains(player->takeCalls(), "resume"));
    frame(16);
    EXPECT_TRUE(samePicture(waiting, screen()));
}

// The end panel's time line is its own from the panel's first picture: the
// space-to-start prompt of the start panel is not in it, also when the
// scene ends inside an update and the picture follows with no update of
// the panel between.
class FullSize : public GameTest {
protected:
    FullSize() : GameTest(1280, 720) {}
};

TEST_F(FullSize, TheEndPanelsFirstPictureHasNoStartPrompt)
{
    constexpr unsigned kPrompt = 0xFFD24A;  // the time line's colour (GUI/Transition.xml)
    // The time line's band: 48-point text centred 330 below the top of the
    // 960 x 440 panel centred on the window.
    const auto promptPixels = [](const Picture& picture) {
        return pixelsNear(picture, 160, 470 - 40, 1120, 470 + 40, kPrompt);
    };
    useSpaceToStart("StartMessage = Press Space to Start\nShowStartDialog = true\n");
    startRun();
    frame(16);
    ASSERT_GT(promptPixels(screen()), 200) << "the start panel shows its prompt";
    run->keyEvent(32);
    frame(16);
    ASSERT_FALSE(transitionShown());

    playToEnd();  // as the last video's end arrives inside an update
    draw(16);
    ASSERT_TRUE(transitionShown());
    EXPECT_EQ(labelText("TitleValue"), translate("SceneComplete"));
    keepScreen("end-panel-first-picture");
    EXPECT_EQ(promptPixels(screen()), 0);
    EXPECT_EQ(labelText("TimeValue"), " ");
}

// "spacetostart" false in the program settings turns the file's wait off.
TEST_F(GameTest, ProgramSettingTurnsSpaceToStartOff)
{
    useSpaceToStart("StartMessage = Go\nShowStartDialog = true\n");
    folder.write("ProgramSettings.ini", "spacetostart=false\n");
    setGameSettings(GameSettings::create("ProgramSettings.ini"));
    startRun();
    EXPECT_EQ(labelText("TitleValue"), translate("SceneLoading"));
    EXPECT_FALSE(contains(player->takeCalls(), "play A.ogv@0"));
    run->update(1000);
    EXPECT_EQ(labelText("TimeValue"), "4");
}

// At the trainer's own size, where the review's dialog and form leave the
// middle of the picture free.
class Playing : public GameTest {
protected:
    Playing() : GameTest(1280, 720) {}

    void SetUp() override
    {
        startPlaying();
        player->takeCalls();
        player->updates.clear();
    }

    // The end panel's two seconds.
    void endPanel()
    {
        ASSERT_TRUE(transitionShown());
        EXPECT_EQ(labelText("TitleValue"), translate("SceneComplete"));
        EXPECT_EQ(labelText("MessageValue"), translate("LoadingAAR"));
        run->update(1000);
        EXPECT_EQ(labelText("TimeValue"), " ");
        run->update(999);
        EXPECT_TRUE(transitionShown());
        EXPECT_FALSE(reviewShown());
        run->update(2);
        EXPECT_FALSE(transitionShown());
    }
    void expectReviewStarted()
    {
        EXPECT_TRUE(reviewShown());
        EXPECT_TRUE(reviewFormEnabled());
        EXPECT_EQ(manager->getRoot(), run->getAARDialog()->getRoot());
        EXPECT_TRUE(contains(player->takeCalls(), "replay"));
        EXPECT_EQ(region("playButton"), "0,0,24,24");
        EXPECT_EQ(region("pauseButton"), "24,0,24,24");
    }
};

TEST_F(Playing, SpaceDoesNothingAndOtherKeysAreKeyActions)
{
    run->keyEvent(32);
    EXPECT_TRUE(player->takeCalls().empty());
    EXPECT_TRUE(branches().shots.empty());
    run->keyEvent('a');
    ASSERT_EQ(branches().shots.size(), 1u);
    EXPECT_EQ(branches().shots[0].key, 'a');
}

TEST_F(Playing, EscapeShowsTheEndPanelThenTheReview)
{
    run->keyEvent(27);
    EXPECT_EQ(player->takeCalls(), std::vector<std::string>{"stop"});
    EXPECT_TRUE(branches().ended);
    endPanel();
    expectReviewStarted();
    EXPECT_EQ(player->replays, 1);

    // Space toggles the replay
    run->keyEvent(32);
    EXPECT_EQ(player->takeCalls(), std::vector<std::string>{"resume replay"});
    EXPECT_EQ(region("playButton"), "24,0,24,24");
    EXPECT_EQ(region("pauseButton"), "0,0,24,24");
    run->keyEvent(32);
    EXPECT_EQ(player->takeCalls(), std::vector<std::string>{"pause replay"});
    EXPECT_EQ(region("playButton"), "0,0,24,24");

    // Escape in the review ends the scene once more: end panel, review anew
    run->keyEvent(27);
    EXPECT_EQ(player->takeCalls(), std::vector<std::string>{"stop"});
    endPanel();
    expectReviewStarted();
    EXPECT_EQ(player->replays, 2);
}

TEST_F(Playing, NaturalEndShowsTheEndPanel)
{
    playToEnd();
    endPanel();
    expectReviewStarted();
}

TEST_F(Playing, EscapeWithoutABranchManagerReopensTheSceneList)
{
    scene->branchManager.reset();
    run->keyEvent(27);
    EXPECT_EQ(player->takeCalls(), std::vector<std::string>{"stop"});
    EXPECT_EQ(host.sceneListRequests, 1);
    EXPECT_FALSE(transitionShown());
}

// With pauseOnLastFrame the last frame stays, with its markers, and no
// panel, until Space opens the review.
TEST_F(Playing, PauseOnLastFrameWaitsForSpace)
{
    pauseOnLastFrame = true;
    run->mousePress(40, 40);
    playToEnd();
    EXPECT_TRUE(branches().ended);
    for (int i = 0; i < 5; ++i)
        frame(3000);
    EXPECT_FALSE(reviewShown());
    EXPECT_EQ(player->replays, 0);
    const Picture last = screen();
    EXPECT_TRUE(isVideo(last, 640, 360)) << "no panel";
    EXPECT_FALSE(isVideo(last, 40, 40)) << "the marker outlives its second";
    EXPECT_TRUE(isVideo(last, 60, 40));

    run->keyEvent(32);
    EXPECT_FALSE(transitionShown());
    expectReviewStarted();
    EXPECT_EQ(player->replays, 1);

    // Space in the review opens it anew
    run->keyEvent(32);
    EXPECT_TRUE(contains(player->takeCalls(), "replay"));
    EXPECT_EQ(player->replays, 2);
}

class InReview : public Playing {
protected:
    void SetUp() override
    {
        Playing::SetUp();
        run->keyEvent(27);
        run->update(2001);
        ASSERT_TRUE(reviewShown());
        player->takeCalls();
        player->updates.clear();
    }
};

struct Pacing {
    const char* name;
    float frameRate;   // of the clip on screen; 0 without one
    float stepMs;      // game frame
    std::vector<float> updates;  // what the player is asked to advance by
    friend void PrintTo(const Pacing& p, std::ostream* out) { *out << p.name; }
};

class ReplayPacing : public InReview, public ::testing::WithParamInterface<Pacing> {};

// One frame at a time, never more than one per game frame; the first
// update after the review starts shows a frame at once.
TEST_P(ReplayPacing, OneFramePerFrameTime)
{
    player->frameRate = GetParam().frameRate;
    for (size_t i = 0; i < GetParam().updates.size(); ++i)
        run->update(GetParam().stepMs);
    ASSERT_EQ(player->updates.size(), GetParam().updates.size());
    for (size_t i = 0; i < player->updates.size(); ++i)
        EXPECT_FLOAT_EQ(player->updates[i], GetParam().updates[i]) << "update " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Rates, ReplayPacing,
    ::testing::Values(Pacing{"TwentyFiveFps", 25, 20, {0.04f, 0, 0.04f, 0, 0.04f, 0}},
                      Pacing{"NoClipCountsThirty", 0, 20, {1 / 30.f, 0, 1 / 30.f, 0}},
                      Pacing{"SlowGameStillOneFrame", 25, 100, {0.04f, 0.04f, 0.04f}},
                      Pacing{"FastGame", 25, 10, {0.04f, 0, 0, 0, 0.04f}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InReview, SliderFollowsTheReplayExceptWhileHeld)
{
    player->replayPosition = 40;
    frame(16);
    EXPECT_EQ(slider()->getValue(), 40);

    // pressing the slider's right end holds it at 100
    const gameplay::Rectangle bounds = slider()->getAbsoluteBounds();
    const int y = int(bounds.y + bounds.height / 2);
    ASSERT_TRUE(gameplay::Form::routeMouseEvent(0, int(bounds.right() - 2), y, 0));
    EXPECT_EQ(slider()->getValue(), 100);
    player->replayPosition = 45;
    // held for longer than several frame times: the replay does not move
    player->updates.clear();
    for (int i = 0; i < 10; ++i)
        frame(16);
    EXPECT_EQ(slider()->getValue(), 100) << "held";
    EXPECT_EQ(player->updates, std::vector<float>(10, 0.0f)) << "the replay holds while the slider is held";

    run->addShotMarker(0, gameplay::Vector2(640, 360), true);
    ASSERT_TRUE(gameplay::Form::routeMouseEvent(1, int(bounds.right() - 2), y, 0));
    EXPECT_EQ(player->takeCalls(), std::vector<std::string>{"seek 100"});
    draw(16);
    EXPECT_TRUE(isVideo(screen(), 640, 360)) << "the markers went with the seek";

    player->updates.clear();
    frame(16);
    EXPECT_EQ(slider()->getValue(), 45) << "following again";
    frame(16);
    frame(16);
    EXPECT_NE(player->updates, std::vector<float>(3, 0.0f)) << "and the replay runs on";
}

TEST_F(InReview, ReleasingAtTheShownPositionDoesNotSeek)
{
    player->replayPosition = 30;
    frame(16);
    run->controlEvent(slider(), gameplay::Control::Listener::PRESS);
    run->addShotMarker(0, gameplay::Vector2(640, 360), true);
    run->controlEvent(slider(), gameplay::Control::Listener::RELEASE);
    EXPECT_TRUE(player->takeCalls().empty());
    draw(16);
    EXPECT_FALSE(isVideo(screen(), 640, 360)) << "the replay's marker stays";
}

TEST_F(InReview, PlayAndPauseIconsActOnlyWhenTheyWouldChangeSomething)
{
    run->controlEvent(icon("pauseButton"), gameplay::Control::Listener::CLICK);
    EXPECT_TRUE(player->takeCalls().empty()) << "already paused";
    run->controlEvent(icon("playButton"), gameplay::Control::Listener::CLICK);
    EXPECT_EQ(player->takeCalls(), std::vector<std::string>{"resume replay"});
    run->controlEvent(icon("playButton"), gameplay::Control::Listener::CLICK);
    EXPECT_TRUE(player->takeCalls().empty()) << "already playing";
    run->controlEvent(icon("pauseButton"), gameplay::Control::Listener::CLICK);
    EXPECT_EQ(player->takeCalls(), std::vector<std::string>{"pause replay"});

    // the replay pausing by itself at a shot shows on the icons
    run->setPaused(false);
    EXPECT_EQ(region("pauseButton"), "0,0,24,24");
    run->setPaused(true);
    EXPECT_EQ(region("pauseButton"), "24,0,24,24");
}

// Review markers (0 s) stay until cleared, however long they are drawn.
TEST_F(InReview, ReplayMarkersStayUntilCleared)
{
    run->addShotMarker(0, gameplay::Vector2(640, 360), false);
    for (int i = 0; i < 4; ++i)
        draw(1000);
    EXPECT_FALSE(isVideo(screen(), 640, 360));
    run->clearShotMarkers();
    draw(16);
    EXPECT_TRUE(isVideo(screen(), 640, 360));
}

}  // namespace
