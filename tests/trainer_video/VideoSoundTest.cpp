// What a clip's sound really plays, through OpenAL's wave-writer device:
// the file it writes (complete once the device closes) is read back and its
// loud and silent stretches and its tone measured. Each case plays in real
// time, since OpenAL's clock is the clip's clock.
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#include "TestVideo.h"
#include "VideoTestSupport.h"
#include "audio/AudioController.h"
#include "theora/TheoraVideoManager.h"
#include "video/OpenAL_AudioInterface.h"
#include "video/VideoKit.h"

namespace {

// The first channel of the wave file's samples (32-bit float or 16-bit),
// and its rate.
struct Wave {
    int rate = 0;
    std::vector<float> samples;
};

Wave readWave(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto u16 = [&](size_t i) { return unsigned(uint8_t(f[i])) | unsigned(uint8_t(f[i + 1])) << 8; };
    const auto u32 = [&](size_t i) { return u16(i) | u16(i + 2) << 16; };
    Wave wave;
    unsigned channels = 0, bits = 0;
    for (size_t at = 12; f.size() >= 12 && at + 8 <= f.size();) {
        const std::string id = f.substr(at, 4);
        const size_t size = u32(at + 4), body = at + 8;
        if (id == "fmt ") {
            channels = u16(body + 2);
            wave.rate = int(u32(body + 4));
            bits = u16(body + 14);
        } else if (id == "data" && channels > 0 && (bits == 32 || bits == 16)) {
            const size_t frame = channels * bits / 8;
            for (size_t i = body; i + frame <= std::min(body + size, f.size()); i += frame) {
                if (bits == 32) {
                    float v;
                    std::memcpy(&v, f.data() + i, 4);
                    wave.samples.push_back(v);
                } else {
                    wave.samples.push_back(float(int16_t(u16(i))) / 32768.0f);
                }
            }
        }
        at = body + size + (size & 1);
    }
    return wave;
}

bool loud(float v) { return std::fabs(v) > 1e-3f; }

// Seconds from the first to the last loud sample.
double heardSeconds(const Wave& w)
{
    const auto first = std::find_if(w.samples.begin(), w.samples.end(), loud);
    const auto last = std::find_if(w.samples.rbegin(), w.samples.rend(), loud).base();
    return first < last ? double(last - first) / w.rate : 0.0;
}

// The longest silent run, in seconds, between loud samples.
double longestGap(const Wave& w)
{
    size_t best = 0, run = 0;
    bool started = false;
    for (float v : w.samples) {
        if (loud(v)) {
            if (started)
                best = std::max(best, run);
            started = true;
            run = 0;
        } else {
            ++run;
        }
    }
    return double(best) / w.rate;
}

// The share of the energy at `hz` (Goertzel), 0 to 1, in the middle one of
// the windows of 4096 loud samples (stretches apart need not be in phase).
double shareAt(const Wave& w, double hz)
{
    constexpr size_t kWindow = 4096;
    const double k = 2 * std::cos(2 * M_PI * hz / w.rate);
    std::vector<double> shares;
    for (size_t at = 0; at + kWindow <= w.samples.size(); at += kWindow) {
        double s1 = 0, s2 = 0, energy = 0;
        bool allLoud = true;
        for (size_t i = at; i < at + kWindow; ++i) {
            const double v = w.samples[i];
            allLoud = allLoud && std::fabs(v) > 1e-2;
            const double s = v + k * s1 - s2;
            s2 = s1;
            s1 = s;
            energy += v * v;
        }
        if (allLoud || energy > 1.0)
            shares.push_back(2 * (s1 * s1 + s2 * s2 - k * s1 * s2) / (double(kWindow) * energy));
    }
    if (shares.empty())
        return 0.0;
    std::nth_element(shares.begin(), shares.begin() + shares.size() / 2, shares.end());
    return shares[shares.size() / 2];
}

// The level of the loud samples, in dB of full scale (RMS), over the whole
// stretches between the first and the last tenth of a second of sound.
double loudLevelDb(const Wave& w)
{
    const auto first = std::find_if(w.samples.begin(), w.samples.end(), loud);
    const auto last = std::find_if(w.samples.rbegin(), w.samples.rend(), loud).base();
    const ptrdiff_t margin = w.rate / 10;
    if (last - first <= 2 * margin)
        return -200;
    double energy = 0;
    for (auto it = first + margin; it != last - margin; ++it)
        energy += double(*it) * *it;
    return 10 * std::log10(energy / double(last - first - 2 * margin));
}

}  // namespace

class VideoSoundTest : public VideoPlayerTest {
protected:
    VideoSoundTest()
    {
        audio.initialize();
        player = VideoManager::create(createTheoraKit(2), std::make_shared<OpenAL_AudioInterfaceFactory>(),
                                      gl.width(), gl.height());
        EXPECT_TRUE(player);
        setVideoManager(player);
        player->setSceneName("Range");
    }

    // A 4 s clip with a 440 Hz tone (550 Hz on a second channel).
    int loadClip(const std::string& name, int channels, int rate)
    {
        testvideo::VideoSpec spec;
        spec.width = 160;
        spec.height = 90;
        spec.frames = 100;
        spec.fpsNumerator = 25;
        spec.audioChannels = channels;
        spec.audioRate = rate;
        std::filesystem::create_directories("Scenes/Range");
        std::string error;
        EXPECT_TRUE(testvideo::writeVideo("Scenes/Range/" + name, spec, nullptr, &error)) << error;
        return player->loadVideo(name, -1);
    }

    // Runs the game's frames for `seconds` of real time.
    void runFor(double seconds) { run(seconds, INT32_MAX); }
    // Runs them until the clip on screen shows `frame` (or a generous time
    // has passed on a loaded machine).
    void runUntilFrame(int frame) { run(10.0, frame); }
    void run(double seconds, int untilFrame)
    {
        auto last = std::chrono::steady_clock::now();
        const auto end = last + std::chrono::duration<double>(seconds);
        while (player->getCurrentFrame() < untilFrame && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const auto now = std::chrono::steady_clock::now();
            player->update(std::chrono::duration<float>(now - last).count());
            player->render();
            last = now;
        }
    }

    // Closes the device, which completes the written file.
    Wave finish()
    {
        setVideoManager(nullptr);
        player.reset();
        audio.finalize();
        return readWave(WAVE_OUTPUT);
    }

    gameplay::AudioController audio;
};

TEST_F(VideoSoundTest, AClipsToneIsPlayedAndPausingSilencesIt)
{
    const int key = loadClip("A.ogv", 1, 44100);
    ASSERT_NE(key, -1);
    player->playClip(0, player->findClip(key));
    // The clock follows the sound: ten frames shown, 0.4 s of tone played,
    // however long a loaded machine took to start it.
    runUntilFrame(10);
    const int shownBeforePause = player->getCurrentFrame();
    ASSERT_GE(shownBeforePause, 10) << "the clip did not play";
    const auto pausedAt = std::chrono::steady_clock::now();
    player->setCurrentPaused(true);
    runFor(1.0);
    EXPECT_EQ(player->getCurrentFrame(), shownBeforePause);  // the clock held
    player->setCurrentPaused(false);
    const double paused = std::chrono::duration<double>(std::chrono::steady_clock::now() - pausedAt).count();
    runFor(0.8);
    runUntilFrame(shownBeforePause + 10);
    EXPECT_GE(player->getCurrentFrame(), shownBeforePause + 10);
    player->stop();
    const Wave wave = finish();
    ASSERT_GT(wave.rate, 0);
    EXPECT_GT(shareAt(wave, 440), 0.5);
    // Tone on both sides of the silence the pause held, as long as it was.
    EXPECT_GT(longestGap(wave), paused - 0.2);
    EXPECT_LT(longestGap(wave), paused + 0.3);
    EXPECT_GT(heardSeconds(wave), longestGap(wave) + 0.6);
}

TEST_F(VideoSoundTest, TheReplayIsSilent)
{
    const int key = loadClip("A.ogv", 2, 44100);
    ASSERT_NE(key, -1);
    scene->branchManager->segments = {{"A.ogv", 60, 0}};
    player->startReplay();
    player->resumeReplay();
    // The replay steps every frame: as fast as the clip is decoded.
    for (int i = 0; i < 1000 && player->getCurrentFrame() <= 30; ++i) {
        player->update(0.04f);
        player->render();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_GT(player->getCurrentFrame(), 30);
    const Wave wave = finish();
    ASSERT_GT(wave.rate, 0);
    EXPECT_EQ(heardSeconds(wave), 0.0);
}

// Every rate and channel count a clip may bring plays without an OpenAL
// error (stereo at 11,025 Hz needs buffers of whole sample frames), and the
// picture follows its sound.
TEST_F(VideoSoundTest, CommonRatesAndChannelCountsPlay)
{
    struct Case {
        int channels, rate;
    };
    const Case cases[] = {{1, 11025}, {2, 11025}, {1, 22050}, {2, 22050}, {1, 44100}, {2, 44100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels at " << c.rate);
        const std::string name = std::to_string(c.channels) + "-" + std::to_string(c.rate) + ".ogv";
        const int key = loadClip(name, c.channels, c.rate);
        ASSERT_NE(key, -1);
        player->playClip(0, player->findClip(key));
        runUntilFrame(8);
        EXPECT_GE(player->getCurrentFrame(), 8);
        player->stop();
    }
    const std::string log = finishLog();
    EXPECT_EQ(log.find("Unable"), std::string::npos) << log;
    const Wave wave = finish();
    EXPECT_GT(heardSeconds(wave), 2.0);
}

TEST_F(VideoSoundTest, AbsurdSoundHeadersLeaveTheClipSilent)
{
    OpenAL_AudioInterfaceFactory factory;
    struct Case {
        int channels, rate;
    };
    const Case refused[] = {{0, 44100}, {3, 44100}, {6, 48000}, {1, 7999}, {2, 192001}, {1, -44100}};
    // Any clip serves as the owner: nothing is made for it.
    testvideo::VideoSpec spec;
    spec.width = 64;
    spec.height = 32;
    spec.frames = 2;
    std::string error;
    ASSERT_TRUE(testvideo::writeVideo("owner.ogv", spec, nullptr, &error)) << error;
    TheoraVideoManager kit;
    TheoraVideoClip* owner = kit.createVideoClip("owner.ogv");
    ASSERT_TRUE(owner);
    for (const Case& c : refused) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels at " << c.rate);
        EXPECT_EQ(factory.createInterface(owner, c.channels, c.rate), nullptr);
    }
    EXPECT_NE(finishLog().find("Unable to play the sound of owner.ogv: 3 channels at 44100 Hz"), std::string::npos);
}

// A clip plays at its file's level: the writer's tone is 0.3 of full scale
// (-13.5 dB RMS) on every channel, and a mono clip, played to a stereo
// device, is heard at that level on each side, as a stereo one is.
class VideoSoundLevel : public VideoSoundTest, public ::testing::WithParamInterface<int> {};

TEST_P(VideoSoundLevel, AtTheFilesLevel)
{
    const int key = loadClip("Level.ogv", GetParam(), 44100);
    ASSERT_NE(key, -1);
    player->playClip(0, player->findClip(key));
    runUntilFrame(60);
    player->stop();
    const Wave wave = finish();
    ASSERT_GT(wave.rate, 0);
    EXPECT_NEAR(loudLevelDb(wave), 20 * std::log10(0.3 / std::sqrt(2.0)), 0.5);
}

INSTANTIATE_TEST_SUITE_P(Channels, VideoSoundLevel, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? "Mono" : "Stereo"; });
