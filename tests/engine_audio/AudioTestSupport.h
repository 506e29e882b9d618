// What the audio tests share: WAV files built as bytes, a fixture with an
// open OpenAL context on the silent device in a folder of its own, and a
// window into the OpenAL names and sets the engine keeps private.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "audio/AudioBuffer.h"
#include "audio/AudioController.h"
#include "audio/AudioSource.h"
#include "audio/OpenAL.h"
#include "core/Stream.h"
#include "support/TempFolder.h"
#include "support/Wait.h"

namespace gameplay {

struct AudioTestAccess {
    static ALuint buffer(const AudioBuffer* b, int i) { return b->_alBufferQueue[i]; }
    static int buffersNeeded(const AudioBuffer* b) { return b->_buffersNeeded; }
    // Where the next refill reads in the file (the streaming thread moves it).
    static long streamPosition(const AudioBuffer* b) { return b->_fileStream->position(); }
    static AudioBuffer* buffer(const AudioSource* s) { return s->_buffer; }
    static ALuint source(const AudioSource* s) { return s->_alSource; }
    static const std::set<AudioSource*>& playing(const AudioController* c) { return c->_playingSources; }
    static std::set<AudioSource*> streaming(AudioController* c)
    {
        std::lock_guard<std::mutex> lock(*c->_streamingMutex);
        return c->_streamingSources;
    }
    static bool streamingThreadStarted(const AudioController* c) { return c->_streamingThread != nullptr; }
    // The streaming set, when its mutex is free at once (false while the
    // streaming thread is in a pass); for callers that hold the OpenAL lock,
    // which that thread may be waiting for.
    static bool streamingIfFree(AudioController* c, std::set<AudioSource*>* out)
    {
        std::unique_lock<std::mutex> lock(*c->_streamingMutex, std::try_to_lock);
        if (!lock.owns_lock())
            return false;
        *out = c->_streamingSources;
        return true;
    }
};

}  // namespace gameplay

namespace audiotest {

// ---- WAV bytes -------------------------------------------------------------

inline std::string u16(uint16_t v) { return {char(v & 0xFF), char(v >> 8)}; }

inline std::string u32(uint32_t v)
{
    return {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}

// A chunk with its true size and, when odd, its pad byte.
inline std::string chunk(const std::string& id, const std::string& body)
{
    return id + u32(uint32_t(body.size())) + body + (body.size() % 2 ? std::string(1, '\0') : std::string());
}

// A chunk header claiming `size`, followed by whatever body is given.
inline std::string chunkClaiming(const std::string& id, uint32_t size, const std::string& body = "")
{
    return id + u32(size) + body;
}

inline std::string fmtBody(uint16_t channels, uint32_t rate, uint16_t bits, uint16_t format = 1)
{
    const uint16_t align = uint16_t(channels * bits / 8);
    return u16(format) + u16(channels) + u32(rate) + u32(rate * align) + u16(align) + u16(bits);
}

inline std::string riff(const std::string& chunks) { return "RIFF" + u32(uint32_t(4 + chunks.size())) + "WAVE" + chunks; }

// A whole PCM file: "fmt " then "data".
inline std::string wav(uint16_t channels, uint32_t rate, uint16_t bits, const std::string& samples)
{
    return riff(chunk("fmt ", fmtBody(channels, rate, bits)) + chunk("data", samples));
}

// `count` 8-bit samples counting up, so pieces of a sound differ.
inline std::string ramp8(size_t count)
{
    std::string s(count, '\0');
    for (size_t i = 0; i < count; ++i)
        s[i] = char(i * 7);
    return s;
}

// The sound file of a seed of the audio fuzz target (its first byte, the
// fuzzer's choices, dropped); empty when the seed cannot be read.
inline std::string fuzzSeedSound(const std::string& name)
{
    std::ifstream in(std::string(TREMAVEN_SOURCE_DIR) + "/tests/fuzz/corpus/audio/" + name, std::ios::binary);
    const std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return input.size() > 1 ? input.substr(1) : std::string();
}

// ---- OpenAL ----------------------------------------------------------------

// One value read from OpenAL under the lock: getter(name, what, &value).
template <typename T, typename Getter>
T alValue(Getter getter, ALuint name, ALenum what)
{
    gameplay::OpenALLock lock;
    T value = T(-1);
    getter(name, what, &value);
    return value;
}

inline ALint bufferValue(ALuint buffer, ALenum what) { return alValue<ALint>(alGetBufferi, buffer, what); }
inline ALint sourceValue(ALuint source, ALenum what) { return alValue<ALint>(alGetSourcei, source, what); }
inline float sourceFloat(ALuint source, ALenum what) { return alValue<ALfloat>(alGetSourcef, source, what); }

// Polls until `done` holds or `limit` passes; true when it held.
inline bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = kWaitBound)
{
    return waitUntil(done, limit, std::chrono::milliseconds(5));
}

// The silent device unless the test's environment chose another.
inline void useSilentDeviceByDefault() { setenv("ALSOFT_DRIVERS", "null", 0); }

// An initialized controller (the one sources report to) in a fresh
// working folder.
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        useSilentDeviceByDefault();
        controller.initialize();
    }
    void TearDown() override { controller.finalize(); }

    void write(const std::string& name, const std::string& bytes) { folder.write(name, bytes); }

    TempFolder folder;
    gameplay::AudioController controller;
};

}  // namespace audiotest
