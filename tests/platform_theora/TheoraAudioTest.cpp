// Sound: decoded only for clips that have an audio interface, handed over
// as float samples, never while the clip is paused, and restarted at the
// sought frame's time.
#include <atomic>

#include "TheoraTestSupport.h"

namespace {

// Records what it is handed and, like the trainer's interface, is the
// clip's clock. The kit calls both sides under the clip's mutex, so the
// plain fields need no lock of their own; the test reads them when the
// clip's workers are idle or gone.
class RecordingAudio : public TheoraAudioInterface, public TheoraTimer {
public:
    RecordingAudio(TheoraVideoClip* owner, int nChannels, int freq) : TheoraAudioInterface(owner, nChannels, freq)
    {
        owner->setTimer(this);
    }
    void queueSamples(float* samples, int count) override
    {
        Inside inside(*this);
        if (paused)
            ++callsWhilePaused;
        for (int i = 0; i < count; ++i) {
            if (samples[i] < -1.0f || samples[i] > 1.0f)
                ++outOfRange;
            if (samples[i] != 0.0f && firstSound < 0)
                firstSound = received;
            ++received;
        }
        total.fetch_add(count);
    }
    // Flat out, as a test needs; the sound is not played anyway.
    float getTime() override { return flatOut ? 1e9f : TheoraTimer::getTime(); }
    // The clock and the sound hand-over must never run at once: the kit
    // serialises them under the clip's mutex. `lastTouch` is written by
    // both without a lock of ours, so the thread sanitizer sees any overlap.
    void updateTimer(float timeDelta) override
    {
        Inside inside(*this);
        TheoraTimer::updateTimer(timeDelta);
    }

    int channelCount() const { return channels; }
    int rate() const { return frequency; }
    std::atomic<long> total{0};
    long received = 0;
    long firstSound = -1;
    int callsWhilePaused = 0;
    int outOfRange = 0;
    // Set by the test while a worker may read the clock (choosing what to
    // decode), without the clip's mutex.
    std::atomic<bool> flatOut{false};
    std::atomic<int> overlaps{0};

private:
    struct Inside {
        explicit Inside(RecordingAudio& a) : audio(a)
        {
            if (audio.inside.fetch_add(1) != 0)
                ++audio.overlaps;
            ++audio.lastTouch;
        }
        ~Inside() { audio.inside.fetch_sub(1); }
        RecordingAudio& audio;
    };
    std::atomic<int> inside{0};
    long lastTouch = 0;
};

class RecordingFactory : public TheoraAudioInterfaceFactory {
public:
    TheoraAudioInterface* createInterface(TheoraVideoClip* owner, int nChannels, int freq) override
    {
        last = new RecordingAudio(owner, nChannels, freq);
        return last;
    }
    RecordingAudio* last = nullptr;
};

struct SoundClip {
    int channels, rate, frames;
};

class Sound : public ::testing::TestWithParam<SoundClip> {
protected:
    void SetUp() override
    {
        testvideo::VideoSpec spec;
        spec.width = 96;
        spec.height = 64;
        spec.fpsNumerator = 25;
        spec.frames = GetParam().frames;
        spec.audioChannels = GetParam().channels;
        spec.audioRate = GetParam().rate;
        info = makeClip("sound.ogv", spec);
    }

    // The clip with its recording interface; null (and a failure) when
    // either is missing.
    TheoraVideoClip* openClip(RecordingAudio*& audio)
    {
        manager.setAudioInterfaceFactory(&factory);
        TheoraVideoClip* clip = manager.createVideoClip("sound.ogv");
        audio = factory.last;
        EXPECT_NE(clip, nullptr);
        EXPECT_NE(audio, nullptr);
        return clip && audio ? clip : nullptr;
    }

    void playToTheEnd(TheoraVideoClip* clip)
    {
        while (TheoraVideoFrame* frame = waitForFrame(manager, clip)) {
            (void)frame;
            clip->popFrame();
            if (clip->isDone())
                break;
        }
        ASSERT_TRUE(clip->isDone());
    }

    TempFolder folder;
    testvideo::VideoInfo info;
    RecordingFactory factory;
    TheoraVideoManager manager;
};

TEST_P(Sound, SampleCountMatchesTheDuration)
{
    RecordingAudio* audio = nullptr;
    TheoraVideoClip* clip = openClip(audio);
    ASSERT_NE(clip, nullptr);
    clip->setAutoRestart(false);
    EXPECT_EQ(clip->getAudioInterface(), audio);
    EXPECT_EQ(clip->getTimer(), audio);
    EXPECT_EQ(audio->channelCount(), GetParam().channels);
    EXPECT_EQ(audio->rate(), GetParam().rate);
    audio->flatOut = true;
    playToTheEnd(clip);

    const double expected = clip->getDuration() * GetParam().rate * GetParam().channels;
    EXPECT_NEAR(double(audio->total.load()), expected, expected * 0.03);
    EXPECT_EQ(audio->total.load() % GetParam().channels, 0);
    EXPECT_EQ(audio->outOfRange, 0);
    EXPECT_EQ(audio->callsWhilePaused, 0);
    EXPECT_EQ(audio->overlaps.load(), 0);
}

// After a seek the sound starts at the sought frame's time: what arrives
// up to the end is the rest of the clip's sound, not all of it.
TEST_P(Sound, SeekRestartsTheSoundAtTheFramesTime)
{
    RecordingAudio* audio = nullptr;
    TheoraVideoClip* clip = openClip(audio);
    ASSERT_NE(clip, nullptr);
    clip->setAutoRestart(false);
    clip->pause();  // from here on, nothing is handed out before the seek
    const long base = audio->total.load();
    audio->flatOut = true;
    const int from = info.frameCount / 2;
    clip->seekToFrame(from);
    clip->play();
    TheoraVideoFrame* frame = waitForFrame(manager, clip);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getFrameNumber(), from);
    playToTheEnd(clip);
    const double expected = (clip->getDuration() - from / clip->getFPS()) * GetParam().rate * GetParam().channels;
    EXPECT_NEAR(double(audio->total.load() - base), expected, expected * 0.05);
}

// A paused clip hands out no sound, however long it waits; playing again
// hands out what was held back.
TEST_P(Sound, PausedClipHandsOutNoSound)
{
    RecordingAudio* audio = nullptr;
    TheoraVideoClip* clip = openClip(audio);
    ASSERT_NE(clip, nullptr);
    clip->pause();
    const long atPause = audio->total.load();
    clip->seekToFrame(3);
    ASSERT_NE(waitForFrame(manager, clip), nullptr);
    waitUntilSettled(clip, 2);
    for (int i = 0; i < 5; ++i)
        manager.update(0.1f);
    EXPECT_EQ(audio->total.load(), atPause);
    EXPECT_EQ(audio->callsWhilePaused, 0);

    clip->play();
    // Sound pages may lie a second ahead of the picture: play on until some
    // arrives.
    while (audio->total.load() == atPause && !clip->isDone()) {
        manager.update(0.04f);
        if (!waitForFrame(manager, clip))
            break;
        clip->popFrame();
    }
    EXPECT_GT(audio->total.load(), atPause);
    EXPECT_EQ(audio->callsWhilePaused, 0);
}

// Pausing a clip with a full queue drops frames past the short queue and
// decodes them again later; their sound, already handed out, is not handed
// out twice, and none goes missing.
TEST_P(Sound, PauseWithAFullQueueHandsOutEverySampleOnce)
{
    RecordingAudio* audio = nullptr;
    TheoraVideoClip* clip = openClip(audio);
    ASSERT_NE(clip, nullptr);
    clip->setAutoRestart(false);
    audio->flatOut = true;
    waitUntilSettled(clip, 8);
    ASSERT_EQ(clip->getNumReadyFrames(), 8);
    clip->pause();
    EXPECT_LE(clip->getNumReadyFrames(), 2);
    clip->play();
    playToTheEnd(clip);
    const double expected = clip->getDuration() * GetParam().rate * GetParam().channels;
    EXPECT_NEAR(double(audio->total.load()), expected, expected * 0.03);
    EXPECT_EQ(audio->callsWhilePaused, 0);
}

// The sound for the first frames is handed out with them, even where the
// file puts its first sound page a second later than those frames.
TEST_P(Sound, SoundArrivesWithTheFramesItPlaysWith)
{
    RecordingAudio* audio = nullptr;
    TheoraVideoClip* clip = openClip(audio);
    ASSERT_NE(clip, nullptr);
    TheoraVideoFrame* frame = waitForFrame(manager, clip);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getFrameNumber(), 0);
    waitUntilSettled(clip, 8);
    // Half a second of sound at least, though only 8 frames (a third of a
    // second) are decoded.
    EXPECT_GE(audio->total.load(), long(GetParam().rate * GetParam().channels / 2));
}

// Without a factory the clip has no interface and the sound is skipped.
TEST_P(Sound, WithoutAFactoryTheSoundIsSkipped)
{
    FlatOutTimer timer;
    TheoraVideoManager silent;
    TheoraVideoClip* clip = silent.createVideoClip("sound.ogv");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->getAudioInterface(), nullptr);
    clip->setAutoRestart(false);
    clip->setTimer(&timer);
    int frames = 0;
    while (waitForFrame(silent, clip)) {
        clip->popFrame();
        ++frames;
        if (clip->isDone())
            break;
    }
    EXPECT_EQ(frames, info.frameCount);
    silent.destroyVideoClip(clip);
}

INSTANTIATE_TEST_SUITE_P(Clips, Sound,
                         ::testing::Values(SoundClip{2, 44100, 50}, SoundClip{1, 22050, 40}, SoundClip{2, 48000, 75}));

}  // namespace
