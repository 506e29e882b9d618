#include "audio/AudioListener.h"

namespace gameplay {

// The orientation goes to OpenAL as one array of six floats.
static_assert(sizeof(Vector3) == 3 * sizeof(float), "Vector3 must be three packed floats");

namespace {

AudioListener* instance = nullptr;

}  // namespace

AudioListener::AudioListener() : _gain(1.0f)
{
    if (!instance)
        instance = this;
}

AudioListener::~AudioListener()
{
    if (instance == this)
        instance = nullptr;
}

AudioListener* AudioListener::getInstance()
{
    return instance;
}

}  // namespace gameplay
