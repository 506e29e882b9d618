// The decoded sound of one WAV or Ogg Vorbis file in OpenAL buffers. A
// buffer that is not streamed holds the whole sound in one OpenAL buffer and
// is shared by path through a process-wide cache; a streamed one keeps its
// file open and refills its three OpenAL buffers, 48000 bytes at a time,
// from the audio streaming thread.
//
// Thread contract: create, the destructor and the cache belong to the main
// thread. streamData runs on the streaming thread while the buffer's source
// is in the controller's streaming set (under its mutex); nothing else reads
// the file of a streamed buffer then.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <AL/al.h>

#include "core/Ref.h"

namespace gameplay {

class Stream;

class AudioBuffer : public Ref {
    friend class AudioSource;
    friend struct AudioTestAccess;  // the tests read the OpenAL names and sets

public:
    // Bytes of one refill, and the OpenAL buffers a streamed sound cycles.
    static constexpr int STREAMING_BUFFER_SIZE = 48000;
    static constexpr int STREAMING_BUFFER_QUEUE_SIZE = 3;
    // The most a sound that is not streamed may decode to (64 MiB: over five
    // minutes of 48 kHz stereo); a longer one is to be streamed.
    static constexpr int64_t MAX_UNSTREAMED_SIZE = int64_t(64) << 20;

    // A new buffer, or the cached one of the same path when not streamed,
    // with one reference for the caller. A file that cannot be opened or
    // read warns and gives null; malformed content is a fatal error.
    static AudioBuffer* create(const char* path, bool streamed);

    // Fills `buffer` with the next chunk of the sound, up to the end of its
    // data. At the end, a looped sound starts again from its first sample;
    // false when a sound that does not loop has ended (or has no data).
    // Streaming thread only.
    bool streamData(ALuint buffer, bool looped);

    bool isStreamed() const { return _streamed; }

private:
    struct StreamStateWav;
    struct StreamStateOgg;

    AudioBuffer(const char* path, const ALuint* buffers, bool streamed);
    ~AudioBuffer() override;
    AudioBuffer(const AudioBuffer&) = delete;
    AudioBuffer& operator=(const AudioBuffer&) = delete;

    static void loadWav(Stream* stream, ALuint buffer, bool streamed, StreamStateWav* state);
    static void loadOgg(Stream* stream, ALuint buffer, bool streamed, StreamStateOgg* state);

    // The next piece of the sound in the staging buffer: its size, 0 at
    // the end of a sound that does not loop (or has no samples).
    size_t nextWavChunk(bool looped);
    size_t nextOggChunk(bool looped);

    ALuint _alBufferQueue[STREAMING_BUFFER_QUEUE_SIZE];
    std::string _filePath;
    bool _streamed;
    std::unique_ptr<Stream> _fileStream;
    std::unique_ptr<StreamStateWav> _streamStateWav;
    std::unique_ptr<StreamStateOgg> _streamStateOgg;
    int _buffersNeeded;
    // The context the OpenAL names were made in (see getOpenALContextStamp).
    unsigned int _contextStamp;
};

}  // namespace gameplay
