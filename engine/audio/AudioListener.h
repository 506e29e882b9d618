// The game's single sound listener: where the sound is heard from. It
// follows the camera it is bound to (the scene binds its active camera);
// the audio controller copies it into OpenAL each frame. The game creates it
// on first request and deletes it at shutdown. Main thread only.
#pragma once

#include "math/Vector3.h"
#include "scene/Camera.h"

namespace gameplay {

class AudioListener : public Camera::Listener {
public:
    AudioListener();
    ~AudioListener() override;

    // The listener that exists, or null; never creates one (the game does,
    // through Game::getAudioListener).
    static AudioListener* getInstance();

    float getGain() const { return _gain; }
    const Vector3& getPosition() const { return _position; }
    const Vector3& getVelocity() const { return _velocity; }
    // Forward then up: six consecutive floats.
    const float* getOrientation() const { return &_orientation[0].x; }

    // The bound camera (one reference held), or null.
    Camera* getCamera() const { return _camera; }
    // Binds and listens to the camera; the position and orientation are
    // taken when the camera next changes.
    void setCamera(Camera* camera);

    // Rebinds when told by another camera, then takes the camera's node's
    // world position and orientation (fixed ones for a camera without a node).
    void cameraChanged(Camera* camera) override;

private:
    AudioListener(const AudioListener&) = delete;
    AudioListener& operator=(const AudioListener&) = delete;

    float _gain;
    Vector3 _position;
    Vector3 _velocity;
    Vector3 _orientation[2];
    Camera* _camera;
};

}  // namespace gameplay
