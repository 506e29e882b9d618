// A file another encoder made (ffmpeg's libtheora encoding of its test
// pattern) decodes to the same pictures as ffmpeg's own decoder shows:
// same frame count, PSNR above 40 dB on every frame.
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "TheoraTestSupport.h"

namespace {

bool haveFfmpeg()
{
    // std::system returns the shell's exit status, which is zero only when an ffmpeg binary ran;
    // its output is discarded, so a missing ffmpeg just skips the test.
    return std::system("ffmpeg -version >/dev/null 2>&1") == 0;
}

// Sums squared byte differences over n bytes and turns the mean into decibels against a peak of
// 255. If every byte differs by 1, the mean is 1 and the result is 10·log10(65025) ≈ 48.1 dB,
// which passes the 40 dB check.
double psnr(const uint8_t* a, const uint8_t* b, size_t n)
{
    double sum = 0;
    for (size_t i = 0; i < n; ++i) {
        const double d = double(a[i]) - double(b[i]);
        sum += d * d;
    }
    // Identical buffers would divide by zero, so an exact match returns 99, the same value `worst`
    // starts from.
    if (sum == 0)
        return 99.0;
    return 10.0 * std::log10(255.0 * 255.0 / (sum / double(n)));
}

struct ReferenceCase {
    const char* name;
    const char* source;
    int width, height;
};

class FfmpegReference : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(FfmpegReference, FramesMatchFfmpegsDecode)
{
    if (!haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed: the comparison with its decoder is skipped";
    const ReferenceCase c = GetParam();
    TempFolder folder;
    // Writes 50 frames of the lavfi source as Theora at quality 8 with a keyframe at most every 15
    // frames, into ref.ogv relative to the current directory.
    const std::string encode = "ffmpeg -v error -y -f lavfi -i " + std::string(c.source) +
                               " -frames:v 50 -c:v libtheora -q:v 8 -g 15 ref.ogv";
    ASSERT_EQ(std::system(encode.c_str()), 0) << encode;
    // Passthrough keeps every decoded frame without duplicating or dropping, so the raw file holds
    // one rgb24 picture (3 bytes per pixel) per frame in the file.
    const std::string decode =
        "ffmpeg -v error -y -i ref.ogv -fps_mode passthrough -f rawvideo -pix_fmt rgb24 ref.rgb";
    ASSERT_EQ(std::system(decode.c_str()), 0) << decode;
    std::ifstream in("ref.rgb", std::ios::binary);
    const std::string reference((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t frameBytes = size_t(c.width) * c.height * 3;
    // A partial frame would mean a size mismatch. At 200x120, each frame is 72000 bytes, so 50
    // frames make 3600000 bytes.
    ASSERT_EQ(reference.size() % frameBytes, 0u);
    const int referenceFrames = int(reference.size() / frameBytes);
    ASSERT_GT(referenceFrames, 0);

    FlatOutTimer timer;
    TheoraVideoManager manager;
    TheoraVideoClip* clip = manager.createVideoClip("ref.ogv");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->getWidth(), c.width);
    EXPECT_EQ(clip->getHeight(), c.height);
    EXPECT_EQ(clip->getNumFrames(), referenceFrames);
    // With no restart, isDone ends the loop after the last frame. The far-ahead timer makes each
    // decoded frame due at once.
    clip->setAutoRestart(false);
    clip->setTimer(&timer);
    int count = 0;
    double worst = 99.0;
    while (TheoraVideoFrame* frame = waitForFrame(manager, clip)) {
        EXPECT_EQ(frame->getFrameNumber(), count);
        // Frames beyond the reference count are still counted but not compared, since that would
        // read past the buffer.
        if (count < referenceFrames) {
            const double p = psnr(frame->getBuffer(),
                                  reinterpret_cast<const uint8_t*>(reference.data()) + size_t(count) * frameBytes,
                                  frameBytes);
            EXPECT_GT(p, 40.0) << "frame " << count;
            worst = std::min(worst, p);
        }
        ++count;
        clip->popFrame();
        if (clip->isDone())
            break;
    }
    EXPECT_EQ(count, referenceFrames);
    RecordProperty("worst_psnr", std::to_string(worst));
    std::printf("worst PSNR %.2f dB over %d frames\n", worst, count);

    // A seek lands on the same picture as playing through does.
    const int target = referenceFrames * 2 / 3;
    // With 50 frames the target is 33, reached backwards after the clip has played to its end.
    clip->seekToFrame(target);
    TheoraVideoFrame* frame = waitForFrame(manager, clip);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getFrameNumber(), target);
    EXPECT_GT(psnr(frame->getBuffer(), reinterpret_cast<const uint8_t*>(reference.data()) + size_t(target) * frameBytes,
                   frameBytes),
              40.0);
}

// The lambda names each instance after its case, for example
// FfmpegReference.FramesMatchFfmpegsDecode/Gradients.
INSTANTIATE_TEST_SUITE_P(Sources, FfmpegReference,
                         ::testing::Values(ReferenceCase{"TestPattern", "testsrc=size=200x120:rate=25", 200, 120},
                                           ReferenceCase{"Gradients", "testsrc2=size=352x198:rate=30", 352, 198}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
