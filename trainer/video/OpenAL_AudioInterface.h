// A clip's sound through the engine's OpenAL context, and the clip's clock:
// the picture follows the sound that has been played. Sound comes in 0.1 s
// buffers of stereo queued on one source per clip (a mono clip's samples
// go to both sides, at its file's level).
//
// Threads: the kit calls queueSamples on a worker and the timer operations
// on the main thread, always with the clip's mutex held, so the fields need
// no lock of their own. Every AL call is made under the process-wide
// OpenAL lock, with pending errors drained before it; a failure leaves the
// clip silent (its clock still runs), never ends the program. While the
// clip's mutex is held only the clip's fixed getters are called.
#pragma once

#include <AL/al.h>

#include <deque>
#include <memory>

#include "theora/TheoraAudioInterface.h"
#include "theora/TheoraTimer.h"

class OpenAL_AudioInterface : public TheoraAudioInterface, public TheoraTimer {
public:
    // Takes `source` (made by the factory) and becomes the clip's clock.
    OpenAL_AudioInterface(TheoraVideoClip* owner, int channels, int frequency, ALuint source);
    ~OpenAL_AudioInterface() override;

    void queueSamples(float* samples, int count) override;

    void updateTimer(float timeDelta) override;
    void pause() override;
    void play() override;
    void seek(float time) override;

private:
    // What OpenAL is given: stereo, also for a mono clip.
    static constexpr int kOutputChannels = 2;
    struct Queued {
        ALuint buffer;
        int samples;  // per channel
    };
    void flush();
    void dropQueue();

    const int capacity;
    int count = 0;
    std::unique_ptr<int16_t[]> samples;
    float sourceOffset = 0;
    std::deque<Queued> queue;
    ALuint source;
    unsigned int contextStamp;
    int queuedSamples = 0;
    int playedSamples = 0;
    bool bufferFailed = false;  // seen on a worker, logged on the main thread
    bool failureLogged = false;
};

class OpenAL_AudioInterfaceFactory : public TheoraAudioInterfaceFactory {
public:
    // Null (the clip then plays silent, with a log line) for channel counts
    // other than 1 and 2, rates outside 8,000 to 192,000 Hz, or when OpenAL
    // gives no source.
    TheoraAudioInterface* createInterface(TheoraVideoClip* owner, int channels, int frequency) override;
};
