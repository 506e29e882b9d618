// Sources on the silent OpenAL device: their states, the controller's sets,
// streaming (a full queue refilled while playing, looping by rewinding),
// ".audio" descriptions, and releases after the context has closed. Then
// streamed sources on a device mixed by hand, updated where the test says.
#include <gtest/gtest.h>

#include <cstring>

#include "../engine_base/EngineTestSupport.h"
#include "AudioTestSupport.h"
#include "TestSound.h"
#include "core/Properties.h"
#include "support/FatalUnwinding.h"
#include "support/LoopbackAudio.h"

using namespace gameplay;
using namespace audiotest;
using enginetest::engineMessage;

namespace {

class AudioSourceTest : public AudioTest {
protected:
    // 8-bit mono at a high rate, so a 48000-byte chunk plays in 0.25 s:
    // quick, yet long enough for the first streaming pass to come before
    // the first chunk has played, even in a sanitizer build.
    static constexpr uint32_t kFastRate = 192000;

    void writeChunks(const std::string& name, double chunks)
    {
        write(name, wav(1, kFastRate, 8, ramp8(size_t(chunks * AudioBuffer::STREAMING_BUFFER_SIZE))));
    }

    static ALuint alSource(AudioSource* s) { return AudioTestAccess::source(s); }
};

// Follows a playing streamed source for `span` or until it stops: the most
// buffers it had queued, how often its file went back (rewinds), and where
// the file stood at the end.
struct QueueWatch {
    int mostQueued = 0;
    int rewinds = 0;
    long lastPosition = 0;
    bool stillPlaying = false;
};

QueueWatch watchQueue(AudioSource* source, std::chrono::milliseconds span)
{
    QueueWatch watch;
    const ALuint name = AudioTestAccess::source(source);
    const AudioBuffer* buffer = AudioTestAccess::buffer(source);
    watch.lastPosition = AudioTestAccess::streamPosition(buffer);
    waitFor(
        [&] {
            watch.mostQueued = std::max(watch.mostQueued, sourceValue(name, AL_BUFFERS_QUEUED));
            // Read under the streaming thread's feet: only ever compared.
            const long position = AudioTestAccess::streamPosition(buffer);
            if (position < watch.lastPosition)
                ++watch.rewinds;
            watch.lastPosition = position;
            watch.stillPlaying = source->getState() == AudioSource::PLAYING;
            return !watch.stillPlaying;
        },
        span);
    return watch;
}

TEST_F(AudioSourceTest, ASourceGoesFromInitialToPlayingToStopped)
{
    write("click.wav", wav(1, 8000, 8, ramp8(800)));
    AudioSource* source = AudioSource::create("click.wav");
    ASSERT_NE(source, nullptr);
    EXPECT_FALSE(source->isStreamed());
    EXPECT_EQ(source->getState(), AudioSource::INITIAL);
    source->play();
    EXPECT_EQ(source->getState(), AudioSource::PLAYING);
    EXPECT_TRUE(waitFor([&] { return source->getState() == AudioSource::STOPPED; }));
    source->release();
}

TEST_F(AudioSourceTest, PlayedSourcesAreListedOnceAndOnlyTheirReleaseUnlistsThem)
{
    writeChunks("long.wav", 4);
    write("click.wav", wav(1, 8000, 8, ramp8(800)));
    AudioSource* streamed = AudioSource::create("long.wav", true);
    AudioSource* plain = AudioSource::create("click.wav");
    AudioSource* idle = AudioSource::create("long.wav", true);
    ASSERT_TRUE(streamed && plain && idle);
    EXPECT_FALSE(AudioTestAccess::streamingThreadStarted(&controller));

    plain->play();
    EXPECT_FALSE(AudioTestAccess::streamingThreadStarted(&controller));
    streamed->play();
    streamed->play();
    EXPECT_TRUE(AudioTestAccess::streamingThreadStarted(&controller));

    const std::set<AudioSource*> playing = {streamed, plain};
    const std::set<AudioSource*> streaming = {streamed};
    idle->release();
    EXPECT_EQ(AudioTestAccess::playing(&controller), playing);
    EXPECT_EQ(AudioTestAccess::streaming(&controller), streaming);

    streamed->release();
    EXPECT_EQ(AudioTestAccess::playing(&controller), std::set<AudioSource*>{plain});
    EXPECT_TRUE(AudioTestAccess::streaming(&controller).empty());
    plain->release();
    EXPECT_TRUE(AudioTestAccess::playing(&controller).empty());
}

TEST_F(AudioSourceTest, AStreamedSourceKeepsThreeBuffersQueuedAndRefillsThem)
{
    writeChunks("long.wav", 6);
    AudioSource* source = AudioSource::create("long.wav", true);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(sourceValue(alSource(source), AL_BUFFERS_QUEUED), 1);
    source->play();

    // Six chunks go through three buffers: the file is read to its end
    // only when played buffers are refilled before the source runs dry.
    const QueueWatch watch = watchQueue(source, std::chrono::seconds(20));
    EXPECT_FALSE(watch.stillPlaying);
    EXPECT_EQ(watch.mostQueued, 3);
    EXPECT_EQ(watch.rewinds, 0);
    EXPECT_EQ(watch.lastPosition, long(44 + 6 * AudioBuffer::STREAMING_BUFFER_SIZE));
    source->release();
}

TEST_F(AudioSourceTest, ALoopedStreamedSourceRewindsInsteadOfLoopingInOpenAL)
{
    for (double chunks : {1.5, 1.0}) {
        SCOPED_TRACE(chunks);
        writeChunks("loop.wav", chunks);
        AudioSource* source = AudioSource::create("loop.wav", true);
        ASSERT_NE(source, nullptr);
        source->setLooped(true);
        EXPECT_EQ(sourceValue(alSource(source), AL_LOOPING), AL_FALSE);
        source->play();

        // Four times the sound's length and still playing; the longer one
        // is seen going back in its file.
        const QueueWatch watch = watchQueue(source, std::chrono::milliseconds(int(1000 * chunks)));
        EXPECT_TRUE(watch.stillPlaying);
        EXPECT_GE(watch.mostQueued, 3);
        if (chunks > 1) {
            EXPECT_GE(watch.rewinds, 2);
        }
        source->release();
    }
}

TEST_F(AudioSourceTest, SettersReachOpenAL)
{
    write("click.wav", wav(1, 8000, 8, ramp8(800)));
    AudioSource* source = AudioSource::create("click.wav");
    const ALuint name = alSource(source);
    EXPECT_EQ(sourceValue(name, AL_LOOPING), AL_FALSE);
    source->setLooped(true);
    source->setGain(0.25f);
    source->setPitch(1.5f);
    source->setVelocity(Vector3(1, 2, 3));
    EXPECT_EQ(sourceValue(name, AL_LOOPING), AL_TRUE);
    EXPECT_EQ(sourceFloat(name, AL_GAIN), 0.25f);
    EXPECT_EQ(sourceFloat(name, AL_PITCH), 1.5f);
    ALfloat v[3] = {};
    {
        OpenALLock lock;
        alGetSourcefv(name, AL_VELOCITY, v);
    }
    EXPECT_EQ(std::vector<float>(v, v + 3), (std::vector<float>{1, 2, 3}));
    source->release();
}

TEST_F(AudioSourceTest, AudioDescriptions)
{
    write("click.wav", wav(1, 8000, 8, ramp8(800)));
    write("tone.audio.wav", wav(1, 8000, 8, ramp8(800)));
    struct Case {
        const char* what;
        const char* url;
        std::string text;  // written to the file part of the url
        float gain;        // what the source gets; negative: no source
        bool streamed;
        const char* warning;  // what a null result says last
    };
    const Case cases[] = {
        {"a nameless root uses its first child", "b.audio",
         "audio\n{\n    path = click.wav\n    gain = 0.25\n    streamed = true\n}\n", 0.25f, true, nullptr},
        {"a namespace picked by id", "c.audio#second",
         "audio first\n{\n    path = click.wav\n    gain = 0.5\n}\naudio second\n{\n    path = click.wav\n"
         "    gain = 0.75\n}\n",
         0.75f, false, nullptr},
        {"a sound file whose name holds .audio", "tone.audio.wav", "", 1.0f, false, nullptr},
        {"a missing description", "missing.audio", "", -1, false,
         "gameplay::AudioSource::create -- Failed to create audio source from .audio file.\n"},
        {"a description of a missing sound", "d.audio", "audio\n{\n    path = missing.wav\n}\n", -1, false,
         "gameplay::AudioBuffer::create -- Failed to load audio file missing.wav.\n"
         "gameplay::AudioSource::create -- Audio file 'missing.wav' failed to load properly.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = std::string(c.url).substr(0, std::string(c.url).find('#'));
        if (!c.text.empty())
            write(file, c.text);
        ::testing::internal::CaptureStderr();
        AudioSource* source = AudioSource::create(c.url);
        const std::string log = ::testing::internal::GetCapturedStderr();
        if (c.gain < 0) {
            EXPECT_EQ(source, nullptr);
            EXPECT_TRUE(log.size() >= std::strlen(c.warning) &&
                        log.compare(log.size() - std::strlen(c.warning), std::string::npos, c.warning) == 0)
                << log;
            continue;
        }
        ASSERT_NE(source, nullptr) << log;
        EXPECT_EQ(sourceFloat(alSource(source), AL_GAIN), c.gain);
        EXPECT_EQ(source->isStreamed(), c.streamed);
        source->release();
    }
}

TEST_F(AudioSourceTest, MalformedAudioDescriptionsAreFatal)
{
    write("click.wav", wav(1, 8000, 8, ramp8(800)));
    const char* const fromProperties = "gameplay::AudioSource::create";
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"sound\n{\n    path = click.wav\n}\n",
         "Failed to load audio source from properties object: must be non-null object and have namespace equal to "
         "'audio'."},
        {"", "Failed to load audio source from properties object: must be non-null object and have namespace equal to "
             "'audio'."},
        {"audio\n{\n    gain = 0.5\n}\n", "Audio file failed to load; the file path was not specified."},
        // A description naming itself is read as a sound file, not again
        // as a description.
        {"audio\n{\n    path = self.audio\n}\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        write("self.audio", c.text);
        if (c.message)
            EXPECT_EXIT(AudioSource::create("self.audio"), ::testing::ExitedWithCode(255),
                        engineMessage(fromProperties, c.message));
        else
            EXPECT_EXIT(AudioSource::create("self.audio"), ::testing::ExitedWithCode(255),
                        engineMessage("gameplay::AudioBuffer::create", "Unsupported audio file: self.audio"));
    }
}

// A fatal error ends the program. A caller that turns it into an exception
// (the fuzz targets do) gets back all that the loaders held on the way:
// the description, the source, its buffer with its OpenAL names and data,
// and the decoder. A leak of any of these grows the heap with every try.
TEST_F(AudioSourceTest, LoadersEndingInAFatalErrorHoldNothingOnceUnwound)
{
    const unwinding::ThrowOnFatal throwing;

    write("click.wav", wav(1, 8000, 8, ramp8(200000)));
    write("long.ogg", fuzzSeedSound("ogg-long-silence"));
    write("cut.wav", riff(chunk("fmt ", fmtBody(1, 8000, 8)) + chunkClaiming("data", 200000, ramp8(100))));
    std::string otherNamespace = "sound\n{\n    path = click.wav\n";
    for (int i = 0; i < 2000; ++i)
        otherNamespace += "    key" + std::to_string(i) + " = a value that is stored on the heap\n";
    write("other.audio", otherNamespace + "}\n");
    write("gain.audio", "audio\n{\n    path = click.wav\n    streamed = true\n    gain = loud\n}\n");

    const struct {
        const char* what;
        const char* url;
        bool streamed;
    } cases[] = {
        {"a description of another namespace", "other.audio", false},
        {"a description whose gain is no number", "gain.audio", false},
        {"an Ogg sound too long to load whole", "long.ogg", false},
        {"a streamed wave file cut short", "cut.wav", true},
    };
    constexpr int tries = 32;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::testing::internal::CaptureStderr();
        int fatal = 0;
        const long long grown =
            unwinding::heapGrowth(tries, [&] { AudioSource::create(c.url, c.streamed); }, &fatal);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(fatal, tries);
        // Slack for the allocator's own keeping; a leak grows it 32 times.
        EXPECT_LT(grown, 1024);
    }
}

TEST_F(AudioSourceTest, SourcesReleasedAfterTheContextClosedMakeNoOpenALCall)
{
    writeChunks("long.wav", 8);
    write("click.wav", wav(1, 8000, 8, ramp8(800)));
    AudioSource* streamed = AudioSource::create("long.wav", true);
    AudioSource* plain = AudioSource::create("click.wav");
    AudioSource* idle = AudioSource::create("click.wav");
    streamed->play();
    plain->play();
    // Joins the streaming thread while it is refilling.
    controller.finalize();
    EXPECT_FALSE(AudioTestAccess::streamingThreadStarted(&controller));
    // Without a context every AL call fails and a failed checked call ends
    // the process: getting past these lines is the check.
    streamed->release();
    plain->release();
    idle->release();
    SUCCEED();
}

// A streamed source on a device that mixes only when the test plays it, and
// no audio controller: the test makes each streaming update itself, so
// updates come exactly as far apart in the sound as the test says, however
// slow the machine.
class StreamedSourceMixedByHandTest : public ::testing::Test {
protected:
    // 8-bit mono at the device's rate: a 48000-byte chunk plays in a second.
    static constexpr int kRate = 48000;

    void SetUp() override { ASSERT_TRUE(audio.ok()) << "no OpenAL loopback device"; }

    // Buffers queued and not yet played out.
    static int buffersToPlay(AudioSource* source)
    {
        const ALuint name = AudioTestAccess::source(source);
        OpenALLock lock;
        ALint queued = 0, processed = 0;
        alGetSourcei(name, AL_BUFFERS_QUEUED, &queued);
        alGetSourcei(name, AL_BUFFERS_PROCESSED, &processed);
        return queued - processed;
    }

    TempFolder folder;
    LoopbackAudio audio{kRate};
};

TEST_F(StreamedSourceMixedByHandTest, EachUpdateRefillsEveryBufferPlayedSinceTheLast)
{
    constexpr int kChunks = 10;
    folder.write("long.wav", wav(1, kRate, 8, ramp8(size_t(kChunks) * AudioBuffer::STREAMING_BUFFER_SIZE)));
    AudioSource* source = AudioSource::create("long.wav", true);
    ASSERT_NE(source, nullptr);
    source->play();
    source->streamDataIfNeeded();
    EXPECT_EQ(buffersToPlay(source), 3);

    // Updates further apart than a chunk, with one buffer played out since
    // the last update and with two.
    const double gaps[] = {1.5, 2.25, 1.5, 1.25, 2.25};
    double played = 0;
    for (double gap : gaps) {
        audio.play(gap);
        played += gap;
        SCOPED_TRACE(played);
        ASSERT_EQ(source->getState(), AudioSource::PLAYING);
        source->streamDataIfNeeded();
        // Every chunk not yet played out is queued, three at most.
        EXPECT_EQ(buffersToPlay(source), std::min(3, kChunks - int(played)));
    }
    // The last chunk is heard whole, and then the source stops.
    audio.play(kChunks - 0.25 - played);
    EXPECT_EQ(source->getState(), AudioSource::PLAYING);
    audio.play(0.5);
    EXPECT_EQ(source->getState(), AudioSource::STOPPED);
    source->release();
}

TEST_F(StreamedSourceMixedByHandTest, AnOggSoundWhoseLastPageClaimsAHugeLengthPlaysWhatItHas)
{
    // 7.5 seconds of sound (2.5 chunks), at 8 kHz mono, and what the last
    // page says of it. The fuzz seed is the same sound from another
    // encoder, its last page claiming the largest count.
    const std::string fuzzSeed = fuzzSeedSound("ogg-lying-length-streamed");
    ASSERT_FALSE(fuzzSeed.empty());
    struct Case {
        const char* what;
        int64_t claimed;  // samples; -1: the truth; 0: the fuzz seed
    };
    const Case cases[] = {
        {"the truth", -1},
        {"the largest count", INT64_MAX},
        {"2^32 chunks, a count an int wraps to 0", int64_t(AudioBuffer::STREAMING_BUFFER_SIZE / 2) << 32},
        {"the fuzz seed", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.claimed) {
            testsound::SoundSpec spec;
            spec.rate = 8000;
            spec.samplesPerChannel = 60000;
            spec.claimedSamples = c.claimed;
            ASSERT_TRUE(testsound::writeOggVorbis((folder.path() / "tone.ogg").string(), spec));
        } else {
            folder.write("tone.ogg", fuzzSeed);
        }
        AudioSource* source = AudioSource::create("tone.ogg", true);
        ASSERT_NE(source, nullptr);
        source->play();
        double played = 0;
        while (source->getState() == AudioSource::PLAYING && played < 20) {
            source->streamDataIfNeeded();
            audio.play(0.25);
            played += 0.25;
        }
        // Stopped within a quarter second of the end of its sound (a last
        // page that does not trim the last block lets it play whole).
        EXPECT_GT(played, 7.25);
        EXPECT_LE(played, 7.75);
        source->release();
    }
}

}  // namespace
