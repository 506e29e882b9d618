// The game's single sound listener: where the sound is heard from. It
// follows the camera it is bound to; the audio controller copies it into
// OpenAL each frame. The game creates it on first request and deletes it at
// shutdown. Main thread only.
#pragma once

#include "math/Vector3.h"

namespace gameplay {

class AudioListener {
public:
    AudioListener();
    virtual ~AudioListener();

    // The listener that exists, or null; never creates one (the game does,
    // through Game::getAudioListener).
    static AudioListener* getInstance();

    float getGain() const { return _gain; }
    const Vector3& getPosition() const { return _position; }
    const Vector3& getVelocity() const { return _velocity; }
    // Forward then up: six consecutive floats.
    const float* getOrientation() const { return &_orientation[0].x; }

private:
    AudioListener(const AudioListener&) = delete;
    AudioListener& operator=(const AudioListener&) = delete;

    float _gain;
    Vector3 _position;
    Vector3 _velocity;
    Vector3 _orientation[2];
};

}  // namespace gameplay
