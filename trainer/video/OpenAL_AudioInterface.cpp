#include "video/OpenAL_AudioInterface.h"

#include <algorithm>

#include "Log.h"
#include "audio/OpenAL.h"
#include "theora/TheoraVideoClip.h"

namespace {

constexpr int kMinRate = 8000;
constexpr int kMaxRate = 192000;
// The most a clock behind its sound may move, in clip frames, in a game
// frame shorter than a clip frame: below one, with room for the rounding of
// frame times, so that such a game frame brings at most one frame due.
constexpr float kMostInAFrame = 0.9f;

// Runs `call` under the OpenAL lock with the pending errors drained first;
// true when it raised no error.
template <typename Call>
bool alCall(Call&& call)
{
    gameplay::OpenALLock lock;
    gameplay::openal::drainErrors();
    call();
    return gameplay::openal::readError() == AL_NO_ERROR;
}

bool contextOpen(unsigned int stamp)
{
    return stamp != 0 && gameplay::getOpenALContextStamp() == stamp;
}

}  // namespace

float followSound(float clock, float sound, float elapsed, float frame)
{
    const float run = clock + elapsed;
    if (sound - run > frame || clock - sound > frame)
        return sound;
    if (sound > run)  // a slow game frame drops frames whatever the clock does
        return elapsed < frame ? std::min(sound, std::max(run, clock + kMostInAFrame * frame)) : sound;
    // A picture shown before its sound is worse than one a little late:
    // the clock waits for the sound rather than run on past it.
    return std::max(clock, sound);
}

TheoraAudioInterface* OpenAL_AudioInterfaceFactory::createInterface(TheoraVideoClip* owner, int channels,
                                                                   int frequency)
{
    // A damaged header can give any numbers; OpenAL takes 16-bit mono or stereo.
    if (channels < 1 || channels > 2 || frequency < kMinRate || frequency > kMaxRate) {
        Log::error("Unable to play the sound of %s: %d channels at %d Hz", owner->getName().c_str(), channels,
                   frequency);
        return nullptr;
    }
    ALuint source = 0;
    if (gameplay::getOpenALContextStamp() == 0 || !alCall([&] { alGenSources(1, &source); }) || source == 0) {
        Log::error("Unable to create a sound source for %s", owner->getName().c_str());
        return nullptr;
    }
    return new OpenAL_AudioInterface(owner, channels, frequency, source);
}

OpenAL_AudioInterface::OpenAL_AudioInterface(TheoraVideoClip* owner, int channels, int frequency, ALuint source)
    : TheoraAudioInterface(owner, channels, frequency), capacity(frequency * kOutputChannels * 2),
      samples(new int16_t[size_t(capacity)]), source(source), contextStamp(gameplay::getOpenALContextStamp())
{
    owner->setTimer(this);
}

OpenAL_AudioInterface::~OpenAL_AudioInterface()
{
    if (!contextOpen(contextStamp))
        return;  // the context is gone, and its names with it
    gameplay::OpenALLock lock;
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, 0);
    alDeleteSources(1, &source);
    for (const Queued& q : queue)
        alDeleteBuffers(1, &q.buffer);
    gameplay::openal::drainErrors();
}

void OpenAL_AudioInterface::queueSamples(float* data, int n)
{
    // Whole sample frames only: OpenAL refuses a stereo buffer with an odd
    // number of samples.
    const int perBuffer = kOutputChannels * (frequency / 10);
    // Mono is played as stereo with both sides alike: OpenAL places a mono
    // source in space, panning it some 4.5 dB below the file's level on
    // each side of a stereo device.
    const int copies = channels == 1 ? 2 : 1;
    for (int i = 0; i < n; ++i) {
        const int16_t sample = int16_t(std::clamp(data[i], -1.0f, 1.0f) * 32767);
        for (int copy = 0; copy < copies; ++copy)
            if (count < capacity)
                samples[size_t(count++)] = sample;
        if (count >= perBuffer)
            flush();
    }
}

void OpenAL_AudioInterface::flush()
{
    const int frames = count / kOutputChannels;
    const int used = frames * kOutputChannels;
    count = 0;
    if (used == 0 || !contextOpen(contextStamp))
        return;
    gameplay::OpenALLock lock;
    ALuint buffer = 0;
    const ALenum format = AL_FORMAT_STEREO16;
    const bool made = alCall([&] { alGenBuffers(1, &buffer); });
    if (!made || buffer == 0 ||
        !alCall([&] { alBufferData(buffer, format, samples.get(), used * 2, frequency); }) ||
        !alCall([&] { alSourceQueueBuffers(source, 1, &buffer); })) {
        if (made && buffer != 0)
            alDeleteBuffers(1, &buffer);
        gameplay::openal::drainErrors();
        bufferFailed = true;
        return;
    }
    queue.push_back({buffer, frames});
    queuedSamples += frames;
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING && !paused && started)
        alSourcePlay(source);
    gameplay::openal::drainErrors();
}

void OpenAL_AudioInterface::updateTimer(float timeDelta)
{
    if (bufferFailed && !failureLogged) {
        failureLogged = true;  // on the main thread, where the log may be written
        Log::error("Unable to queue the sound of %s", clip->getName().c_str());
    }
    // The kit updates paused clips too; their clock holds.
    if (paused)
        return;
    if (!started) {
        // The clock's first step starts the sound, and the clock from
        // there: the step passed before either ran. A sound started at the
        // play would run on while the first picture is opened, sought or
        // waits for its game frame, which the clock sits out (the player
        // updates it by 0 till then), and the clock would find the sound
        // frames ahead at its first reading and drop frames to catch up.
        if (timeDelta <= 0)
            return;
        started = true;
        if (contextOpen(contextStamp) && !queue.empty())
            alCall([&] { alSourcePlay(source); });
        return;
    }
    bool offsetRead = false;
    if (contextOpen(contextStamp)) {
        gameplay::OpenALLock lock;
        gameplay::openal::drainErrors();
        ALint processed = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        for (ALint i = 0; i < processed && !queue.empty(); ++i) {
            Queued done = queue.front();
            queue.pop_front();
            playedSamples += done.samples;
            alSourceUnqueueBuffers(source, 1, &done.buffer);
            alDeleteBuffers(1, &done.buffer);
        }
        if (processed != 0) {
            ALfloat offset = 0;
            alGetSourcef(source, AL_SEC_OFFSET, &offset);
            sourceOffset = offset;
            offsetRead = true;
        }
        gameplay::openal::drainErrors();
    }
    // The offset just read is where the sound is now: the frame's time is in
    // it already, and added on top the picture would lead the sound by a
    // game frame after every buffer. Between readings the game's time
    // carries the position on.
    if (!offsetRead)
        sourceOffset += timeDelta;
    sound = std::min(sourceOffset + float(playedSamples) / float(frequency), clip->getDuration());
    time = followSound(time, sound, timeDelta, 1.0f / clip->getFPS());
}

void OpenAL_AudioInterface::pause()
{
    if (contextOpen(contextStamp))
        alCall([&] { alSourcePause(source); });
    paused = true;
}

void OpenAL_AudioInterface::play()
{
    if (contextOpen(contextStamp) && started && !queue.empty())
        alCall([&] { alSourcePlay(source); });
    paused = false;
}

void OpenAL_AudioInterface::dropQueue()
{
    if (contextOpen(contextStamp)) {
        gameplay::OpenALLock lock;
        gameplay::openal::drainErrors();
        alSourceStop(source);
        for (const Queued& q : queue) {
            ALuint buffer = q.buffer;
            alSourceUnqueueBuffers(source, 1, &buffer);
            alDeleteBuffers(1, &buffer);
        }
        gameplay::openal::drainErrors();
    }
    queue.clear();
}

void OpenAL_AudioInterface::seek(float value)
{
    dropQueue();
    count = 0;
    sourceOffset = 0;
    started = false;
    time = sound = value;
    queuedSamples = playedSamples = int(float(frequency) * value);
}
