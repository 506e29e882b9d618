// The audio controller inside a real game in the engine window: created at
// start-up, and closed when the game is deleted after quit, with a streamed
// source still playing; sources released after that make no OpenAL call.
// And where the frame updates the sound: after the animations and the
// game's update, before the game renders.
#include <gtest/gtest.h>

#include "../engine_platform/RecordingGame.h"
#include "../engine_platform/TestDisplay.h"
#include "AudioTestSupport.h"
#include "animation/Animation.h"
#include "animation/AnimationClip.h"
#include "audio/AudioListener.h"
#include "platform/Platform.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Scene.h"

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

// The game's clock, stepped by the test (milliseconds).
double gameClock = 0;

// Slides a node by animation, moves the camera its listener follows in
// each update, and notes in each update and render what the node and
// OpenAL's listener hold then.
class FrameOrderGame : public RecordingGame {
public:
    struct Frame {
        float slidAtUpdate = -1;
        float slidAtRender = -1;
        float eyeAtUpdate = -1;
        ALfloat heardAtRender[3] = {-1, -1, -1};
    };
    std::vector<Frame> frames;

protected:
    void initialize() override
    {
        RecordingGame::initialize();
        // The scene hands its camera only to a listener that exists.
        getAudioListener();
        scene = Scene::create("s");
        eye = scene->addNode("eye");
        Camera* camera = Camera::createPerspective(45.0f, 1.0f, 1.0f, 100.0f);
        eye->setCamera(camera);
        scene->setActiveCamera(camera);
        camera->release();
        slider = Node::create("slider");
        // x runs from 0 to 1000 over a second: it reads the milliseconds played.
        const float from = 0.0f, to = 1000.0f;
        slider->createAnimationFromTo("slide", Transform::ANIMATE_TRANSLATE_X, &from, &to, Curve::LINEAR, 1000)
            ->getClip()
            ->play();
    }
    void update(float elapsed) override
    {
        RecordingGame::update(elapsed);
        Frame frame;
        frame.slidAtUpdate = slider->getTranslation().x;
        frame.eyeAtUpdate = float(frames.size() + 1);
        eye->setTranslation(frame.eyeAtUpdate, 0.0f, 0.0f);
        frames.push_back(frame);
    }
    void render(float elapsed) override
    {
        RecordingGame::render(elapsed);
        Frame& frame = frames.back();
        frame.slidAtRender = slider->getTranslation().x;
        OpenALLock lock;
        alGetListenerfv(AL_POSITION, frame.heardAtRender);
    }
    void finalize() override
    {
        slider->release();
        scene->release();
        RecordingGame::finalize();
    }

private:
    Scene* scene = nullptr;
    Node* eye = nullptr;
    Node* slider = nullptr;
};

TEST(AudioGameTest, AFrameAnimatesThenUpdatesTheGameThenTheSoundAndThenRenders)
{
    useSilentDeviceByDefault();
    gameClock = 0;
    Platform::setClockSource([] { return gameClock; });
    FrameOrderGame game;
    Platform* platform = Platform::create(&game);
    ASSERT_NE(platform, nullptr);
    game.run();
    for (int i = 0; i < 5; ++i) {
        game.frame();
        gameClock += 100.0;
    }
    ASSERT_EQ(game.frames.size(), 5u);
    for (size_t i = 0; i < game.frames.size(); ++i) {
        SCOPED_TRACE(i);
        const FrameOrderGame::Frame& frame = game.frames[i];
        // The animation has stepped before the game's update sees it: the
        // frames come 100 ms apart from the first, where the slide began.
        EXPECT_EQ(frame.slidAtUpdate, 100.0f * float(i));
        EXPECT_EQ(frame.slidAtRender, frame.slidAtUpdate);
        // OpenAL hears where this frame's update put the camera.
        EXPECT_EQ(frame.heardAtRender[0], frame.eyeAtUpdate);
    }
    game.shutdown();
    delete platform;
    Platform::setClockSource(nullptr);
}

}  // namespace
