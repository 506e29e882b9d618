// One playable OpenAL source on a sound buffer, with gain, pitch, velocity
// and looping. Made from a WAV or Ogg Vorbis file, or from an ".audio"
// description (a Properties file with an "audio" namespace). A source plays
// to its end, or loops, until it is released; a streamed one is refilled by
// the audio controller's streaming thread while it plays.
//
// Thread contract: main thread, except streamDataIfNeeded, which the
// streaming thread calls under the controller's streaming mutex. The looped
// flag is the one value both threads read, so it is atomic.
#pragma once

#include <atomic>

#include <AL/al.h>

#include "core/Ref.h"
#include "math/Vector3.h"
#include "scene/Transform.h"

namespace gameplay {

class AudioBuffer;
class Node;
class NodeCloneContext;
class Properties;

class AudioSource : public Ref, public Transform::Listener {
    friend class AudioController;
    friend struct AudioTestAccess;  // the tests read the OpenAL names and sets

public:
    enum State { INITIAL = 0, PLAYING = 1, PAUSED = 2, STOPPED = 3 };

    // A url whose file part (before any "#id") ends in ".audio" is read as a
    // description; anything else is a sound file. One reference for the
    // caller. A file that cannot be opened or read warns and gives null;
    // malformed content is a fatal error.
    static AudioSource* create(const char* url, bool streamed = false);
    // From an "audio" namespace: "path" (required), "streamed", "looped",
    // "gain", "pitch", "velocity".
    static AudioSource* create(Properties* properties);

    State getState() const;
    bool isStreamed() const;

    // Starts (or restarts) playback and lists the source with the game's
    // audio controller.
    void play();

    // A streamed source loops by rewinding its stream, never by OpenAL.
    void setLooped(bool looped);
    void setGain(float gain);
    void setPitch(float pitch);
    void setVelocity(const Vector3& velocity);

    // The node the source sounds from, or null; not retained (the node
    // holds the source and detaches it). Set by Node::setAudioSource.
    Node* getNode() const { return _node; }
    void setNode(Node* node);
    // The node moved: the source goes to its world translation.
    void transformChanged(Transform* transform, long cookie) override;

    // A source on the same sound with the same settings, placed at the
    // clone of its node when that node was cloned; one reference for the
    // caller. A streamed source gets a stream of its own.
    AudioSource* clone(NodeCloneContext& context);

    // Streaming thread: keeps the queue of a playing streamed source full.
    // False when the source is not playing or its stream has ended.
    bool streamDataIfNeeded();

private:
    // Takes over the caller's reference to `buffer`.
    AudioSource(AudioBuffer* buffer, ALuint source);
    ~AudioSource() override;
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    // A source on the buffer (taking over the caller's reference), or null
    // for a null buffer.
    static AudioSource* create(AudioBuffer* buffer);

    ALuint _alSource;
    AudioBuffer* _buffer;
    std::atomic<bool> _looped;
    float _gain;
    float _pitch;
    Vector3 _velocity;
    Node* _node;
    // The context the source name was made in (see getOpenALContextStamp).
    unsigned int _contextStamp;
};

}  // namespace gameplay
