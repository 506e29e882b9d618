/*
 * Tracks one bound camera for the listener, keeping a reference on it and registering as its
 * listener, and on each camera change copies the camera node's world position and forward and up
 * vectors. The first listener constructed becomes the file-wide instance, which getInstance
 * returns. Every constructor installs two GameLink hooks that reach a camera only through that
 * instance. The destructor unbinds before it clears the instance.
 */
#include "audio/AudioListener.h"

#include "game/GameLink.h"
#include "scene/Node.h"

namespace gameplay {

// The orientation goes to OpenAL as one array of six floats.
static_assert(sizeof(Vector3) == 3 * sizeof(float), "Vector3 must be three packed floats");

namespace {

// Set only by a constructor when empty and cleared only by that same listener's destructor.
AudioListener* instance = nullptr;

// How scenes reach the listener without making one.
bool lookupListener(Camera** followed)
{
    // With no listener, *followed is left untouched.
    if (!instance)
        return false;
    *followed = instance->getCamera();
    return true;
}

void followCamera(Camera* camera)
{
    if (instance)
        instance->setCamera(camera);
}

}  // namespace

AudioListener::AudioListener() : _gain(1.0f), _camera(nullptr)
{
    if (!instance)
        instance = this;
    GameLink::installAudioListener(lookupListener, followCamera);
}

AudioListener::~AudioListener()
{
    // Unbinding first drops the camera reference and the listener registration.
    setCamera(nullptr);
    if (instance == this)
        instance = nullptr;
}

AudioListener* AudioListener::getInstance()
{
    return instance;
}

void AudioListener::setCamera(Camera* camera)
{
    if (_camera == camera)
        return;
    // Registration is removed before the reference is released.
    if (_camera) {
        _camera->removeListener(this);
        _camera->release();
    }
    _camera = camera;
    if (_camera) {
        _camera->addRef();
        _camera->addListener(this);
    }
}

void AudioListener::cameraChanged(Camera* camera)
{
    // A change reported by a camera other than the bound one rebinds to it first.
    if (_camera != camera)
        setCamera(camera);
    if (!_camera)
        return;
    if (Node* node = _camera->getNode()) {
        _position = node->getTranslationWorld();
        _orientation[0] = node->getForwardVectorWorld();
        node->getWorldMatrix().getUpVector(&_orientation[1]);
    } else {
        _position.set(0.0f, 0.0f, 0.0f);
        // Without a node, forward is +Y and up is -Z.
        _orientation[0].set(0.0f, 1.0f, 0.0f);
        _orientation[1].set(0.0f, 0.0f, -1.0f);
    }
}

}  // namespace gameplay
