// A file whose sound lies seconds after the pictures it plays with: reading
// ahead for a clip's first sound passes those pictures' pages, which wait
// outside the picture stream until their frames are decoded, and a seek
// forgets them. Driven through the decoder as a clip's worker drives it.
#include <algorithm>
#include <vector>

#include "TheoraTestSupport.h"
#include "theora/TheoraDecoder.h"
#include "theora/YCbCrToRgb.h"

namespace {

class LateSound : public ::testing::Test {
protected:
    static constexpr int kFps = 30;
    static constexpr int kRate = 22050;

    void SetUp() override
    {
        testvideo::VideoSpec spec;
        spec.width = 160;
        spec.height = 96;
        spec.fpsNumerator = kFps;
        spec.frames = 240;
        spec.keyframeInterval = 16;
        spec.audioChannels = 1;
        spec.audioRate = kRate;
        spec.audioPagesLate = 4.0;
        info = makeClip("late.ogv", spec);
        ASSERT_EQ(info.frameCount, spec.frames);
    }

    // The decoder after a clip's first step: frame 0 decoded, then the sound
    // read ahead for it. `streamedBefore`: what had entered the picture
    // stream before the read ahead.
    void firstStep(TheoraDecoder& decoder, int64_t* streamedBefore = nullptr)
    {
        std::string error;
        ASSERT_TRUE(decoder.open("late.ogv", true, error)) << error;
        ASSERT_TRUE(decoder.hasAudio());
        ASSERT_EQ(nextPicture(decoder), 0);
        if (streamedBefore)
            *streamedBefore = decoder.videoBytesStreamed();
        decoder.readAudioAhead(0);
    }

    // Decodes the next frame; its number, after checking that the picture
    // carries it. -1 at the end of the stream.
    int nextPicture(TheoraDecoder& decoder)
    {
        th_ycbcr_buffer planes;
        int number = -1;
        if (!decoder.decodeFrame(planes, number))
            return -1;
        std::vector<uint8_t> rgb(size_t(decoder.width()) * decoder.height() * 3);
        convertYCbCrToRgb(planes, decoder.region(), rgb.data(), decoder.width() * 3, 0, decoder.height());
        const int painted = testvideo::readFrameNumber(rgb.data(), decoder.width(), decoder.height(),
                                                       decoder.width() * 3);
        EXPECT_TRUE(number >= 0 && number < info.frameCount && painted == info.paintedNumber[size_t(number)])
            << "frame " << number << " shows the picture of frame " << painted;
        return number;
    }

    TempFolder folder;
    testvideo::VideoInfo info;
};

// The pages passed on the way to the sound would otherwise pile up in the
// picture stream, whose buffer is copied again at every page that enters.
TEST_F(LateSound, TheReadAheadPutsNoPictureIntoTheStream)
{
    TheoraDecoder decoder;
    int64_t streamedBefore = 0;
    firstStep(decoder, &streamedBefore);
    if (HasFatalFailure())
        return;
    std::vector<float> sound;
    decoder.takeAudio(sound);
    // It did read past seconds of pictures: half a second of sound is there.
    EXPECT_GE(sound.size(), size_t(kRate / 2));
    EXPECT_GT(decoder.videoPagesHeld(), 0u);
    EXPECT_EQ(decoder.videoBytesStreamed(), streamedBefore)
        << "video pages entered the picture stream during the read ahead";

    // The held pages go in as their frames come: every frame, in order.
    for (int expected = 1; expected < info.frameCount; ++expected)
        ASSERT_EQ(nextPicture(decoder), expected);
    EXPECT_EQ(nextPicture(decoder), -1);
    EXPECT_EQ(decoder.videoPagesHeld(), 0u);
}

// A seek made while those pages still wait decodes from the sought point,
// not from the pages held before it.
TEST_F(LateSound, ASeekWhilePagesWaitForTheSoundGivesTheSoughtFrame)
{
    // Back to the start, the next frame, within the held stretch, on the
    // first keyframe after that, and past the stretch.
    const auto keyframe = std::upper_bound(info.keyframes.begin(), info.keyframes.end(), 50);
    ASSERT_NE(keyframe, info.keyframes.end());
    for (const int target : {0, 1, 50, *keyframe, info.frameCount - 10}) {
        SCOPED_TRACE("seek to " + std::to_string(target));
        TheoraDecoder decoder;
        firstStep(decoder);
        if (HasFatalFailure())
            return;
        ASSERT_GT(decoder.videoPagesHeld(), 0u);
        decoder.seek(target);
        EXPECT_EQ(nextPicture(decoder), target);
        EXPECT_EQ(nextPicture(decoder), target + 1);
    }
}

}  // namespace
