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

}  // namespace
