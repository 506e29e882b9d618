// A clip's sound through the engine's OpenAL context, and the clip's clock:
// the picture follows the sound that has been played. Sound comes in 0.1 s
// buffers of stereo queued on one source per clip (a mono clip's samples
// go to both sides, at its file's level).
//
// The sound's position is read when a buffer has played out, and OpenAL
// gives it in steps of its mixing period; taken as it comes, it would move
// the clock by more than a frame in one game frame now and then, and a
// frame would be dropped though every game frame kept up. So the clock
// follows that position (followSound) instead of jumping to it. For the
// same reason the sound and the clock start together: after the clip is
// made or sought, the source plays from the clock's first step on (the
// first updateTimer with time passing), which moves neither.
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

    // Reads the sound's position and moves the clock toward it.
    void updateTimer(float timeDelta) override;
    void pause() override;
    void play() override;
    void seek(float time) override;

    // Where the sound is, as the last updateTimer or seek found it: what the
    // clock follows. Main thread (the only writer).
    float soundTime() const { return sound; }

private:
    // What OpenAL is given: stereo, also for a mono clip.
    static constexpr int kOutputChannels = 2;
    struct Queued {
        ALuint buffer;
        int samples;  // per channel
    };
    void flush();
    void dropQueue();

    // Fixed at construction.
    const int capacity;
    std::unique_ptr<int16_t[]> samples;  // the pointer; the samples as `count`
    ALuint source;
    unsigned int contextStamp;
    // Under the clip's mutex, written by a worker (queueSamples) and by the
    // main thread (seek; updateTimer takes played buffers off the queue).
    int count = 0;
    std::deque<Queued> queue;
    int queuedSamples = 0;
    int playedSamples = 0;
    bool started = false;  // the clock has stepped since the clip was made or sought; a worker reads it
    bool bufferFailed = false;  // seen on a worker, logged on the main thread
    // The main thread's alone (it holds the clip's mutex for them too).
    float sourceOffset = 0;
    float sound = 0;  // seconds: sourceOffset and the played buffers
    bool failureLogged = false;
};

// Where a clip's clock stands after a game frame of `elapsed` seconds, from
// `clock` before it and `sound`, the sound's position now, for a clip whose
// frames last `frame` seconds:
// - more than a frame from the sound after the game's time (the start, a
//   stall, a seek): the sound's position, as it is;
// - behind it: the sound's position, but in a game frame shorter than a
//   clip frame no more than 0.9 of a clip frame on (or the game's time when
//   that is more), so that no two frames come due in one game frame;
// - ahead of it: the sound's position, or the clock where it stands when
//   that is further on (the clock never goes back by less than a frame).
float followSound(float clock, float sound, float elapsed, float frame);

class OpenAL_AudioInterfaceFactory : public TheoraAudioInterfaceFactory {
public:
    // Null (the clip then plays silent, with a log line) for channel counts
    // other than 1 and 2, rates outside 8,000 to 192,000 Hz, or when OpenAL
    // gives no source.
    TheoraAudioInterface* createInterface(TheoraVideoClip* owner, int channels, int frequency) override;
};
