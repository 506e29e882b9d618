// The game's list of running clips, advanced once per frame (first among
// the frame's updates). Clip events and property setters may play, stop or
// release clips and destroy animations while it steps. Main thread only.
#pragma once

#include <vector>

namespace gameplay {

class AnimationClip;

class AnimationController {
public:
    enum State { RUNNING = 0, IDLE = 1, STOPPED = 3 };

    AnimationController();
    // Releases every clip still listed.
    ~AnimationController();

    void initialize();
    // Stops all animations.
    void finalize();
    State getState() const { return _state; }

    // Holds a reference while the clip is listed.
    void schedule(AnimationClip* clip);
    void unschedule(AnimationClip* clip);
    bool isScheduled(const AnimationClip* clip) const;
    unsigned int getRunningClipCount() const { return (unsigned int)_runningClips.size(); }

    // Milliseconds since the previous frame.
    void update(float elapsedTime);
    void stopAllAnimations();

private:
    AnimationController(const AnimationController&) = delete;
    AnimationController& operator=(const AnimationController&) = delete;

    State _state;
    std::vector<AnimationClip*> _runningClips;
};

}  // namespace gameplay
