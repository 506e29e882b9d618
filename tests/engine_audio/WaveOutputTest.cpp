// What OpenAL really plays, read back from the file its wave-writer device
// writes (32-bit float stereo at 44100 Hz, complete once the device has
// closed). The file is read here by hand, not with the engine's reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "AudioTestSupport.h"

using namespace gameplay;
using namespace audiotest;

namespace {

constexpr int kRate = 44100;
constexpr double kSoundHz = 1000.0;
constexpr double kOtherHz = 3000.0;

// 16-bit mono samples of a sine tone.
std::string tone16(double hz, int samples, double amplitude = 0.5)
{
    std::string bytes;
    for (int i = 0; i < samples; ++i)
        bytes += u16(uint16_t(int16_t(std::lround(amplitude * 32767 * std::sin(2 * M_PI * hz * i / kRate)))));
    return bytes;
}

struct Output {
    uint16_t formatTag = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    std::vector<float> left;  // the first channel
};

Output readOutput()
{
    std::ifstream in(WAVE_OUTPUT, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto at16 = [&](size_t i) { return uint16_t(uint8_t(file[i]) | uint8_t(file[i + 1]) << 8); };
    const auto at32 = [&](size_t i) { return uint32_t(at16(i)) | uint32_t(at16(i + 2)) << 16; };
    Output out;
    if (file.size() < 12 || file.compare(0, 4, "RIFF") != 0)
        return out;
    for (size_t at = 12; at + 8 <= file.size();) {
        const std::string id = file.substr(at, 4);
        const uint32_t size = at32(at + 4);
        const size_t body = at + 8;
        if (id == "fmt ") {
            out.formatTag = at16(body);
            out.channels = at16(body + 2);
            out.rate = at32(body + 4);
            out.bits = at16(body + 14);
        } else if (id == "data" && out.channels > 0) {
            const size_t frame = size_t(out.channels) * 4;
            for (size_t i = body; i + frame <= body + size && i + frame <= file.size(); i += frame) {
                float v;
                std::memcpy(&v, file.data() + i, 4);
                out.left.push_back(v);
            }
        }
        at = body + size + (size & 1);
    }
    return out;
}

// The stretch between the first and the last sample that is not silent.
std::vector<float> heard(const std::vector<float>& samples)
{
    const auto loud = [](float v) { return std::fabs(v) > 1e-3f; };
    const auto first = std::find_if(samples.begin(), samples.end(), loud);
    const auto last = std::find_if(samples.rbegin(), samples.rend(), loud).base();
    return first < last ? std::vector<float>(first, last) : std::vector<float>();
}

// The share of the stretch's energy at one frequency (Goertzel).
double shareAt(const std::vector<float>& samples, double hz)
{
    const double w = 2 * M_PI * hz / kRate;
    double s1 = 0, s2 = 0, total = 0;
    for (float v : samples) {
        const double s0 = v + 2 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s0;
        total += double(v) * v;
    }
    const double power = s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2;
    return total > 0 ? 2 * power / (samples.size() * total) : 0;
}

class WaveOutputTest : public AudioTest {
protected:
    // Plays the file to its end and closes the device, which completes the
    // written file.
    Output play(const char* name, bool streamed)
    {
        AudioSource* source = AudioSource::create(name, streamed);
        EXPECT_NE(source, nullptr);
        if (!source)
            return {};
        source->play();
        EXPECT_TRUE(waitFor([&] { return source->getState() == AudioSource::STOPPED; }, std::chrono::seconds(30)));
        source->release();
        controller.finalize();
        return readOutput();
    }

    static void expectFloatStereo(const Output& out)
    {
        EXPECT_EQ(out.formatTag, 0xFFFE);
        EXPECT_EQ(out.channels, 2);
        EXPECT_EQ(out.bits, 32);
        EXPECT_EQ(out.rate, 44100u);
    }
};

TEST_F(WaveOutputTest, APlayedSoundIsWhatTheDeviceWrites)
{
    const int samples = kRate / 2;
    write("tone.wav", wav(1, kRate, 16, tone16(kSoundHz, samples)));
    const Output out = play("tone.wav", false);
    expectFloatStereo(out);

    const std::vector<float> sound = heard(out.left);
    EXPECT_NEAR(double(sound.size()), samples, samples * 0.05);
    EXPECT_GT(shareAt(sound, kSoundHz), 0.9);
}

TEST_F(WaveOutputTest, AStreamedSoundEndsWithItsDataChunk)
{
    // Three and a bit chunks of sound, then a chunk of the file that is not
    // sound but would be heard as another tone.
    const int samples = kRate * 3 / 2;
    write("stream.wav", riff(chunk("fmt ", fmtBody(1, kRate, 16)) + chunk("data", tone16(kSoundHz, samples)) +
                             chunk("junk", tone16(kOtherHz, 24000, 0.9))));
    const Output out = play("stream.wav", true);
    expectFloatStereo(out);

    const std::vector<float> sound = heard(out.left);
    EXPECT_NEAR(double(sound.size()), samples, samples * 0.05);
    EXPECT_GT(shareAt(sound, kSoundHz), 0.9);
    EXPECT_LT(shareAt(sound, kOtherHz), 0.01);
}

}  // namespace
