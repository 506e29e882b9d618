// A clip's clock as its sound gives it, on an OpenAL loopback device: the
// test mixes the sound itself, so the sound moves on only when the test
// says and the clock is checked against where the sound really is.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "TestVideo.h"
#include "audio/OpenAL.h"
#include "platform_theora/TheoraTestSupport.h"
#include "support/LoopbackAudio.h"
#include "support/TempFolder.h"
#include "theora/TheoraVideoManager.h"
#include "video/OpenAL_AudioInterface.h"

namespace {

constexpr int kRate = 44100;

// The rule alone, over a grid of clocks against sound positions and game
// frames: a gap is taken at once; otherwise the clock neither goes back nor
// passes the sound, ends within a frame of it and, in a game frame shorter
// than a clip frame, moves less than a clip frame. A slow game frame takes
// the sound's position when it is ahead.
TEST(FollowSound, KeepsItsBoundsOrTakesAGap)
{
    constexpr float frame = 1 / 30.0f, clock = 10.0f;
    for (const float elapsed : {0.0f, 0.005f, 1 / 60.0f, 0.0239f, 0.032f, 0.05f, 0.1f}) {
        for (int step = -80; step <= 80; ++step) {
            const float sound = clock + float(step) * 0.0025f;
            SCOPED_TRACE(testing::Message() << "game frame " << elapsed << ", sound " << sound - clock);
            const float after = followSound(clock, sound, elapsed, frame);
            if (sound - (clock + elapsed) > frame || clock - sound > frame) {
                EXPECT_EQ(after, sound);
                continue;
            }
            EXPECT_GE(after, clock);
            EXPECT_LE(after, std::max(clock, sound));
            EXPECT_LE(std::fabs(after - sound), frame + 1e-6f);
            if (elapsed < frame) {
                EXPECT_LT(after - clock, frame);
            } else if (sound > clock) {
                EXPECT_EQ(after, sound);
            }
        }
    }
}

// A sound that moved on by most of a frame is caught up with in a bounded
// number of game frames, without passing it; one that fell behind is
// waited for, and then followed exactly.
TEST(FollowSound, ConvergesToTheSound)
{
    constexpr float frame = 1 / 30.0f, game = 1 / 60.0f;
    struct Case {
        float lead;  // the sound against the clock, seconds
        int within;  // game frames until the clock is on the sound
    };
    for (const Case c : {Case{0.013f, 1}, Case{0.025f, 2}, Case{0.033f, 3}, Case{-0.010f, 1}, Case{-0.030f, 2}}) {
        SCOPED_TRACE(c.lead);
        float clock = 1.0f, sound = clock + c.lead;
        int frames = 0;
        while (std::fabs(clock - sound) > 1e-5f && frames < 100) {
            sound += game;
            const float after = followSound(clock, sound, game, frame);
            EXPECT_GE(after, clock);
            EXPECT_LE(after, std::max(clock, sound));
            clock = after;
            ++frames;
        }
        EXPECT_LE(frames, c.within);
    }
}

// A clip with a tone, playing with its sound on the loopback device, its
// frame queue full; `started`: its clock has taken its first step, which
// starts the sound.
class VideoClock : public ::testing::Test {
protected:
    void open(int frames, int fps, bool started = true)
    {
        ASSERT_TRUE(audio.ok()) << "no OpenAL loopback device";
        testvideo::VideoSpec spec;
        spec.width = 160;
        spec.height = 90;
        spec.frames = frames;
        spec.fpsNumerator = fps;
        spec.audioChannels = 1;
        spec.audioRate = kRate;
        std::string error;
        ASSERT_TRUE(testvideo::writeVideo("tone.ogv", spec, nullptr, &error)) << error;
        manager.setAudioInterfaceFactory(&factory);
        clip = manager.createVideoClip("tone.ogv", TheoraOutputRgb, kQueue, 0, true);
        ASSERT_NE(clip, nullptr);
        sound = dynamic_cast<OpenAL_AudioInterface*>(clip->getAudioInterface());
        ASSERT_NE(sound, nullptr);
        clip->setAutoRestart(false);
        clip->play();
        // A full frame queue: the sound is decoded half a second past each
        // frame, so well over a second of it is queued by then.
        waitUntilSettled(clip, kQueue);
        ASSERT_EQ(clip->getNumReadyFrames(), kQueue);
        if (started) {
            manager.update(1 / 60.0f);
            ASSERT_EQ(clip->getTime(), 0.0f);
        }
    }

    // Waits (bounded) until the worker has filled the queue again from
    // frame `next` on, or has decoded up to the clip's last frame: the
    // sound is then well ahead of the clock.
    void waitForQueue(int next) const
    {
        const int wanted = std::min(kQueue, clip->getNumFrames() - next);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (clip->getNumReadyFrames() < wanted && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    static constexpr int kQueue = 8;
    TempFolder folder;
    LoopbackAudio audio{kRate};
    OpenAL_AudioInterfaceFactory factory;
    TheoraVideoManager manager;
    TheoraVideoClip* clip = nullptr;
    OpenAL_AudioInterface* sound = nullptr;
};

// Where the sound is after a sound buffer was played out (counted from the
// played samples and the source's offset), carried on by the game's time
// between such readings. A game frame that plays out buffers is not counted
// again on top of them.
TEST_F(VideoClock, TheSoundsPositionIsWhereTheSoundIs)
{
    ASSERT_NO_FATAL_FAILURE(open(100, 25));
    struct Step {
        double played;  // seconds of sound mixed before the game frame
        float frame;    // the game frame's time
        float sound;    // the sound's position after it
    };
    const Step steps[] = {
        {0.10, 0.10f, 0.10f},  // the first buffer played out
        {0.05, 0.05f, 0.15f},  // between buffers: the game's time
        {0.05, 0.05f, 0.20f},  // the second buffer
        {0.25, 0.25f, 0.45f},  // a slow frame: two buffers and a half
        {0.02, 0.02f, 0.47f},
        {0.13, 0.10f, 0.60f},  // the sound ran ahead of the game's time
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.sound);
        audio.play(s.played);
        manager.update(s.frame);
        EXPECT_NEAR(sound->soundTime(), s.sound, 0.002);
        EXPECT_NEAR(clip->getTime(), s.sound, 1 / 25.0);
    }
}

// The sound starts with the clock's first step, not at the play: nothing
// is heard before that step, whether the clock is updated by no time
// meanwhile (the player waiting for the first picture) or the clip is
// paused and played again (the start panel). The step moves neither; from
// there they run together. A seek makes them wait for the next step again.
TEST_F(VideoClock, TheSoundStartsWithTheClocksFirstStep)
{
    ASSERT_NO_FATAL_FAILURE(open(100, 25, false));
    const auto waitForTheFirstStep = [&](float at) {
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(audio.play(0.06), 0.0f) << "heard before the clock's first step";
            manager.update(0);
            if (i == 1) {
                clip->pause();
                clip->play();
            }
            EXPECT_EQ(clip->getTime(), at);
            EXPECT_EQ(sound->soundTime(), at);
        }
        manager.update(0.02f);
        EXPECT_EQ(clip->getTime(), at);
        // a buffer of 0.1 s plays out: a reading of the sound's position
        EXPECT_GT(audio.play(0.12), 0.1f);
        manager.update(0.12f);
        EXPECT_NEAR(sound->soundTime(), at + 0.12, 0.002);
        EXPECT_NEAR(clip->getTime(), at + 0.12, 0.002);
    };
    {
        SCOPED_TRACE("played");
        waitForTheFirstStep(0.0f);
    }
    {
        SCOPED_TRACE("sought");
        clip->seekToFrame(50);
        waitForQueue(50);
        waitForTheFirstStep(2.0f);
    }
}

// The sound's position moves in steps: OpenAL mixes in periods, and its
// mixing runs late at times. With game frames that keep up, each game frame
// brings at most one frame due, so none is dropped; with slow ones the
// newest due frame is shown and the older ones are dropped. Either way the
// clock stays within a frame of the sound, never goes back, and reaches the
// clip's end.
struct Pace {
    const char* name;
    double usual;      // the game frame, seconds
    double longOne;    // a long game frame among them
    double longShare;  // how many of them are long
    double mixLate;    // the most a mixing period comes late, in periods
};

void PrintTo(const Pace& pace, std::ostream* out)
{
    *out << pace.name;
}

class VideoClockPace : public VideoClock, public ::testing::WithParamInterface<Pace> {};

TEST_P(VideoClockPace, FramesAreDroppedOnlyWhenGameFramesFallBehind)
{
    constexpr int kFrames = 300, kFps = 30, kPeriod = 1024;  // samples a mixing period
    constexpr double frameTime = 1.0 / kFps;
    const Pace pace = GetParam();
    ASSERT_NO_FATAL_FAILURE(open(kFrames, kFps));

    std::minstd_rand random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const auto periodDue = [&](long period) {
        return double((period + 1) * kPeriod) / kRate + pace.mixLate * unit(random) * kPeriod / kRate;
    };
    double now = 0;
    long mixed = 0;  // periods
    double nextMix = periodDue(0);
    float before = clip->getTime();
    int next = 0, shown = 0, updates = 0;
    while (!clip->isFrameDue(kFrames) && updates++ < 10 * kFrames) {
        const double gameFrame = unit(random) < pace.longShare ? pace.longOne : pace.usual;
        now += gameFrame;
        long periods = 0;
        for (; nextMix <= now; nextMix = periodDue(mixed + periods))
            ++periods;
        if (periods > 0)
            audio.play(double(periods * kPeriod) / kRate);
        mixed += periods;
        waitForQueue(next);
        manager.update(float(gameFrame));

        const float clock = clip->getTime();
        SCOPED_TRACE(testing::Message() << "at " << now << " s, clock " << clock << " s, sound "
                                        << sound->soundTime() << " s, mixed " << double(mixed * kPeriod) / kRate
                                        << " s");
        EXPECT_GE(clock, before);
        EXPECT_NEAR(clock, sound->soundTime(), frameTime + 1e-4);
        before = clock;
        clip->dropLateFrames();
        if (const TheoraVideoFrame* frame = clip->getNextFrame()) {
            next = frame->getFrameNumber() + 1;
            ++shown;
            clip->popFrame();
        }
        EXPECT_FALSE(clip->isFrameDue(next) && next < kFrames) << "frame " << next << " due but not shown";
    }
    EXPECT_TRUE(clip->isFrameDue(kFrames)) << "the clock stopped at " << clip->getTime() << " s";
    if (std::max(pace.usual, pace.longOne) < frameTime) {
        EXPECT_EQ(clip->getNumDroppedFrames(), 0);
        EXPECT_EQ(shown, kFrames);
    } else {
        EXPECT_GT(clip->getNumDroppedFrames(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paces, VideoClockPace,
    ::testing::Values(Pace{"At60HzWithLongFramesAndLateMixing", 1 / 60.0, 0.028, 0.3, 0.75},
                      Pace{"AtAnUnevenPaceBelowAFrame", 0.02, 0.028, 0.5, 0.25},
                      Pace{"InSlowFrames", 0.1, 0.1, 0.0, 0.5}),
    [](const testing::TestParamInfo<Pace>& info) { return std::string(info.param.name); });

}  // namespace
