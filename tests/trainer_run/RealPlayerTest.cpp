// A whole run with the trainer's own video player over a fake playback kit:
// the space-to-start wait holds the clip paused, play advances it, and the
// review replays up to the shot and stops there with its marker shown.
#include "GameTestSupport.h"
#include "trainer_video/FakeKit.h"
#include "video/VideoManager.h"

using namespace gametest;

namespace {

class RealPlayer : public GameTest {
protected:
    RealPlayer() : GameTest(1280, 720)
    {
        kit->specs["A.ogv"] = {1280, 720, 200, 25};
        kit->specs["B.ogv"] = {1280, 720, 50, 25};
        video = VideoManager::create(kit, nullptr, 1280, 720);
        setVideoManager(video);
    }
    ~RealPlayer() override
    {
        if (run)
            run->finalize();
        setVideoManager(nullptr);
        video.reset();
    }

    FakeKit::Clip* clip(const std::string& name) const
    {
        for (FakeKit::Clip* c : kit->open)
            if (c->name == name)
                return c;
        return nullptr;
    }
    // The frame's grey (the fake kit's pixels are all 0x80) at a point.
    static bool isFrame(const Picture& picture, int x, int y)
    {
        const unsigned char* p = picture.at(x, y);
        return std::abs(p[0] - 0x80) < 4 && std::abs(p[1] - 0x80) < 4 && std::abs(p[2] - 0x80) < 4;
    }

    std::shared_ptr<FakeKit> kit = std::make_shared<FakeKit>();
    std::shared_ptr<VideoManager> video;
};

TEST_F(RealPlayer, WaitPlayAndReviewStopOnTheShot)
{
    useSpaceToStart("StartMessage = Go\n");  // nothing drawn over the first frame
    useOptions("ShotSize = 16\n");
    startRun();
    ASSERT_NE(clip("A.ogv"), nullptr);
    EXPECT_TRUE(clip("A.ogv")->paused) << "held, and so silent, under the panel";
    for (int i = 0; i < 10; ++i)
        frame(40);
    EXPECT_EQ(clip("A.ogv")->time, 0);
    EXPECT_TRUE(isFrame(screen(), 640, 360)) << "the first frame shows";

    run->keyEvent(32);
    EXPECT_FALSE(clip("A.ogv")->paused);
    for (int i = 0; i < 20; ++i)
        frame(40);
    const int shownBeforeShot = video->getCurrentFrame();
    EXPECT_GE(shownBeforeShot, 18);

    run->mousePress(300, 500);
    ASSERT_EQ(branches().shots.size(), 1u);
    EXPECT_EQ(branches().shots[0].frame, shownBeforeShot - 1);
    frame(40);
    EXPECT_FALSE(isFrame(screen(), 300, 500)) << "the live marker";

    run->keyEvent(27);
    frame(2001);
    ASSERT_TRUE(reviewShown());
    EXPECT_EQ(region("playButton"), "0,0,24,24") << "the replay starts paused";
    frame(16);
    EXPECT_TRUE(isFrame(screen(), 300, 500)) << "no marker before the replay reaches the shot";

    run->keyEvent(32);
    EXPECT_EQ(region("playButton"), "24,0,24,24");
    int frames = 0;
    while (region("playButton") != "0,0,24,24" && frames < 500) {
        frame(16);
        ++frames;
    }
    ASSERT_LT(frames, 500) << "the replay stopped at the shot";
    EXPECT_EQ(video->getCurrentFrame(), shownBeforeShot) << "on the frame that was on screen at the shot";
    frame(16);
    EXPECT_FALSE(isFrame(screen(), 300, 500)) << "the shot's marker in the review";
    frame(3000);
    EXPECT_FALSE(isFrame(screen(), 300, 500)) << "and it stays";
    expectLogged("");
}

// How many pixels of the square of `radius` around (x, y) are near `rgb`.
int pixelsAround(const Picture& picture, int x, int y, int radius, unsigned rgb, int tolerance = 40)
{
    return pixelsNear(picture, x - radius, y - radius, x + radius + 1, y + radius + 1, rgb, tolerance);
}

// The review stops at a shot fired in the top right corner, where its
// dialog stands: the marker is seen on the frame drawn, and both buttons
// are seen and take presses where they are drawn. Once the replay runs on
// (the marker gone) the dialog is back in its corner.
TEST_F(RealPlayer, AReviewStopUnderTheDialogShowsTheMarkerAndBothButtons)
{
    constexpr unsigned kMarker = 0x00FF00, kButtonFace = 0x2F6BC4;  // GUI/Buttons.png's normal frame
    constexpr int kShotX = 1100, kShotY = 120;
    useOptions("ShotSize = 24\nShotMissColor = 00FF00\n");
    startPlaying();
    for (int i = 0; i < 10; ++i)
        frame(40);
    run->mousePress(kShotX, kShotY);  // no zone there: a miss
    ASSERT_EQ(branches().shots.size(), 1u);
    run->keyEvent(27);
    frame(2001);
    ASSERT_TRUE(reviewShown());
    const gameplay::Rectangle home = run->getAARDialog()->getPlace();
    ASSERT_TRUE(home.contains(kShotX, kShotY)) << "the shot lies under the dialog's own place";

    run->keyEvent(32);
    int frames = 0;
    while (region("playButton") != "0,0,24,24" && frames < 500) {
        frame(16);
        ++frames;
    }
    ASSERT_LT(frames, 500) << "the replay stopped at the shot";
    frame(16);
    const Picture stopped = screen();
    keepScreen("review-stop-top-right");
    // the marker texture is a ring round a disc: a third of its square is ample
    EXPECT_GT(pixelsAround(stopped, kShotX, kShotY, 12, kMarker), 24 * 24 / 3) << "the marker is seen";

    for (const char* name : {"ReplayButton", "BackButton"}) {
        SCOPED_TRACE(name);
        const GUIElement* button = run->getAARDialog()->getRoot()->getControls()->find(name);
        ASSERT_NE(button, nullptr);
        // the face left of the caption, where no letter is drawn
        const int x = int(button->getAbsoluteX()) + 20, y = int(button->getAbsoluteY() + 42);
        EXPECT_GT(pixelsAround(stopped, x, y, 8, kButtonFace, 24), 17 * 17 * 8 / 10) << "drawn at " << x << "," << y;
        run->mousePress(x, y);
        run->mouseRelease(x, y);
        EXPECT_EQ(guitest::drainMessages(*manager),
                  (std::vector<std::string>{std::string(name) + " 10", std::string(name) + " 11"}));
    }

    run->keyEvent(32);  // on with the replay: its markers go
    frame(16);
    const gameplay::Rectangle back = run->getAARDialog()->getPlace();
    EXPECT_EQ(std::vector<float>({back.x, back.y}), std::vector<float>({home.x, home.y}));
    expectLogged("");
}

}  // namespace
