// Seeking: whatever frame is asked for (on a keyframe, just after, just
// before, forward or backward, paused or playing) is exactly the next due
// frame, and it shows its own picture.
#include <algorithm>

#include "TheoraTestSupport.h"

namespace {

struct SeekCase {
    const char* name;
    int width, height, frames, keyframeInterval, audioChannels;
};

class Seek : public ::testing::TestWithParam<SeekCase> {
protected:
    void SetUp() override
    {
        const SeekCase c = GetParam();
        testvideo::VideoSpec spec;
        spec.width = c.width;
        spec.height = c.height;
        spec.frames = c.frames;
        spec.keyframeInterval = c.keyframeInterval;
        spec.audioChannels = c.audioChannels;
        spec.repeats = {{c.frames / 2, 2}};
        info = makeClip("seek.ogv", spec);
        ASSERT_GE(info.keyframes.size(), 3u);
        clip = manager.createVideoClip("seek.ogv");
        ASSERT_NE(clip, nullptr);
        clip->setAutoRestart(false);
    }

    // Frames on, just after and just before each keyframe, the ends, and
    // one in the run of repeated pictures.
    std::vector<int> targets() const
    {
        std::vector<int> t = {0, info.frameCount - 1, GetParam().frames / 2 + 1};
        for (int k : info.keyframes) {
            for (int f : {k, k + 1, k - 1})
                if (f >= 0 && f < info.frameCount)
                    t.push_back(f);
        }
        std::sort(t.begin(), t.end());
        t.erase(std::unique(t.begin(), t.end()), t.end());
        return t;
    }

    void expectFrame(int target)
    {
        TheoraVideoFrame* frame = waitForFrame(manager, clip);
        ASSERT_NE(frame, nullptr) << "no frame after seeking to " << target;
        EXPECT_EQ(frame->getFrameNumber(), target);
        EXPECT_EQ(shownNumber(frame), info.paintedNumber[size_t(target)]) << "seek to " << target;
    }

    TempFolder folder;
    testvideo::VideoInfo info;
    TheoraVideoManager manager;
    TheoraVideoClip* clip = nullptr;
};

// As the editor steps: a paused clip, sought forward then backward; after
// the frame is taken nothing more is due until the next seek.
TEST_P(Seek, PausedClipShowsExactlyTheSoughtFrame)
{
    clip->pause();
    std::vector<int> order = targets();
    const std::vector<int> forward = order;
    order.insert(order.end(), forward.rbegin(), forward.rend());
    for (int target : order) {
        clip->seekToFrame(target);
        expectFrame(target);
        if (HasFatalFailure() || ::testing::Test::HasFailure())
            return;
        clip->addDisplayedFrame();
        clip->popFrame();
        waitUntilSettled(clip, target + 1 < info.frameCount ? 1 : 0);
        manager.update(0.0f);
        clip->updateToNextFrame();
        EXPECT_EQ(clip->getNextFrame(), nullptr) << "a paused clip moved on after frame " << target;
    }
}

// As the trainer plays a branch from a start frame: the sought frame first,
// then the ones after it as the clock runs.
TEST_P(Seek, PlayingClipGoesOnFromTheSoughtFrame)
{
    clip->play();
    const float step = 1.0f / clip->getFPS();
    std::vector<int> order = targets();
    std::reverse(order.begin(), order.end());
    for (int target : order) {
        clip->seekToFrame(target);
        for (int f = target; f < std::min(target + 3, info.frameCount); ++f) {
            expectFrame(f);
            if (::testing::Test::HasFailure())
                return;
            clip->popFrame();
            manager.update(step);
        }
    }
}

// A seek while the worker is busy filling the queue still lands exactly.
TEST_P(Seek, SeeksInQuickSuccessionLandOnTheLast)
{
    clip->play();
    for (int target : targets())
        clip->seekToFrame(target);
    clip->seekToFrame(info.keyframes[1] + 1);
    expectFrame(info.keyframes[1] + 1);
    // Out of range asks are clamped to the clip.
    clip->seekToFrame(info.frameCount + 50);
    expectFrame(info.frameCount - 1);
    clip->popFrame();
    clip->seekToFrame(-5);
    expectFrame(0);
}

// The margin that lets a clock a hair early count a frame as due must stay
// well inside one frame, even at the highest frame rates a clip may have:
// a paused clip then still shows only the frame it was sought to.
TEST(SeekFast, PausedClipAtAThousandFramesASecondHoldsItsFrame)
{
    TempFolder folder;
    testvideo::VideoSpec spec;
    spec.width = 64;
    spec.height = 32;
    spec.frames = 40;
    spec.keyframeInterval = 8;
    spec.fpsNumerator = 1000;
    const testvideo::VideoInfo info = makeClip("fast.ogv", spec);
    TheoraVideoManager manager;
    TheoraVideoClip* clip = manager.createVideoClip("fast.ogv");
    ASSERT_NE(clip, nullptr);
    clip->setAutoRestart(false);
    clip->pause();
    for (int target : {0, 5, 17, 30}) {
        clip->seekToFrame(target);
        TheoraVideoFrame* frame = waitForFrame(manager, clip);
        ASSERT_NE(frame, nullptr) << "no frame after seeking to " << target;
        EXPECT_EQ(frame->getFrameNumber(), target);
        EXPECT_EQ(shownNumber(frame), info.paintedNumber[size_t(target)]);
        clip->popFrame();
        waitUntilSettled(clip, 1);
        manager.update(0.0f);
        clip->updateToNextFrame();
        EXPECT_EQ(clip->getNextFrame(), nullptr) << "a paused clip moved on after frame " << target;
    }
}

INSTANTIATE_TEST_SUITE_P(Clips, Seek,
                         ::testing::Values(SeekCase{"SmallFramesShareAPage", 160, 96, 70, 8, 0},
                                           SeekCase{"LargeFramesSpanPages", 640, 368, 24, 6, 0},
                                           SeekCase{"WithSoundPages", 350, 198, 48, 12, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
