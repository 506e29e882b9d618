// Any bytes as a clip played by the kit with two workers and sound: frames
// taken as they come due, a seek to the last frame and back to the start,
// a pause and a play, then the clip destroyed while its workers may still
// be decoding.
#include <chrono>
#include <string>
#include <thread>

#include "FuzzSupport.h"
#include "theora/TheoraVideoManager.h"

namespace {

class CountingSound : public TheoraAudioInterface {
public:
    using TheoraAudioInterface::TheoraAudioInterface;
    void queueSamples(float* samples, int count) override
    {
        float sum = 0;
        for (int i = 0; i < count; ++i)
            sum += samples[i];
        total += sum;
    }
    float total = 0;
};

class CountingSoundFactory : public TheoraAudioInterfaceFactory {
public:
    TheoraAudioInterface* createInterface(TheoraVideoClip* owner, int channels, int rate) override
    {
        return new CountingSound(owner, channels, rate);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::enterWorkingFolder();
    fuzz::writeFile("input.ogv", {reinterpret_cast<const char*>(data), size});
    CountingSoundFactory factory;
    TheoraVideoManager manager(2);
    manager.setAudioInterfaceFactory(&factory);
    TheoraVideoClip* clip = manager.createVideoClip("input.ogv", TheoraOutputRgb, 4, 2);
    if (!clip)
        return 0;
    unsigned checksum = 0;
    for (int step = 0; step < 40; ++step) {
        if (step == 10)
            clip->seekToFrame(clip->getNumFrames() - 1);
        if (step == 20)
            clip->seekToFrame(0);
        if (step == 25)
            clip->pause();
        if (step == 30)
            clip->play();
        manager.update(1.0f / 30);
        clip->updateToNextFrame();
        if (TheoraVideoFrame* frame = clip->getNextFrame()) {
            const uint8_t* pixels = frame->getBuffer();
            for (int y = 0; y < frame->getHeight(); y += 7)
                checksum += pixels[size_t(y) * frame->getStride()];
            clip->popFrame();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    manager.destroyVideoClip(clip);
    return int(checksum & 0);
}
