// Clips destroyed while their workers decode, and managers torn down with
// clips in every state. Run under the sanitizer builds (address and thread).
#include <random>

#include "TheoraTestSupport.h"

namespace {

TEST(TheoraThreads, DestroyingClipsWhileTheyDecodeIsSafe)
{
    TempFolder folder;
    testvideo::VideoSpec spec;
    spec.width = 480;
    spec.height = 272;
    spec.frames = 40;
    spec.keyframeInterval = 20;
    spec.audioChannels = 2;
    makeClip("busy.ogv", spec);

    class SilentAudio : public TheoraAudioInterface {
    public:
        using TheoraAudioInterface::TheoraAudioInterface;
        void queueSamples(float*, int count) override { received += count; }
        long received = 0;
    };
    class SilentFactory : public TheoraAudioInterfaceFactory {
    public:
        TheoraAudioInterface* createInterface(TheoraVideoClip* owner, int channels, int rate) override
        {
            return new SilentAudio(owner, channels, rate);
        }
    } factory;

    std::mt19937 random(12345);
    TheoraVideoManager manager(3);
    manager.setAudioInterfaceFactory(&factory);
    for (int round = 0; round < 12; ++round) {
        std::vector<TheoraVideoClip*> clips;
        for (int i = 0; i < 4; ++i) {
            TheoraVideoClip* clip = manager.createVideoClip("busy.ogv");
            ASSERT_NE(clip, nullptr);
            clips.push_back(clip);
            if (i % 2)
                clip->seekToFrame(int(random() % 40));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
        manager.update(0.05f);
        if (clips[0]->getNextFrame())
            clips[0]->popFrame();
        clips[1]->pause();
        clips[2]->stop();
        // Destroyed in the middle of whatever the workers are doing.
        for (TheoraVideoClip* clip : clips)
            manager.destroyVideoClip(clip);
    }
    // A manager that goes with its clips still decoding.
    auto* other = new TheoraVideoManager(2);
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(other->createVideoClip("busy.ogv"), nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    delete other;
}

}  // namespace
