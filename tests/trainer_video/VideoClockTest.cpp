// A clip's clock as its sound gives it, on an OpenAL loopback device: the
// test mixes the sound itself, so the sound moves on only when the test
// says and the clock is checked against where the sound really is.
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

// The clock is where the sound is after a sound buffer was played out
// (counted from the played samples and the source's offset), and runs on by
// the game's time between such readings. A game frame that plays out
// buffers is not counted again on top of them.
TEST(VideoClock, TheClockIsWhereTheSoundIs)
{
    TempFolder folder;
    LoopbackAudio audio(kRate);
    ASSERT_TRUE(audio.ok()) << "no OpenAL loopback device";
    testvideo::VideoSpec spec;
    spec.width = 160;
    spec.height = 90;
    spec.frames = 100;
    spec.fpsNumerator = 25;
    spec.audioChannels = 1;
    spec.audioRate = kRate;
    std::string error;
    ASSERT_TRUE(testvideo::writeVideo("tone.ogv", spec, nullptr, &error)) << error;

    OpenAL_AudioInterfaceFactory factory;
    TheoraVideoManager manager;
    manager.setAudioInterfaceFactory(&factory);
    TheoraVideoClip* clip = manager.createVideoClip("tone.ogv", TheoraOutputRgb, 8, 0, true);
    ASSERT_NE(clip, nullptr);
    ASSERT_NE(clip->getAudioInterface(), nullptr);
    clip->setAutoRestart(false);
    clip->play();
    // A full frame queue: the sound is decoded half a second past each
    // frame, so well over a second of it is queued by then.
    waitUntilSettled(clip, 8);
    ASSERT_EQ(clip->getNumReadyFrames(), 8);

    struct Step {
        double played;  // seconds of sound mixed before the game frame
        float frame;    // the game frame's time
        float clock;    // the clock after it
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
        SCOPED_TRACE(s.clock);
        audio.play(s.played);
        manager.update(s.frame);
        EXPECT_NEAR(clip->getTime(), s.clock, 0.002);
    }
}

}  // namespace
