#include "audio/AudioBuffer.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include <vorbis/vorbisfile.h>

#include "audio/OpenAL.h"
#include "core/Base.h"
#include "core/FileSystem.h"

namespace gameplay {

// Where the streamed part of a sound lies in its file. Sizes are 64-bit:
// a chunk size is an unsigned 32-bit value, and products of sample counts
// overflow 32 bits long before a file is unusual.
struct AudioBuffer::StreamStateWav {
    int64_t dataStart = 0;  // file position of the first sample byte
    int64_t dataSize = 0;   // bytes of the "data" chunk
    ALenum format = 0;
    ALsizei frequency = 0;
};

struct AudioBuffer::StreamStateOgg {
    int64_t dataStart = 0;  // PCM sample where decoding starts
    int64_t dataSize = 0;   // bytes of the whole decoded sound
    ALenum format = 0;
    ALsizei frequency = 0;
    OggVorbis_File file{};
    bool open = false;  // `file` holds a decoder, which closes the file when cleared

    ~StreamStateOgg()
    {
        if (open)
            ov_clear(&file);
    }
};

namespace {

// Non-streamed buffers by path; main thread only. Never destroyed: after a
// fatal end a program's holders release their sounds in the exit handlers,
// later than a static here would go, and each buffer removes itself.
std::vector<AudioBuffer*>& bufferCache()
{
    static std::vector<AudioBuffer*>* cache = new std::vector<AudioBuffer*>();
    return *cache;
}

// The refill staging area: only the streaming thread uses it.
char streamingBuffer[AudioBuffer::STREAMING_BUFFER_SIZE];

uint16_t little16(const unsigned char* b) { return uint16_t(b[0] | (b[1] << 8)); }

uint32_t little32(const unsigned char* b)
{
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

bool read16(Stream* stream, uint16_t* value)
{
    unsigned char b[2];
    if (stream->read(b, 1, 2) != 2)
        return false;
    *value = little16(b);
    return true;
}

bool read32(Stream* stream, uint32_t* value)
{
    unsigned char b[4];
    if (stream->read(b, 1, 4) != 4)
        return false;
    *value = little32(b);
    return true;
}

int64_t bytesLeft(Stream* stream)
{
    const int64_t left = int64_t(stream->length()) - int64_t(stream->position());
    return left < 0 ? 0 : left;
}

// Moves forward by `count` bytes only when the file holds them.
bool skipWithin(Stream* stream, int64_t count)
{
    return count <= bytesLeft(stream) && stream->seek(long(count), SEEK_CUR);
}

size_t oggRead(void* ptr, size_t size, size_t count, void* source)
{
    return static_cast<Stream*>(source)->read(ptr, size, count);
}

int oggSeek(void* source, ogg_int64_t offset, int origin)
{
    return static_cast<Stream*>(source)->seek(long(offset), origin) ? 0 : -1;
}

// The decoder closes the file when it is cleared; the buffer deletes it.
int oggClose(void* source)
{
    static_cast<Stream*>(source)->close();
    return 0;
}

long oggTell(void* source) { return static_cast<Stream*>(source)->position(); }

// The 48000-byte chunks of `dataSize` bytes, rounded up without a sum that
// could overflow: an Ogg file's size comes from its last page, which may
// claim the largest 64-bit count. A count past an int's range stays the
// largest int (a source asks only whether it is three or more), so such a
// sound plays what it really has.
int chunkCount(int64_t dataSize)
{
    const int64_t chunks =
        dataSize / AudioBuffer::STREAMING_BUFFER_SIZE + (dataSize % AudioBuffer::STREAMING_BUFFER_SIZE != 0);
    return int(std::min<int64_t>(chunks, INT_MAX));
}

// Reads the next piece of a looped or plain stream into the staging area.
// `fill` reads up to the end of the data and says how much it read;
// `rewind` goes back to the first sample. A short read of a looped sound
// rewinds for the next refill; a looped refill that found nothing reads
// once more from the start, so only a sound with no samples at all ends.
template <typename Fill, typename Rewind>
size_t nextChunk(bool looped, Fill fill, Rewind rewind)
{
    size_t bytesRead = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        bytesRead = fill();
        if (bytesRead < size_t(AudioBuffer::STREAMING_BUFFER_SIZE) && looped)
            rewind();
        if (bytesRead > 0 || !looped)
            break;
    }
    return bytesRead;
}

}  // namespace

AudioBuffer::AudioBuffer(const char* path, const ALuint* buffers, bool streamed)
    : _filePath(path), _streamed(streamed), _buffersNeeded(0), _contextStamp(getOpenALContextStamp())
{
    for (int i = 0; i < STREAMING_BUFFER_QUEUE_SIZE; ++i)
        _alBufferQueue[i] = buffers[i];
}

AudioBuffer::~AudioBuffer()
{
    if (!_streamed) {
        auto& cache = bufferCache();
        cache.erase(std::remove(cache.begin(), cache.end(), this), cache.end());
    }

    // Names of a context that has closed went with it.
    const bool contextAlive = _contextStamp != 0 && _contextStamp == getOpenALContextStamp();
    for (int i = 0; i < STREAMING_BUFFER_QUEUE_SIZE; ++i) {
        if (_alBufferQueue[i] && contextAlive)
            ENGINE_AL_CHECKED(alDeleteBuffers(1, &_alBufferQueue[i]), "alDeleteBuffers(1, &_alBufferQueue[i]): %d");
        _alBufferQueue[i] = 0;
    }
}

AudioBuffer* AudioBuffer::create(const char* path, bool streamed)
{
    const std::string filePath = path ? path : "";
    if (!streamed) {
        for (AudioBuffer* buffer : bufferCache()) {
            if (buffer->_filePath == filePath && buffer->_contextStamp == getOpenALContextStamp()) {
                buffer->addRef();
                return buffer;
            }
        }
    }

    // The file first, so a missing one leaves no OpenAL buffer behind.
    std::unique_ptr<Stream> stream(FileSystem::open(filePath.c_str()));
    if (!stream || !stream->canRead()) {
        ENGINE_WARN("Failed to load audio file %s.", filePath.c_str());
        return nullptr;
    }

    // The buffer holds its OpenAL names and decoder from the start, so a
    // file that ends in a fatal error leaves neither behind in a caller
    // that survives it (the fuzz targets do). It goes before the stream,
    // which its decoder closes.
    const ALuint none[STREAMING_BUFFER_QUEUE_SIZE] = {0, 0, 0};
    RefHolder<AudioBuffer> buffer(new AudioBuffer(filePath.c_str(), none, streamed));
    const int count = streamed ? STREAMING_BUFFER_QUEUE_SIZE : 1;
    for (int i = 0; i < count; ++i)
        ENGINE_AL_CHECKED(alGenBuffers(1, &buffer->_alBufferQueue[i]), "alGenBuffers(1, &alBuffer[i]): %d");

    char header[12];
    if (stream->read(header, 1, 12) != 12)
        ENGINE_FATAL("Invalid header for audio file %s.", filePath.c_str());

    if (std::memcmp(header, "RIFF", 4) == 0) {
        buffer->_streamStateWav = std::make_unique<StreamStateWav>();
        loadWav(stream.get(), buffer->_alBufferQueue[0], streamed, buffer->_streamStateWav.get());
        buffer->_buffersNeeded = chunkCount(buffer->_streamStateWav->dataSize);
    } else if (std::memcmp(header, "OggS", 4) == 0) {
        buffer->_streamStateOgg = std::make_unique<StreamStateOgg>();
        loadOgg(stream.get(), buffer->_alBufferQueue[0], streamed, buffer->_streamStateOgg.get());
        buffer->_buffersNeeded = chunkCount(buffer->_streamStateOgg->dataSize);
    } else {
        ENGINE_FATAL("Unsupported audio file: %s", filePath.c_str());
    }
    buffer->_fileStream = std::move(stream);

    if (!streamed)
        bufferCache().push_back(buffer.get());
    return buffer.release();
}

void AudioBuffer::loadWav(Stream* stream, ALuint buffer, bool streamed, StreamStateWav* state)
{
    unsigned char chunk[8];
    if (stream->read(chunk, 1, 8) != 8 || std::memcmp(chunk, "fmt ", 4) != 0)
        ENGINE_FATAL("Failed to verify the magic value for the wave file format.");
    const uint32_t formatSize = little32(chunk + 4);

    uint16_t audioFormat = 0;
    if (!read16(stream, &audioFormat) || audioFormat != 1)
        ENGINE_FATAL("Unsupported audio file format (must be a valid PCM format).");
    uint16_t channels = 0;
    if (!read16(stream, &channels))
        ENGINE_FATAL("Failed to read the wave file's channel count.");
    uint32_t frequency = 0;
    if (!read32(stream, &frequency))
        ENGINE_FATAL("Failed to read the wave file's sample frequency.");
    unsigned char rateAndAlign[6];
    if (stream->read(rateAndAlign, 1, 6) != 6)
        ENGINE_FATAL("Failed to read past the wave file's block size and bytes-per-second.");
    uint16_t bits = 0;
    if (!read16(stream, &bits))
        ENGINE_FATAL("Failed to read the wave file's bit depth.");

    // Another channel count gives format 0, which OpenAL refuses below.
    ALenum format = 0;
    if (bits == 8)
        format = channels == 1 ? AL_FORMAT_MONO8 : channels == 2 ? AL_FORMAT_STEREO8 : 0;
    else if (bits == 16)
        format = channels == 1 ? AL_FORMAT_MONO16 : channels == 2 ? AL_FORMAT_STEREO16 : 0;
    else
        ENGINE_FATAL("Incompatible wave file format: (%d, %d)", (int)channels, (int)bits);

    // Chunks are padded to an even size.
    if (formatSize > 16 && !skipWithin(stream, int64_t(formatSize) - 16 + (formatSize & 1)))
        ENGINE_FATAL("Failed to read extension size from wave file.");
    if (stream->eof())
        ENGINE_FATAL("Failed to load wave file; file appears to have no data.");

    uint32_t dataSize = 0;
    for (;;) {
        char id[5] = {0, 0, 0, 0, 0};
        if (stream->read(id, 1, 4) != 4)
            ENGINE_FATAL("Failed to read next section type from wave file.");
        if (std::memcmp(id, "data", 4) == 0) {
            if (!read32(stream, &dataSize))
                ENGINE_FATAL("Failed to read size of data section from wave file.");
            break;
        }
        uint32_t size = 0;
        if (!read32(stream, &size))
            ENGINE_FATAL("Failed to read size of '%s' chunk from wave file.", id);
        const int64_t skip = int64_t(size) + (size & 1);
        if (skip > bytesLeft(stream))
            ENGINE_FATAL("Failed to load wave file; file appears to have no data.");
        if (!stream->seek(long(skip), SEEK_CUR))
            ENGINE_FATAL("Failed to seek past '%s' chunk in wave file.", id);
        if (stream->eof())
            ENGINE_FATAL("Failed to load wave file; file appears to have no data.");
    }

    // Checked before anything is allocated for it.
    if (int64_t(dataSize) > bytesLeft(stream))
        ENGINE_FATAL("Failed to load wave file; file is missing data.");

    int64_t amount = dataSize;
    if (streamed) {
        state->dataStart = stream->position();
        state->dataSize = dataSize;
        state->format = format;
        state->frequency = ALsizei(frequency);
        amount = std::min<int64_t>(dataSize, STREAMING_BUFFER_SIZE);
    }

    std::vector<char> data(static_cast<size_t>(amount));
    if (amount > 0 && stream->read(data.data(), 1, size_t(amount)) != size_t(amount))
        ENGINE_FATAL("Failed to load wave file; file is missing data.");
    ENGINE_AL_CHECKED(alBufferData(buffer, format, data.data(), ALsizei(amount), ALsizei(frequency)),
                      "alBufferData(buffer, format, data, dataSize, frequency): %d");
}

void AudioBuffer::loadOgg(Stream* stream, ALuint buffer, bool streamed, StreamStateOgg* state)
{
    stream->rewind();
    const ov_callbacks callbacks = {oggRead, oggSeek, oggClose, oggTell};
    if (ov_open_callbacks(stream, &state->file, nullptr, 0, callbacks) < 0)
        ENGINE_FATAL("Failed to open ogg file.");
    state->open = true;

    const vorbis_info* info = ov_info(&state->file, -1);
    const ALenum format = info->channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    // A stream whose length cannot be told holds nothing we can load.
    const int64_t bytesPerSample = int64_t(info->channels) * 2;
    const ogg_int64_t samples = ov_pcm_total(&state->file, -1);
    int64_t size = 0;
    if (samples > 0)
        size = samples > INT64_MAX / bytesPerSample ? INT64_MAX : samples * bytesPerSample;

    if (streamed) {
        state->dataStart = ov_pcm_tell(&state->file);
        state->dataSize = size;
        state->format = format;
        state->frequency = ALsizei(info->rate);
        size = std::min<int64_t>(size, STREAMING_BUFFER_SIZE);
    } else if (size > MAX_UNSTREAMED_SIZE) {
        // A few hundred kilobytes of silence can claim gigabytes.
        ENGINE_FATAL("Failed to load ogg file; its sound decodes to more than %d bytes, too long to load unstreamed.",
                     (int)MAX_UNSTREAMED_SIZE);
    }

    // The total comes from the file's last page, so the array grows with
    // what really decodes instead of trusting it up front.
    std::vector<char> data;
    int64_t decoded = 0;
    int section = 0;
    while (decoded < size) {
        const int want = int(std::min<int64_t>(size - decoded, 65536));
        data.resize(size_t(decoded + want));
        const long result = ov_read(&state->file, data.data() + decoded, want, 0, 2, 1, &section);
        if (result == 0)
            break;
        if (result < 0)
            ENGINE_FATAL("Failed to read ogg file; file is missing data.");
        decoded += result;
    }
    if (decoded == 0)
        ENGINE_FATAL("Filed to read ogg file; unable to read any data.");

    ENGINE_AL_CHECKED(alBufferData(buffer, format, data.data(), ALsizei(decoded), ALsizei(info->rate)),
                      "alBufferData(buffer, format, data, size, info->rate): %d");
    if (!streamed) {
        ov_clear(&state->file);
        state->open = false;
    }
}

bool AudioBuffer::streamData(ALuint buffer, bool looped)
{
    if (_streamStateWav) {
        const StreamStateWav& state = *_streamStateWav;
        const size_t bytesRead = nextWavChunk(looped);
        if (bytesRead == 0)
            return false;
        ENGINE_AL_CHECKED(alBufferData(buffer, state.format, streamingBuffer, ALsizei(bytesRead), state.frequency),
                          "alBufferData(buffer, _streamStateWav->format, buffers, bytesRead, _streamStateWav->frequency): %d");
        return true;
    }
    if (_streamStateOgg) {
        const StreamStateOgg& state = *_streamStateOgg;
        const size_t bytesRead = nextOggChunk(looped);
        if (bytesRead == 0)
            return false;
        ENGINE_AL_CHECKED(alBufferData(buffer, state.format, streamingBuffer, ALsizei(bytesRead), state.frequency),
                          "alBufferData(buffer, _streamStateOgg->format, buffers, bytesRead, _streamStateOgg->frequency): %d");
        return true;
    }
    return false;
}

size_t AudioBuffer::nextWavChunk(bool looped)
{
    StreamStateWav& state = *_streamStateWav;
    Stream* stream = _fileStream.get();
    // Only the data chunk plays: chunks after it are not sound.
    const auto fill = [&]() -> size_t {
        const int64_t left = state.dataStart + state.dataSize - int64_t(stream->position());
        const size_t want = size_t(std::clamp<int64_t>(left, 0, STREAMING_BUFFER_SIZE));
        return want ? stream->read(streamingBuffer, 1, want) : 0;
    };
    const auto rewind = [&]() { stream->seek(long(state.dataStart), SEEK_SET); };
    return nextChunk(looped, fill, rewind);
}

size_t AudioBuffer::nextOggChunk(bool looped)
{
    StreamStateOgg& state = *_streamStateOgg;
    const auto fill = [&]() -> size_t {
        size_t filled = 0;
        int section = 0;
        while (filled < size_t(STREAMING_BUFFER_SIZE)) {
            const long result = ov_read(&state.file, streamingBuffer + filled,
                                        int(STREAMING_BUFFER_SIZE - filled), 0, 2, 1, &section);
            if (result < 1)
                break;
            filled += size_t(result);
        }
        return filled;
    };
    const auto rewind = [&]() { ov_pcm_seek(&state.file, state.dataStart); };
    return nextChunk(looped, fill, rewind);
}

}  // namespace gameplay
