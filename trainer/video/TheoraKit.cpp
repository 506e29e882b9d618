// The video player's kit over the Theora playback kit.
#include <new>

#include "theora/TheoraVideoManager.h"
#include "video/OpenAL_AudioInterface.h"
#include "video/VideoKit.h"

namespace {

// A paused clip (a branch's target waiting to be switched to, a first frame
// under the start panel) keeps just the picture it shows next: the decoder
// is most of its memory, and a second picture would add half as much again.
constexpr int kPausedFrames = 1;

class TheoraKit;

class TheoraKitClip final : public KitClip {
public:
    TheoraKitClip(std::shared_ptr<TheoraKit> kit, TheoraVideoClip* clip) : kit(std::move(kit)), clip(clip) {}
    ~TheoraKitClip() override;

    int getWidth() const override { return clip->getWidth(); }
    int getHeight() const override { return clip->getHeight(); }
    int getNumFrames() const override { return clip->getNumFrames(); }
    float getFPS() const override { return clip->getFPS(); }

    // Through the clip, never its timer: the kit keeps a paused clip silent
    // only when it hears of the pause.
    void play() override { clip->play(); }
    void pause() override { clip->pause(); }
    void seekToFrame(int frame) override { clip->seekToFrame(frame); }
    void stop() override { clip->stop(); }
    bool isDone() override { return clip->isDone(); }

    bool getNextFrame(KitFrame& frame) override
    {
        const TheoraVideoFrame* next = clip->getNextFrame();
        if (!next)
            return false;
        frame.pixels = next->getBuffer();
        frame.width = next->getWidth();
        frame.height = next->getHeight();
        frame.number = next->getFrameNumber();
        return true;
    }
    void popFrame() override
    {
        clip->addDisplayedFrame();
        clip->popFrame();
    }
    void dropLateFrames(int lastAllowed) override { clip->dropLateFrames(lastAllowed); }
    int getNumDroppedFrames() override { return clip->getNumDroppedFrames(); }
    bool isFrameDue(int frame) override { return clip->isFrameDue(frame); }
    float getTime() override { return clip->getTime(); }
    float getSoundTime() override
    {
        const auto* sound = dynamic_cast<const OpenAL_AudioInterface*>(clip->getAudioInterface());
        return sound ? sound->soundTime() : getTime();
    }
    int getNumReadyFrames() override { return clip->getNumReadyFrames(); }
    std::string getDamage() override { return clip->getDamage(); }

private:
    std::shared_ptr<TheoraKit> kit;
    TheoraVideoClip* clip;
};

class TheoraKit final : public VideoKit {
public:
    explicit TheoraKit(int workers) : manager(workers) {}

    std::unique_ptr<KitClip> openClip(const std::string& path, std::string& reason) override
    {
        TheoraVideoClip* clip = manager.createVideoClip(path, TheoraOutputRgb, 0, kPausedFrames, true);
        if (!clip) {
            reason = manager.getLastError();
            return nullptr;
        }
        clip->setOutputMode(TheoraOutputRgb);
        clip->setAutoRestart(false);
        return std::make_unique<TheoraKitClip>(std::static_pointer_cast<TheoraKit>(shared_from_this()), clip);
    }
    void update(float seconds) override { manager.update(seconds); }
    void setAudioFactory(TheoraAudioInterfaceFactory* factory) override
    {
        manager.setAudioInterfaceFactory(factory);
    }

    void destroy(TheoraVideoClip* clip) { manager.destroyVideoClip(clip); }

private:
    TheoraVideoManager manager;
};

TheoraKitClip::~TheoraKitClip()
{
    kit->destroy(clip);
}

}  // namespace

std::shared_ptr<VideoKit> createTheoraKit(int workers)
{
    return std::shared_ptr<VideoKit>(new (std::nothrow) TheoraKit(workers));
}
