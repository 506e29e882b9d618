// When the engine's OpenAL calls are made, seen from inside them: this
// program stands in for three AL entry points (each passes the call on to
// OpenAL) and notes, per call, the lock's holding and what the controller's
// sets held. A streamed source takes a played buffer off its queue in the
// same holding of the lock in which it counted it; a released source has
// left both sets by the time its OpenAL source is deleted.
#include <dlfcn.h>

#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "AudioTestSupport.h"

using namespace gameplay;
using namespace audiotest;

namespace {

template <typename Function>
Function real(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// The streaming step: for each unqueue, the holding of the last count of
// played buffers on the same thread, and the holding of the unqueue.
struct Unqueue {
    unsigned long countedIn;
    unsigned long unqueuedIn;
};
std::mutex noted;
std::vector<Unqueue> unqueues;
bool watchingUnqueues = false;
thread_local unsigned long lastCountHolding = 0;

// The release: what the sets held when the watched OpenAL source went.
struct Deletion {
    bool inPlaying = false;
    std::optional<bool> inStreaming;  // unknown while the streaming thread was in a pass
};
ALuint watchedSource = 0;
AudioController* watchedController = nullptr;
AudioSource* watchedOwner = nullptr;
std::optional<Deletion> deletion;

}  // namespace

extern "C" {

void alGetSourcei(ALuint source, ALenum param, ALint* value)
{
    static const auto pass = real<void (*)(ALuint, ALenum, ALint*)>("alGetSourcei");
    pass(source, param, value);
    if (param == AL_BUFFERS_PROCESSED)
        lastCountHolding = getOpenALLockHolding();
}

void alSourceUnqueueBuffers(ALuint source, ALsizei count, ALuint* buffers)
{
    static const auto pass = real<void (*)(ALuint, ALsizei, ALuint*)>("alSourceUnqueueBuffers");
    {
        std::lock_guard<std::mutex> lock(noted);
        if (watchingUnqueues)
            unqueues.push_back({lastCountHolding, getOpenALLockHolding()});
    }
    pass(source, count, buffers);
}

void alDeleteSources(ALsizei count, const ALuint* sources)
{
    static const auto pass = real<void (*)(ALsizei, const ALuint*)>("alDeleteSources");
    if (watchedSource && count == 1 && sources[0] == watchedSource) {
        Deletion seen;
        seen.inPlaying = AudioTestAccess::playing(watchedController).count(watchedOwner) != 0;
        std::set<AudioSource*> streaming;
        if (AudioTestAccess::streamingIfFree(watchedController, &streaming))
            seen.inStreaming = streaming.count(watchedOwner) != 0;
        deletion = seen;
    }
    pass(count, sources);
}

}  // extern "C"

namespace {

class StreamingOrderTest : public AudioTest {
protected:
    void TearDown() override
    {
        {
            std::lock_guard<std::mutex> lock(noted);
            watchingUnqueues = false;
            unqueues.clear();
        }
        watchedSource = 0;
        AudioTest::TearDown();
    }

    // 8-bit mono at 192 kHz: a 48000-byte chunk plays in a quarter second.
    void writeChunks(const std::string& name, int chunks)
    {
        write(name, wav(1, 192000, 8, ramp8(size_t(chunks) * AudioBuffer::STREAMING_BUFFER_SIZE)));
    }
};

}  // namespace

TEST_F(StreamingOrderTest, APlayedBufferComesOffTheQueueInTheHoldingThatCountedIt)
{
    writeChunks("long.wav", 6);
    AudioSource* source = AudioSource::create("long.wav", true);
    ASSERT_NE(source, nullptr);
    {
        std::lock_guard<std::mutex> lock(noted);
        watchingUnqueues = true;
    }
    source->play();
    // Six chunks through three buffers: played buffers come off the queue
    // (three at least) before the sound ends.
    EXPECT_TRUE(waitFor([&] { return source->getState() != AudioSource::PLAYING; }, std::chrono::seconds(20)));
    std::vector<Unqueue> seen;
    {
        std::lock_guard<std::mutex> lock(noted);
        seen = unqueues;
    }
    EXPECT_GE(seen.size(), 3u);
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i].countedIn, seen[i].unqueuedIn) << "unqueue " << i;
    source->release();
}

TEST_F(StreamingOrderTest, AReleasedSourceLeavesTheSetsBeforeItsOpenALSourceGoes)
{
    writeChunks("long.wav", 6);
    for (bool streamed : {false, true}) {
        SCOPED_TRACE(streamed ? "streamed" : "whole");
        // Until the streaming set was read at the deletion: the streaming
        // thread holds its mutex only for its short passes.
        bool setsSeen = false;
        for (int attempt = 0; attempt < 50 && !setsSeen; ++attempt) {
            AudioSource* source = AudioSource::create("long.wav", streamed);
            ASSERT_NE(source, nullptr);
            source->play();
            ASSERT_EQ(AudioTestAccess::playing(&controller).count(source), 1u);
            watchedController = &controller;
            watchedOwner = source;
            watchedSource = AudioTestAccess::source(source);
            deletion.reset();
            source->release();
            watchedSource = 0;
            ASSERT_TRUE(deletion.has_value()) << "the OpenAL source was not deleted";
            EXPECT_FALSE(deletion->inPlaying);
            if (deletion->inStreaming) {
                EXPECT_FALSE(*deletion->inStreaming);
                setsSeen = true;
            }
        }
        EXPECT_TRUE(setsSeen);
    }
}
