// A playback kit without decoding: each clip is a size, a frame count and a
// rate; its frames are due by a clock that moves only through update, and
// are always decoded in time. Records what the player asks of it:
// "open P", "play N", "pause N", "seek N F", "stop N", "sound on|off".
#pragma once

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "video/VideoKit.h"

struct FakeClipSpec {
    int width = 1280;
    int height = 720;
    int frames = 100;
    float fps = 25.0f;
    unsigned char shade = 0x80;  // every byte of every frame
};

class FakeKit : public VideoKit {
public:
    class Clip : public KitClip {
    public:
        Clip(std::shared_ptr<FakeKit> kit, std::string name, FakeClipSpec spec)
            : kit(std::move(kit)), name(std::move(name)), spec(spec),
              pixels(size_t(spec.width) * spec.height * 3, spec.shade)
        {
            this->kit->open.insert(this);
        }
        ~Clip() override { kit->open.erase(this); }

        int getWidth() const override { return spec.width; }
        int getHeight() const override { return spec.height; }
        int getNumFrames() const override { return spec.frames; }
        float getFPS() const override { return spec.fps; }
        void play() override
        {
            paused = false;
            kit->calls.push_back("play " + name);
        }
        void pause() override
        {
            paused = true;
            kit->calls.push_back("pause " + name);
        }
        void seekToFrame(int frame) override
        {
            // The log keeps the asked frame while the clip clamps it, so a seek to 150 in a
            // 100-frame clip at 25 fps logs "seek N 150" yet sets next to 99 and time to 99/25 =
            // 3.96 s, which makes that frame due at once.
            next = std::clamp(frame, 0, spec.frames - 1);
            time = next / spec.fps;
            kit->calls.push_back("seek " + name + " " + std::to_string(frame));
        }
        void stop() override
        {
            paused = true;
            next = 0;
            time = 0;
            kit->calls.push_back("stop " + name);
        }
        // True only once popFrame has moved past the last frame, not when the last frame is merely
        // due.
        bool isDone() override { return next >= spec.frames; }
        bool getNextFrame(KitFrame& frame) override
        {
            // Returns the frame at next without consuming it; popFrame advances, so repeated calls
            // yield the same frame.
            if (next >= spec.frames || !isFrameDue(next))
                return false;
            frame = {pixels.data(), spec.width, spec.height, next};
            return true;
        }
        void popFrame() override { ++next; }
        void dropLateFrames(int lastAllowed) override
        {
            // Skips to the newest due frame but never past the last one, and never beyond
            // lastAllowed unless it is -1; at 25 fps with time 0.1 and next 0, frames 1 and 2 are
            // due (0.04, 0.08 s) while 3 (0.12 s) is not, so next becomes 2 and dropped grows by
            // 2.
            while (next + 1 < spec.frames && isFrameDue(next + 1) && (lastAllowed == -1 || next + 1 <= lastAllowed)) {
                ++next;
                ++dropped;
            }
        }
        int getNumDroppedFrames() override { return dropped; }
        // The small slack keeps a frame due when its start equals the clock, as after a seek that
        // sets time to next / fps.
        bool isFrameDue(int frame) override { return frame / spec.fps <= time + 1e-4f; }
        float getTime() override { return time; }
        int getNumReadyFrames() override { return spec.frames - next; }

        std::shared_ptr<FakeKit> kit;
        std::string name;
        FakeClipSpec spec;
        std::vector<unsigned char> pixels;
        bool paused = true;
        int next = 0;
        int dropped = 0;
        float time = 0;
    };

    std::unique_ptr<KitClip> openClip(const std::string& path, std::string& reason) override
    {
        calls.push_back("open " + path);
        // rfind gives npos without a slash and npos + 1 wraps to 0, so the whole path is then the
        // name.
        const std::string name = path.substr(path.rfind('/') + 1);
        // Refusal is checked before specs, so a name in both is refused.
        if (unplayable.count(name)) {
            reason = kRefusal;
            return nullptr;
        }
        const auto spec = specs.find(name);
        // shared_from_this needs the kit to be owned by a shared_ptr already; each clip then keeps
        // the kit alive.
        return std::make_unique<Clip>(std::static_pointer_cast<FakeKit>(shared_from_this()), name,
                                      spec == specs.end() ? FakeClipSpec() : spec->second);
    }
    void update(float seconds) override
    {
        // Clips start paused, so a clip's clock moves only between play and pause or stop.
        for (Clip* clip : open)
            if (!clip->paused)
                clip->time += seconds;
    }
    void setAudioFactory(TheoraAudioInterfaceFactory* factory) override
    {
        calls.push_back(factory ? "sound on" : "sound off");
    }

    std::map<std::string, FakeClipSpec> specs;  // by file name; others get the default
    std::set<std::string> unplayable;  // refused with kRefusal
    static constexpr const char* kRefusal = "not a clip of the fake kit";
    std::vector<std::string> calls;
    // Filled and emptied by the clips' constructor and destructor, so update reaches only live
    // clips.
    std::set<Clip*> open;
};
