// The frame stepper: whatever mix of steps and seeks the editor makes, the
// picture handed back is the frame asked for, the pictures it keeps stay
// within their budget, a step back across a keyframe after a look finds its
// picture kept, and the caller's thread never decodes a long run.
#include <algorithm>
#include <vector>

#include "TheoraTestSupport.h"
#include "theora/TheoraFrameStepper.h"

namespace {

class Stepper : public ::testing::Test {
protected:
    void SetUp() override
    {
        testvideo::VideoSpec spec;
        spec.width = 96;
        spec.height = 48;
        spec.frames = 48;
        spec.keyframeInterval = 16;
        spec.repeats = {{20, 2}};  // two zero-length packets after picture 20
        info = makeClip("clip.ogv", spec);
        last = info.frameCount - 1;
    }

    // Steps from `start` through `steps` (clamped to the clip), checking
    // every picture against the number painted into the frame asked for.
    void walk(TheoraFrameStepper& stepper, int start, const std::vector<int>& steps)
    {
        int frame = start;
        check(stepper, frame);
        for (int step : steps) {
            frame = std::clamp(frame + step, 0, last);
            check(stepper, frame);
        }
    }

    void check(TheoraFrameStepper& stepper, int frame)
    {
        const uint8_t* rgb = stepper.picture(frame);
        ASSERT_NE(rgb, nullptr) << "frame " << frame;
        EXPECT_EQ(number(stepper, rgb), info.paintedNumber[size_t(frame)]) << "frame " << frame;
    }
    static int number(const TheoraFrameStepper& stepper, const uint8_t* rgb)
    {
        return testvideo::readFrameNumber(rgb, stepper.getWidth(), stepper.getHeight(), stepper.getWidth() * 3);
    }

    static constexpr size_t kPictureBytes = 96 * 48 * 3 / 2;  // the planes of one 4:2:0 picture

    TempFolder folder;
    testvideo::VideoInfo info;
    int last = 0;
};

TEST_F(Stepper, EveryStepShowsTheFrameAskedFor)
{
    ASSERT_EQ(info.keyframes.size(), 4u);
    const std::vector<int> steps = {+1, +1, -1, -1, -1, +10, -10, +1, -10, +10, +10, -1};
    // Around the keyframes, at both ends and past the repeated picture.
    const int starts[] = {0, 1, 15, 16, 17, 21, 22, 31, 32, 33, last - 1, last};
    for (size_t budgetFrames : {size_t(1000), size_t(4)}) {
        SCOPED_TRACE(budgetFrames);
        // One stepper for all starts, as the window keeps one: each start is
        // a seek from wherever the last walk ended.
        TheoraFrameStepper stepper(budgetFrames * kPictureBytes);
        std::string error;
        ASSERT_TRUE(stepper.open("clip.ogv", error)) << error;
        for (int start : starts) {
            SCOPED_TRACE(start);
            walk(stepper, start, steps);
        }
    }
}

TEST_F(Stepper, AHeldKeyShowsEveryFrameInOrderBothWays)
{
    TheoraFrameStepper stepper;
    std::string error;
    ASSERT_TRUE(stepper.open("clip.ogv", error)) << error;
    for (int frame = 0; frame <= last; ++frame)
        check(stepper, frame);
    for (int frame = last; frame >= 0; --frame)
        check(stepper, frame);
}

TEST_F(Stepper, KeptPicturesStayWithinTheBudgetAndGoWithTheStepper)
{
    auto stepper = std::make_unique<TheoraFrameStepper>(5 * kPictureBytes);
    std::string error;
    ASSERT_TRUE(stepper->open("clip.ogv", error)) << error;
    for (int frame : {40, 10, 47, 0, 33})
        check(*stepper, frame);
    EXPECT_LE(stepper->cachedFrames(), 5);
    EXPECT_LE(stepper->cachedBytes(), 5 * kPictureBytes);
    // A second file forgets the first one's pictures and keeps only its own
    // first one; the sanitizer build's leak check sees the rest freed with
    // the stepper.
    ASSERT_TRUE(stepper->open("clip.ogv", error));
    EXPECT_EQ(stepper->cachedFrames(), 1);
    check(*stepper, 5);
    stepper.reset();
}

TEST_F(Stepper, StepsBackAcrossAKeyframeAfterALookFindEveryPictureKept)
{
    // With room for the whole interval, a held key; with room for a few
    // pictures, a look at each picture before the next step.
    struct Case {
        size_t budgetPictures;
        bool lookAtEach;
    };
    ASSERT_GE(info.keyframes.size(), 2u);
    for (const Case c : {Case{1000, false}, Case{9, true}}) {
        for (size_t i = 1; i < info.keyframes.size(); ++i) {
            const int keyframe = info.keyframes[i], previous = info.keyframes[i - 1];
            SCOPED_TRACE(testing::Message() << "budget " << c.budgetPictures << ", keyframe " << keyframe);
            // Opened afresh at the keyframe, as a typed frame number does.
            TheoraFrameStepper stepper(c.budgetPictures * kPictureBytes);
            std::string error;
            ASSERT_TRUE(stepper.open("clip.ogv", error)) << error;
            check(stepper, keyframe);
            stepper.waitUntilIdle();
            const int decoded = stepper.callerDecodes();
            for (int frame = keyframe - 1; frame >= previous; --frame) {
                const uint8_t* rgb = nullptr;
                ASSERT_EQ(stepper.tryPicture(frame, rgb), TheoraFrameStepper::Status::Ready) << "frame " << frame;
                EXPECT_EQ(number(stepper, rgb), info.paintedNumber[size_t(frame)]) << "frame " << frame;
                if (c.lookAtEach)
                    stepper.waitUntilIdle();
            }
            EXPECT_EQ(stepper.callerDecodes(), decoded);
        }
    }
}

TEST_F(Stepper, LongRunsAreTheWorkersAndTheStepAfterGoesOnFromThem)
{
    // Frames far from the start: the last of the first interval, one deep
    // in the second, the clip's last.
    for (int target : {15, 30, last}) {
        SCOPED_TRACE(target);
        TheoraFrameStepper stepper;
        std::string error;
        ASSERT_TRUE(stepper.open("clip.ogv", error)) << error;
        const uint8_t* rgb = nullptr;
        const auto status = stepper.tryPicture(target, rgb);
        EXPECT_LE(stepper.callerDecodes(), TheoraFrameStepper::kCallerFrames);
        EXPECT_TRUE(status == TheoraFrameStepper::Status::Pending || status == TheoraFrameStepper::Status::Ready);
        check(stepper, target);  // waits for the worker
        if (target == last)
            continue;
        // The worker's decoder stands after the frame: the next step is one
        // frame of decoding on the caller's thread.
        const int decoded = stepper.callerDecodes();
        ASSERT_EQ(stepper.tryPicture(target + 1, rgb), TheoraFrameStepper::Status::Ready);
        EXPECT_EQ(number(stepper, rgb), info.paintedNumber[size_t(target + 1)]);
        EXPECT_EQ(stepper.callerDecodes(), decoded + 1);
    }
}

TEST_F(Stepper, FramesOutsideTheClipAndFilesThatDoNotOpenGiveNoPicture)
{
    TheoraFrameStepper stepper;
    std::string error;
    EXPECT_EQ(stepper.picture(0), nullptr);
    EXPECT_FALSE(stepper.open("missing.ogv", error));
    EXPECT_FALSE(error.empty());
    ASSERT_TRUE(stepper.open("clip.ogv", error));
    EXPECT_EQ(stepper.picture(-1), nullptr);
    EXPECT_EQ(stepper.picture(last + 1), nullptr);
    check(stepper, last);
}

}  // namespace
