// Where a clip's sound goes. The manager's factory makes one interface for
// each clip whose file has a Vorbis stream, when the clip is created; the
// clip owns and deletes it. Without a factory the sound is not decoded.
//
// Thread use: queueSamples runs on the clip's worker thread, with the clip's
// mutex held, so it is serialised with the clip's clock (an interface that
// is also the clip's timer needs no lock of its own). While holding that
// mutex an interface may call only the clip's fixed queries (name, size,
// frame count, frame rate, duration), never an operation that locks.
#pragma once

class TheoraVideoClip;

class TheoraAudioInterface {
public:
    TheoraAudioInterface(TheoraVideoClip* owner, int nChannels, int freq)
        : clip(owner), channels(nChannels), frequency(freq)
    {
    }
    virtual ~TheoraAudioInterface() = default;

    // `samples` holds `count` floats in [-1, 1], channels interleaved (count
    // is frames x channels). Never called while the clip is paused.
    virtual void queueSamples(float* samples, int count) = 0;

protected:
    // Fixed at construction (on the program's thread, before any worker
    // sees the clip); read anywhere.
    TheoraVideoClip* clip;
    int channels;
    int frequency;
};

class TheoraAudioInterfaceFactory {
public:
    virtual ~TheoraAudioInterfaceFactory() = default;
    // Called on the thread that creates the clip. May return null: the clip
    // then plays without sound.
    virtual TheoraAudioInterface* createInterface(TheoraVideoClip* owner, int nChannels, int freq) = 0;
};
