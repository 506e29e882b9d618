// Sound files into OpenAL buffers: the WAV reader against damaged and
// unusual files, Ogg Vorbis formats, how many buffers a stream cycles, the
// cache, and the refills of streamed sounds (where they stop and rewind).
#include <gtest/gtest.h>

#include <vector>

#include "../engine_base/EngineTestSupport.h"
#include "AudioTestSupport.h"
#include "TestSound.h"

using namespace gameplay;
using namespace audiotest;
using enginetest::engineMessage;

namespace {

// The AudioTest base supplies the temp folder, write() and the controller used below; this
// subclass adds nothing and only groups these tests.
class AudioBufferTest : public AudioTest {};

// One WAV file to load: its complete bytes, then either the fatal report (function and message)
// when message is non-null, or the size, channels and bits OpenAL must report for the loaded
// buffer.
struct WavCase {
    const char* what;
    std::string bytes;
    // A fatal report, or (when null) what loads.
    const char* function;
    const char* message;
    // Checked only for cases that load; the failing cases set them to zero.
    int size, channels, bits;
};

// An 8-bit mono 22050 Hz format chunk shared by most cases; with kData's 1000 sample bytes, a
// loading case expects AL_SIZE 1000, one channel and 8 bits.
const std::string kFmt8 = chunk("fmt ", fmtBody(1, 22050, 8));
const std::string kData = chunk("data", ramp8(1000));
// The report every case gets when the reader never finds a usable data chunk: a chunk size that
// runs past the end, a chunk cut off, or nothing after fmt.
const char* const kLoadWav = "gameplay::AudioBuffer::loadWav";
const char* const kNoData = "Failed to load wave file; file appears to have no data.";

std::vector<WavCase> wavCases()
{
    // The first three layouts must load: a LIST chunk the reader skips, an odd-sized chunk
    // followed by its pad byte, and a fmt chunk two bytes longer than 16. Every later case ends in
    // a fatal report from loadWav, or from create when the header itself is bad.
    return {
        {"LIST between fmt and data", riff(kFmt8 + chunk("LIST", "INFOIART") + kData), nullptr, nullptr, 1000, 1, 8},
        {"odd LIST with its pad byte", riff(kFmt8 + chunk("LIST", "INFOx") + kData), nullptr, nullptr, 1000, 1, 8},
        {"18-byte fmt", riff(chunk("fmt ", fmtBody(2, 44100, 16) + u16(0)) + chunk("data", std::string(400, '\1'))),
         nullptr, nullptr, 400, 2, 16},
        {"LIST before fmt", riff(chunk("LIST", "INFO") + kFmt8 + kData), kLoadWav,
         "Failed to verify the magic value for the wave file format.", 0, 0, 0},
        {"24-bit stereo", riff(chunk("fmt ", fmtBody(2, 44100, 24)) + kData), kLoadWav,
         "Incompatible wave file format: (2, 24)", 0, 0, 0},
        {"IEEE float", riff(chunk("fmt ", fmtBody(1, 44100, 32, 3)) + kData), kLoadWav,
         "Unsupported audio file format (must be a valid PCM format).", 0, 0, 0},
        {"chunk size 0xFFFFFFF8", riff(kFmt8 + chunkClaiming("junk", 0xFFFFFFF8u, "abcd") + kData), kLoadWav, kNoData,
         0, 0, 0},
        {"chunk past the end", riff(kFmt8 + chunkClaiming("junk", 5000, "abcd")), kLoadWav, kNoData, 0, 0, 0},
        {"no chunk after fmt", riff(kFmt8), kLoadWav, kNoData, 0, 0, 0},
        {"data size beyond the file", riff(kFmt8 + chunkClaiming("data", 5000, ramp8(100))), kLoadWav,
         "Failed to load wave file; file is missing data.", 0, 0, 0},
        {"fmt cut short", riff(chunkClaiming("fmt ", 16, u16(1) + u16(1))), kLoadWav,
         "Failed to read the wave file's sample frequency.", 0, 0, 0},
        {"header cut short", "RIFF" + u32(4), "gameplay::AudioBuffer::create", "Invalid header for audio file sound.wav.",
         0, 0, 0},
        {"neither RIFF nor Ogg", "ID3\3" + std::string(40, '\0'), "gameplay::AudioBuffer::create",
         "Unsupported audio file: sound.wav", 0, 0, 0},
    };
}

// Every case reuses one file name, so each write replaces the previous case's file.
TEST_F(AudioBufferTest, WaveFilesLoadOrFailWithTheirMessage)
{
    for (const WavCase& c : wavCases()) {
        SCOPED_TRACE(c.what);
        write("sound.wav", c.bytes);
        if (c.message) {
            // EXPECT_EXIT runs create in a child process, so the fatal exit ends only the child.
            // The child must exit with 255 and print a message matching engineMessage for the
            // expected function.
            EXPECT_EXIT(AudioBuffer::create("sound.wav", false), ::testing::ExitedWithCode(255),
                        engineMessage(c.function, c.message));
            // A failing case leaves no buffer to check or release.
            continue;
        }
        AudioBuffer* buffer = AudioBuffer::create("sound.wav", false);
        ASSERT_NE(buffer, nullptr);
        // The values come from OpenAL's view of the buffer, not from the header, so they show what
        // was actually uploaded.
        const ALuint name = AudioTestAccess::buffer(buffer, 0);
        EXPECT_EQ(bufferValue(name, AL_SIZE), c.size);
        EXPECT_EQ(bufferValue(name, AL_CHANNELS), c.channels);
        EXPECT_EQ(bufferValue(name, AL_BITS), c.bits);
        buffer->release();
    }
}

// A missing file is not fatal: create returns null and logs exactly this one line, trailing
// newline included.
TEST_F(AudioBufferTest, AMissingFileWarnsAndGivesNull)
{
    ::testing::internal::CaptureStderr();
    AudioBuffer* buffer = AudioBuffer::create("missing.wav", false);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(log, "gameplay::AudioBuffer::create -- Failed to load audio file missing.wav.\n");
}

TEST_F(AudioBufferTest, OggVorbisGivesSixteenBitMonoOrStereo)
{
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        testsound::SoundSpec spec;
        spec.channels = channels;
        spec.samplesPerChannel = 5000;
        std::string error;
        ASSERT_TRUE(testsound::writeOggVorbis((folder.path() / "tone.ogg").string(), spec, &error)) << error;

        AudioBuffer* buffer = AudioBuffer::create("tone.ogg", false);
        ASSERT_NE(buffer, nullptr);
        const ALuint name = AudioTestAccess::buffer(buffer, 0);
        EXPECT_EQ(bufferValue(name, AL_CHANNELS), channels);
        EXPECT_EQ(bufferValue(name, AL_BITS), 16);
        EXPECT_EQ(bufferValue(name, AL_FREQUENCY), 44100);
        // Ogg decodes to 16-bit samples, two bytes each, so 5000 samples per channel give 10000
        // bytes mono and 20000 stereo.
        EXPECT_EQ(bufferValue(name, AL_SIZE), 5000 * channels * 2);
        buffer->release();
    }
}

TEST_F(AudioBufferTest, AnOggSoundTooLongToLoadWholeIsFatalUnlessStreamed)
{
    // A minute of silence in six channels at 192 kHz: 39 KB that decode to
    // 138 MB.
    const std::string sound = fuzzSeedSound("ogg-long-silence");
    ASSERT_FALSE(sound.empty());
    write("long.ogg", sound);
    // 60 × 192000 × 6 × 2 = 138,240,000 bytes. That is above the limit, which the expected message
    // gives as 67108864.
    const int64_t decoded = int64_t(60) * 192000 * 6 * 2;
    ASSERT_GT(decoded, AudioBuffer::MAX_UNSTREAMED_SIZE);

    EXPECT_EXIT(AudioBuffer::create("long.ogg", false), ::testing::ExitedWithCode(255),
                engineMessage("gameplay::AudioBuffer::loadOgg",
                              "Failed to load ogg file; its sound decodes to more than 67108864 bytes, too long to "
                              "load unstreamed."));
    // Streamed, it is read a chunk at a time.
    AudioBuffer* streamed = AudioBuffer::create("long.ogg", true);
    ASSERT_NE(streamed, nullptr);
    // Streamed, create uploads only the first chunk, so the first buffer holds
    // STREAMING_BUFFER_SIZE bytes however long the sound is.
    EXPECT_EQ(bufferValue(AudioTestAccess::buffer(streamed, 0), AL_SIZE), AudioBuffer::STREAMING_BUFFER_SIZE);
    EXPECT_EQ(AudioTestAccess::buffersNeeded(streamed), decoded / AudioBuffer::STREAMING_BUFFER_SIZE);
    streamed->release();
}

TEST_F(AudioBufferTest, AStreamCyclesAsManyBuffersAsItHasChunksUpToThree)
{
    struct Case {
        const char* what;
        bool ogg;
        // An Ogg sample is two bytes and a WAV sample here one, so 24000 Ogg samples and 48000 WAV
        // bytes both fill exactly one 48000-byte chunk.
        int amount;  // Ogg: mono samples; WAV: bytes of 8-bit mono data
        int needed;
    };
    // Each boundary sits at a whole chunk: exactly 48000 bytes needs 1, one extra byte (or sample,
    // which is two bytes) needs 2, and anything past 96000 bytes needs 3.
    const Case cases[] = {
        {"Ogg, 48000 bytes", true, 24000, 1}, {"Ogg, 48002 bytes", true, 24001, 2}, {"Ogg, 96002 bytes", true, 48001, 3},
        {"WAV, 48000 bytes", false, 48000, 1}, {"WAV, 48001 bytes", false, 48001, 2}, {"WAV, 96001 bytes", false, 96001, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const char* name = c.ogg ? "long.ogg" : "long.wav";
        if (c.ogg) {
            testsound::SoundSpec spec;
            spec.samplesPerChannel = c.amount;
            ASSERT_TRUE(testsound::writeOggVorbis((folder.path() / name).string(), spec));
        } else {
            write(name, wav(1, 8000, 8, ramp8(size_t(c.amount))));
        }
        AudioBuffer* buffer = AudioBuffer::create(name, true);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(AudioTestAccess::buffersNeeded(buffer), c.needed);
        // All three exist whatever the length; the first holds the first chunk.
        const std::set<ALuint> names = {AudioTestAccess::buffer(buffer, 0), AudioTestAccess::buffer(buffer, 1),
                                        AudioTestAccess::buffer(buffer, 2)};
        // Three distinct nonzero names in the set prove all three buffers were generated even when
        // one chunk is enough.
        EXPECT_EQ(names.size(), 3u);
        EXPECT_EQ(names.count(0), 0u);
        EXPECT_EQ(bufferValue(AudioTestAccess::buffer(buffer, 0), AL_SIZE), 48000);
        buffer->release();
    }
}

TEST_F(AudioBufferTest, PlainBuffersAreSharedByPathStreamedOnesNever)
{
    write("a.wav", wav(1, 8000, 8, ramp8(100)));
    write("b.wav", wav(1, 8000, 8, ramp8(100)));

    // Non-streamed creates of one path return the same object, its ref count raised to 2. A
    // different path gets its own buffer.
    AudioBuffer* first = AudioBuffer::create("a.wav", false);
    AudioBuffer* second = AudioBuffer::create("a.wav", false);
    AudioBuffer* other = AudioBuffer::create("b.wav", false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->getRefCount(), 2u);
    EXPECT_NE(other, first);

    // Each streamed create makes a new buffer with a ref count of 1, apart from the cached plain
    // one and from each other.
    AudioBuffer* streamed1 = AudioBuffer::create("a.wav", true);
    AudioBuffer* streamed2 = AudioBuffer::create("a.wav", true);
    EXPECT_NE(streamed1, first);
    EXPECT_NE(streamed1, streamed2);
    EXPECT_EQ(streamed1->getRefCount(), 1u);
    streamed1->release();
    streamed2->release();

    // Released, a buffer leaves the cache: the next create makes a new one.
    first->release();
    second->release();
    other->release();
    // Only once every reference to a.wav is gone does the path leave the cache, so this create
    // starts again at a ref count of 1.
    AudioBuffer* again = AudioBuffer::create("a.wav", false);
    EXPECT_EQ(again->getRefCount(), 1u);
    again->release();
}

// The size of each refill, in order, into fresh OpenAL buffers; -1 where
// streamData said the stream has ended.
std::vector<int> refills(AudioBuffer* buffer, bool looped, int count)
{
    // Each refill gets a scratch buffer, lets streamData fill it, records its AL_SIZE or -1, and
    // deletes it. Each lock covers only its own raw OpenAL call and is not held while streamData
    // runs.
    std::vector<int> sizes;
    for (int i = 0; i < count; ++i) {
        ALuint scratch = 0;
        {
            OpenALLock lock;
            alGenBuffers(1, &scratch);
        }
        sizes.push_back(buffer->streamData(scratch, looped) ? bufferValue(scratch, AL_SIZE) : -1);
        // This lock lives to the end of the loop body and covers only the delete.
        OpenALLock lock;
        alDeleteBuffers(1, &scratch);
    }
    return sizes;
}

TEST_F(AudioBufferTest, RefillsStopAtTheEndOfTheDataAndLoopedOnesRewind)
{
    const std::string trailing = chunk("junk", std::string(30000, 'x'));
    struct Case {
        const char* what;
        std::string bytes;
        bool looped;
        // The sizes start after create's own first chunk. For 100000 bytes that chunk is 48000,
        // leaving refills of 48000 and then 4000.
        std::vector<int> sizes;  // after the first chunk, loaded by create
    };
    // With 50000 data bytes, the first refill is the 2000-byte remainder; the 30000-byte junk
    // chunk after it is never read as sound. Looped, the next refill rewinds to a full 48000.
    const Case cases[] = {
        {"plain", wav(1, 8000, 8, ramp8(100000)), false, {48000, 4000, -1, -1}},
        {"looped, the chunk before the rewind is short", wav(1, 8000, 8, ramp8(100000)), true,
         {48000, 4000, 48000, 48000, 4000}},
        {"a trailing chunk is not sound", riff(kFmt8 + chunk("data", ramp8(50000)) + trailing), false, {2000, -1}},
        {"a trailing chunk is not sound, looped", riff(kFmt8 + chunk("data", ramp8(50000)) + trailing), true,
         {2000, 48000, 2000}},
        // At the exact end a looped refill starts again at once instead of
        // leaving its buffer as it was.
        {"looped, whole chunks", wav(1, 8000, 8, ramp8(96000)), true, {48000, 48000, 48000}},
        {"looped, no samples at all", wav(1, 8000, 8, ""), true, {-1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write("stream.wav", c.bytes);
        AudioBuffer* buffer = AudioBuffer::create("stream.wav", true);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(refills(buffer, c.looped, int(c.sizes.size())), c.sizes);
        buffer->release();
    }
}

TEST_F(AudioBufferTest, AStreamedOggRefillsAndRewinds)
{
    testsound::SoundSpec spec;
    // Create loads 48000 of the 60000 bytes, so the first refill is 12000. Looped, the next refill
    // rewinds to 48000; unlooped, it reports the end with -1.
    spec.samplesPerChannel = 30000;  // 60000 bytes
    ASSERT_TRUE(testsound::writeOggVorbis((folder.path() / "loop.ogg").string(), spec));

    AudioBuffer* looped = AudioBuffer::create("loop.ogg", true);
    EXPECT_EQ(refills(looped, true, 3), (std::vector<int>{12000, 48000, 12000}));
    looped->release();

    AudioBuffer* plain = AudioBuffer::create("loop.ogg", true);
    EXPECT_EQ(refills(plain, false, 2), (std::vector<int>{12000, -1}));
    plain->release();
}

TEST_F(AudioBufferTest, BuffersReleasedAfterTheContextClosedMakeNoOpenALCall)
{
    write("a.wav", wav(1, 8000, 8, ramp8(100)));
    AudioBuffer* plain = AudioBuffer::create("a.wav", false);
    AudioBuffer* streamed = AudioBuffer::create("a.wav", true);
    // finalize closes the context while both buffers are still held, so their releases below run
    // with no context.
    controller.finalize();
    // With no context every AL call fails, and a failed checked call ends
    // the process: getting past these lines is the check.
    plain->release();
    streamed->release();
    SUCCEED();
}

TEST_F(AudioBufferTest, ACachedBufferOfAClosedContextIsNotHandedOut)
{
    write("a.wav", wav(1, 8000, 8, ramp8(100)));
    AudioBuffer* old = AudioBuffer::create("a.wav", false);
    // Closing and reopening the context leaves the cache holding a buffer from the old context.
    // create must not return it, and the fresh buffer must really hold the 100 bytes.
    controller.finalize();
    controller.initialize();
    AudioBuffer* fresh = AudioBuffer::create("a.wav", false);
    EXPECT_NE(fresh, old);
    EXPECT_EQ(bufferValue(AudioTestAccess::buffer(fresh, 0), AL_SIZE), 100);
    fresh->release();
    // The old buffer is released only after the new context exists, so its release must leave the
    // new context's buffers alone.
    old->release();
}

}  // namespace
