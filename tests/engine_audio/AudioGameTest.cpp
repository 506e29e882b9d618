// The audio controller inside a real game in the engine window: created at
// start-up, and closed when the game is deleted after quit, with a streamed
// source still playing; sources released after that make no OpenAL call.
#include <gtest/gtest.h>

#include "../engine_platform/RecordingGame.h"
#include "../engine_platform/TestDisplay.h"
#include "AudioTestSupport.h"
#include "audio/AudioListener.h"
#include "platform/Platform.h"

using namespace gameplay;
using namespace audiotest;

namespace {

class PinGlDrivers : public ::testing::Environment {
public:
    void TearDown() override { keepGlDriversLoaded(); }
};
const auto* pinGlDrivers = ::testing::AddGlobalTestEnvironment(new PinGlDrivers);

// Plays a streamed sound from its first frame and quits once the sound has
// been refilled for a while.
class StreamingGame : public RecordingGame {
public:
    AudioSource* music = nullptr;
    bool sawPlaying = false;
    bool sawStreamingThread = false;

protected:
    void initialize() override
    {
        music = AudioSource::create("music.wav", true);
        ASSERT_NE(music, nullptr);
        music->play();
    }
    void update(float) override
    {
        sawPlaying = sawPlaying || music->getState() == AudioSource::PLAYING;
        sawStreamingThread = AudioTestAccess::streamingThreadStarted(getAudioController());
        if (getGameTime() > 400.0)
            quit();
    }
    void render(float) override {}
};

TEST(AudioGameTest, AGameEndedByQuitClosesItsAudioWhenDeleted)
{
    useSilentDeviceByDefault();
    TempFolder folder;
    // Eight 48000-byte chunks of 8-bit mono at 48 kHz: eight seconds.
    folder.write("music.wav", wav(1, 48000, 8, ramp8(8 * 48000)));

    auto* game = new StreamingGame;
    Platform* platform = Platform::create(game);
    ASSERT_NE(platform, nullptr);
    EXPECT_EQ(game->getAudioController(), nullptr);
    EXPECT_EQ(platform->runMessageLoop(), 0);
    EXPECT_TRUE(game->sawPlaying);
    EXPECT_TRUE(game->sawStreamingThread);
    ASSERT_NE(game->getAudioController(), nullptr);
    EXPECT_NE(getOpenALContextStamp(), 0u);

    // No shutdown ran: deleting the game joins the streaming thread and
    // closes the context and the device.
    AudioSource* music = game->music;
    delete platform;
    delete game;
    EXPECT_EQ(getOpenALContextStamp(), 0u);
    EXPECT_EQ(AudioListener::getInstance(), nullptr);
    // The game is gone; releasing its sound touches neither OpenAL nor it.
    music->release();
}

TEST(AudioGameTest, ShutdownDeletesTheControllerAndTheListenerForGood)
{
    useSilentDeviceByDefault();
    RecordingGame game;
    Platform* platform = Platform::create(&game);
    ASSERT_NE(platform, nullptr);
    EXPECT_EQ(game.getAudioListener(), game.getAudioListener());
    EXPECT_EQ(AudioListener::getInstance(), game.getAudioListener());
    game.run();
    game.frame();
    ASSERT_NE(game.getAudioController(), nullptr);

    game.shutdown();
    EXPECT_EQ(game.getAudioController(), nullptr);
    EXPECT_EQ(getOpenALContextStamp(), 0u);
    EXPECT_EQ(AudioListener::getInstance(), nullptr);
    EXPECT_EQ(game.getAudioListener(), nullptr);
    delete platform;
}

}  // namespace
