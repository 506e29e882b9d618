// Clip properties and plain playback: sizes, frame counts, rates, every
// frame in order, timing against the clock, the end and stop.
#include <filesystem>
#include <ostream>

#include <fcntl.h>

#include "TheoraTestSupport.h"
#include "support/Wait.h"

namespace {

struct ShapeCase {
    int width, height, fpsNumerator, fpsDenominator, frames;
};

class ClipShape : public ::testing::TestWithParam<ShapeCase> {};

// Size is the picture region even where the coded frame is rounded up to 16;
// the count comes from the stream's end; every frame arrives in order with
// its own number painted into it.
TEST_P(ClipShape, ReportsPictureSizeRateAndPlaysEveryFrameInOrder)
{
    const ShapeCase c = GetParam();
    TempFolder folder;
    testvideo::VideoSpec spec;
    spec.width = c.width;
    spec.height = c.height;
    spec.fpsNumerator = c.fpsNumerator;
    spec.fpsDenominator = c.fpsDenominator;
    spec.frames = c.frames;
    spec.keyframeInterval = 10;
    const auto info = makeClip("clip.ogv", spec);

    FlatOutTimer timer;
    TheoraVideoManager manager;
    TheoraVideoClip* clip = manager.createVideoClip("clip.ogv", TheoraOutputRgb, 0, 0);
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(clip->setOutputMode(TheoraOutputRgb));
    clip->setAutoRestart(false);
    EXPECT_EQ(clip->getWidth(), c.width);
    EXPECT_EQ(clip->getHeight(), c.height);
    EXPECT_EQ(clip->getNumFrames(), info.frameCount);
    EXPECT_FLOAT_EQ(clip->getFPS(), float(double(c.fpsNumerator) / c.fpsDenominator));

    clip->setTimer(&timer);
    int expected = 0;
    while (TheoraVideoFrame* frame = waitForFrame(manager, clip)) {
        ASSERT_EQ(frame->getFrameNumber(), expected);
        ASSERT_EQ(frame->getWidth(), c.width);
        ASSERT_EQ(frame->getHeight(), c.height);
        ASSERT_EQ(frame->getStride(), c.width * 3);
        ASSERT_EQ(shownNumber(frame), info.paintedNumber[size_t(expected)]) << "frame " << expected;
        clip->addDisplayedFrame();
        clip->popFrame();
        ++expected;
        if (clip->isDone())
            break;
    }
    EXPECT_EQ(expected, info.frameCount);
    EXPECT_TRUE(clip->isDone());
    EXPECT_EQ(clip->getNumDisplayedFrames(), info.frameCount);
    clip->setTimer(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ClipShape,
                         ::testing::Values(ShapeCase{350, 198, 30, 1, 40},    // neither side a multiple of 16
                                           ShapeCase{320, 240, 25, 1, 30},
                                           ShapeCase{66, 34, 30000, 1001, 25},  // tiny, NTSC rate
                                           ShapeCase{176, 96, 15, 2, 12}));     // 7.5 frames a second

// Zero-length packets repeat the previous picture but still count as frames.
TEST(TheoraClip, RepeatedFramesShowThePreviousPicture)
{
    TempFolder folder;
    testvideo::VideoSpec spec;
    spec.width = 128;
    spec.height = 64;
    spec.frames = 20;
    spec.keyframeInterval = 8;
    spec.repeats = {{5, 3}, {12, 1}};
    const auto info = makeClip("dup.ogv", spec);
    ASSERT_EQ(info.frameCount, 24);

    FlatOutTimer timer;
    TheoraVideoManager manager;
    TheoraVideoClip* clip = manager.createVideoClip("dup.ogv");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->getNumFrames(), 24);
    clip->setAutoRestart(false);
    clip->setTimer(&timer);
    std::vector<int> shown;
    while (TheoraVideoFrame* frame = waitForFrame(manager, clip)) {
        ASSERT_EQ(frame->getFrameNumber(), int(shown.size()));
        shown.push_back(shownNumber(frame));
        clip->popFrame();
        if (clip->isDone())
            break;
    }
    EXPECT_EQ(shown, info.paintedNumber);
    clip->setTimer(nullptr);
}

class ClipPlayback : public ::testing::Test {
protected:
    void SetUp() override
    {
        testvideo::VideoSpec spec;
        spec.width = 160;
        spec.height = 96;
        spec.frames = 12;
        spec.fpsNumerator = 10;
        info = makeClip("play.ogv", spec);
        clip = manager.createVideoClip("play.ogv");
        ASSERT_NE(clip, nullptr);
        clip->setAutoRestart(false);
    }

    TempFolder folder;
    testvideo::VideoInfo info;
    FlatOutTimer timer;  // before the manager: it outlives the workers
    TheoraVideoManager manager;
    TheoraVideoClip* clip = nullptr;
};

// A frame is due only once the clock reaches its time.
TEST_F(ClipPlayback, FramesBecomeDueWithTheClock)
{
    clip->pause();
    ASSERT_NE(waitForFrame(manager, clip), nullptr);
    EXPECT_EQ(clip->getNextFrame()->getFrameNumber(), 0);
    clip->popFrame();
    waitUntilSettled(clip, 1);
    EXPECT_EQ(clip->getNextFrame(), nullptr) << "frame 1 is due at 0.1 s, the clock stands at 0";
    clip->play();
    manager.update(0.05f);
    EXPECT_EQ(clip->getNextFrame(), nullptr);
    manager.update(0.05f);
    TheoraVideoFrame* frame = waitForFrame(manager, clip);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getFrameNumber(), 1);
}

// Done only after the last frame is popped; stop brings frame 0 back.
TEST_F(ClipPlayback, DoneAfterTheLastFrameAndStopReturnsToTheStart)
{
    int last = -1;
    while (!clip->isDone()) {
        manager.update(0.1f);
        TheoraVideoFrame* frame = waitForFrame(manager, clip);
        if (!frame)
            break;
        last = frame->getFrameNumber();
        clip->popFrame();
        if (last + 1 < info.frameCount) {
            EXPECT_FALSE(clip->isDone());
        }
    }
    EXPECT_EQ(last, info.frameCount - 1);
    // The end stays the end: no further frame while auto restart is off.
    manager.update(1.0f);
    EXPECT_TRUE(clip->isDone());
    EXPECT_EQ(clip->getNextFrame(), nullptr);

    clip->stop();
    EXPECT_FALSE(clip->isDone());
    EXPECT_TRUE(clip->isPaused());
    TheoraVideoFrame* frame = waitForFrame(manager, clip);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getFrameNumber(), 0);
    EXPECT_EQ(shownNumber(frame), 0);
}

// With automatic restart (the default) the clip starts over at frame 0.
TEST_F(ClipPlayback, AutomaticRestartStartsOver)
{
    clip->setAutoRestart(true);
    clip->setTimer(&timer);
    std::vector<int> numbers;
    while (numbers.size() < size_t(info.frameCount) + 3) {
        TheoraVideoFrame* frame = waitForFrame(manager, clip);
        ASSERT_NE(frame, nullptr);
        numbers.push_back(frame->getFrameNumber());
        clip->popFrame();
    }
    EXPECT_EQ(numbers[size_t(info.frameCount) - 1], info.frameCount - 1);
    EXPECT_EQ(numbers[size_t(info.frameCount)], 0);
    EXPECT_EQ(numbers[size_t(info.frameCount) + 2], 2);
    clip->setTimer(nullptr);
}

// A slow reader catches up with the clock: the due frames a later due one
// has overtaken go, counted, and the newest due frame is next; frames not
// yet due and frames past the limit stay.
struct LateCase {
    const char* name;
    float clock;  // seconds; the clip has 12 frames at 10 a second
    int upTo;
    int next;     // the frame getNextFrame gives after the drop
    int dropped;
    bool laterDue;  // the frame after `next` is due too (held back by the limit)
    bool endDue;    // the clip's end (frame 12) reached
};

void PrintTo(const LateCase& c, std::ostream* out) { *out << c.name; }

class LateFrames : public ::testing::TestWithParam<LateCase> {};

TEST_P(LateFrames, DropsTheOvertakenDueFramesAndCountsThem)
{
    const LateCase c = GetParam();
    TempFolder folder;
    testvideo::VideoSpec spec;
    spec.width = 160;
    spec.height = 96;
    spec.frames = 12;
    spec.fpsNumerator = 10;
    makeClip("late.ogv", spec);
    TheoraVideoManager manager;
    TheoraVideoClip* clip = manager.createVideoClip("late.ogv", TheoraOutputRgb, 12, 0);
    ASSERT_NE(clip, nullptr);
    clip->setAutoRestart(false);
    waitUntilSettled(clip, 12);
    ASSERT_EQ(clip->getNumReadyFrames(), 12);

    manager.update(c.clock);
    EXPECT_EQ(clip->dropLateFrames(c.upTo), c.dropped);
    EXPECT_EQ(clip->getNumDroppedFrames(), c.dropped);
    EXPECT_EQ(clip->getNumReadyFrames(), 12 - c.dropped);
    TheoraVideoFrame* frame = clip->getNextFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getFrameNumber(), c.next);
    EXPECT_EQ(shownNumber(frame), c.next);
    EXPECT_TRUE(clip->isFrameDue(c.next));
    EXPECT_EQ(clip->isFrameDue(c.next + 1), c.laterDue);
    EXPECT_EQ(clip->isFrameDue(12), c.endDue);
    // Nothing more to drop until the clock moves on.
    EXPECT_EQ(clip->dropLateFrames(c.upTo), 0);
}

INSTANTIATE_TEST_SUITE_P(Clock, LateFrames,
                         ::testing::Values(LateCase{"AtTheStart", 0.0f, -1, 0, 0, false, false},
                                           LateCase{"BetweenFrames", 0.05f, -1, 0, 0, false, false},
                                           LateCase{"ThreeFramesLate", 0.35f, -1, 3, 3, false, false},
                                           // a clock of whole sound samples a hair short of frame 3
                                           LateCase{"AHairShort", 0.2999f, -1, 3, 3, false, false},
                                           LateCase{"StopsAtTheLimit", 0.35f, 2, 2, 2, true, false},
                                           LateCase{"TheLimitIsTheFirst", 0.35f, 0, 0, 0, true, false},
                                           LateCase{"PastTheLastFrame", 1.15f, -1, 11, 11, false, false},
                                           LateCase{"AtTheEnd", 1.2f, -1, 11, 11, true, true}),
                         [](const ::testing::TestParamInfo<LateCase>& info) { return std::string(info.param.name); });

// Twenty paused clips hold a couple of frames each, not a full queue.
TEST(TheoraClip, PausedClipsKeepAShortQueue)
{
    TempFolder folder;
    testvideo::VideoSpec spec;
    spec.width = 128;
    spec.height = 64;
    spec.frames = 30;
    makeClip("short.ogv", spec);
    FlatOutTimer timer;
    TheoraVideoManager manager;
    std::vector<TheoraVideoClip*> clips;
    for (int i = 0; i < 20; ++i) {
        TheoraVideoClip* clip = manager.createVideoClip("short.ogv");
        ASSERT_NE(clip, nullptr);
        clips.push_back(clip);
    }
    // Let them fill a full queue first (8 frames), as a clip that played a
    // while does.
    for (TheoraVideoClip* clip : clips)
        ASSERT_TRUE(waitUntil([clip] { return clip->getNumReadyFrames() >= 8; }));
    for (TheoraVideoClip* clip : clips)
        clip->pause();
    for (TheoraVideoClip* clip : clips)
        waitUntilSettled(clip, 2);
    for (TheoraVideoClip* clip : clips) {
        EXPECT_LE(clip->getNumReadyFrames(), 2);
        EXPECT_GE(clip->getNumReadyFrames(), 1);
    }
    // The frames kept are still the right ones, and play goes on from them.
    TheoraVideoClip* clip = clips.front();
    clip->setTimer(&timer);
    clip->play();
    int expected = 0;
    while (TheoraVideoFrame* frame = waitForFrame(manager, clip)) {
        ASSERT_EQ(frame->getFrameNumber(), expected);
        ASSERT_EQ(shownNumber(frame), expected);
        clip->popFrame();
        if (++expected == 30)
            break;
    }
    EXPECT_EQ(expected, 30);
    clip->setTimer(nullptr);
}

// A clip made paused decodes its paused queue and no more, from the start:
// a program that keeps clips waiting to be switched to holds one picture
// each, never the playing queue.
TEST(TheoraClip, AClipMadePausedHoldsOnlyItsPausedQueue)
{
    TempFolder folder;
    testvideo::VideoSpec spec;
    spec.width = 128;
    spec.height = 64;
    spec.frames = 30;
    makeClip("waiting.ogv", spec);
    TheoraVideoManager manager(2);
    TheoraVideoClip* clip = manager.createVideoClip("waiting.ogv", TheoraOutputRgb, 8, 1, true);
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(clip->isPaused());
    waitUntilSettled(clip, 1);
    EXPECT_EQ(clip->getNumReadyFrames(), 1);
    TheoraVideoFrame* frame = clip->getNextFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getFrameNumber(), 0);
    EXPECT_EQ(shownNumber(frame), 0);
}

TEST(TheoraClip, OnlyRgbOutputIsOffered)
{
    TempFolder folder;
    testvideo::VideoSpec spec;
    spec.width = 64;
    spec.height = 32;
    spec.frames = 2;
    makeClip("a.ogv", spec);
    TheoraVideoManager manager;
    EXPECT_EQ(manager.createVideoClip("a.ogv", TheoraOutputUndefined), nullptr);
    TheoraVideoClip* clip = manager.createVideoClip("a.ogv");
    ASSERT_NE(clip, nullptr);
    EXPECT_FALSE(clip->setOutputMode(TheoraOutputUndefined));
    EXPECT_EQ(clip->getOutputMode(), TheoraOutputRgb);
}

}  // namespace

namespace {

// With several workers a clip without sound decodes keyframe intervals side
// by side; what comes out must be the same frames in the same order, across
// seeks and pauses.
TEST(TheoraClip, ParallelDecodingKeepsFramesInOrder)
{
    TempFolder folder;
    testvideo::VideoSpec spec;
    spec.width = 200;
    spec.height = 120;
    spec.frames = 90;
    spec.keyframeInterval = 6;
    spec.repeats = {{20, 2}, {47, 4}};
    const auto info = makeClip("lanes.ogv", spec);

    FlatOutTimer timer;
    TheoraVideoManager manager(4);
    TheoraVideoClip* clip = manager.createVideoClip("lanes.ogv", TheoraOutputRgb, 3, 0);
    ASSERT_NE(clip, nullptr);
    clip->setAutoRestart(false);
    clip->setTimer(&timer);

    auto playFrom = [&](int first, int count) {
        for (int expected = first; expected < std::min(first + count, info.frameCount); ++expected) {
            TheoraVideoFrame* frame = waitForFrame(manager, clip);
            ASSERT_NE(frame, nullptr) << "waiting for " << expected;
            ASSERT_EQ(frame->getFrameNumber(), expected);
            ASSERT_EQ(shownNumber(frame), info.paintedNumber[size_t(expected)]) << "frame " << expected;
            clip->popFrame();
        }
    };
    playFrom(0, info.frameCount);
    EXPECT_EQ(waitForFrame(manager, clip), nullptr);
    EXPECT_TRUE(clip->isDone());

    for (int target : {40, 7, 61, 0, 23}) {
        clip->seekToFrame(target);
        playFrom(target, 25);
        if (HasFatalFailure())
            return;
    }
    // A pause keeps a short queue; play goes on where it stopped.
    clip->seekToFrame(10);
    playFrom(10, 5);
    ASSERT_TRUE(waitUntil([clip] { return clip->getNumReadyFrames() > 2; })) << "a full queue for the pause to cut";
    clip->pause();
    waitUntilSettled(clip, 1);
    EXPECT_LE(clip->getNumReadyFrames(), 2);
    clip->play();
    playFrom(15, info.frameCount);
    clip->setTimer(nullptr);
}

// The clip's file stays open while it plays, in every decoder; programs
// that start other programs must not hand those descriptors on.
TEST(TheoraClip, FileDescriptorsCloseOnExec)
{
    TempFolder folder;
    testvideo::VideoSpec spec;
    spec.frames = 40;
    spec.keyframeInterval = 8;
    makeClip("own.ogv", spec);
    FlatOutTimer timer;
    TheoraVideoManager manager(3);
    TheoraVideoClip* clip = manager.createVideoClip("own.ogv");
    ASSERT_NE(clip, nullptr);
    clip->setTimer(&timer);
    for (int i = 0; i < 20; ++i) {
        ASSERT_NE(waitForFrame(manager, clip), nullptr);
        clip->popFrame();
    }
    int open = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code failed;
        const auto target = std::filesystem::read_symlink(entry.path(), failed);
        if (failed || target.filename() != "own.ogv")
            continue;
        ++open;
        const int fd = std::stoi(entry.path().filename().string());
        EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << "descriptor " << fd << " is handed to children";
    }
    EXPECT_GE(open, 1);
}

}  // namespace
