// The process's OpenAL context on a loopback device, which mixes only when
// the test asks: sound moves on by exactly the time the test plays, however
// busy the machine, and nothing is heard. The engine's context stamp is set
// while it lives, so engine sources and buffers made on it behave as on the
// audio controller's context. One at a time, and never beside an
// initialized audio controller.
#pragma once

#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/OpenAL.h"

class LoopbackAudio {
public:
    // Stereo float output at `rate` frames per second.
    explicit LoopbackAudio(int rate) : rate_(rate)
    {
        const auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        renderSamples_ =
            reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        device_ = open ? open(nullptr) : nullptr;
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                     ALC_FREQUENCY, rate, 0};
        context_ = device_ && renderSamples_ ? alcCreateContext(device_, attributes) : nullptr;
        if (context_ && alcMakeContextCurrent(context_))
            gameplay::openal::contextOpened();
    }
    ~LoopbackAudio()
    {
        gameplay::openal::contextClosed();
        alcMakeContextCurrent(nullptr);
        if (context_)
            alcDestroyContext(context_);
        if (device_)
            alcCloseDevice(device_);
    }
    LoopbackAudio(const LoopbackAudio&) = delete;
    LoopbackAudio& operator=(const LoopbackAudio&) = delete;

    bool ok() const { return gameplay::getOpenALContextStamp() != 0; }

    // Plays `seconds` of the mixed sound (rounded to whole frames); returns
    // its loudest sample's magnitude, 0 for silence.
    float play(double seconds)
    {
        const int frames = int(seconds * rate_ + 0.5);
        std::vector<float> out(size_t(frames) * 2);
        {
            gameplay::OpenALLock lock;
            renderSamples_(device_, out.data(), frames);
        }
        float loudest = 0;
        for (const float sample : out)
            loudest = std::max(loudest, std::fabs(sample));
        return loudest;
    }

private:
    int rate_;
    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    LPALCRENDERSAMPLESSOFT renderSamples_ = nullptr;
};
