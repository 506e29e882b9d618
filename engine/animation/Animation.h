// A keyframed animation: one channel per animated (target, property) pair,
// each with a curve over normalised time, and the clips that play it. The
// channels belong to their targets; an animation lives while a channel
// holds it. Its clips play through the game's animation controller (none
// without a game: they then do not play).
#pragma once

#include <string>
#include <vector>

#include "animation/Curve.h"
#include "core/Ref.h"

namespace gameplay {

class AnimationClip;
class AnimationController;
class AnimationTarget;

class Animation : public Ref {
public:
    class Channel {
    public:
        Animation* getAnimation() const { return _animation; }
        AnimationTarget* getTarget() const { return _target; }
        int getPropertyId() const { return _propertyId; }
        Curve* getCurve() const { return _curve; }
        unsigned long getDuration() const { return _duration; }

    private:
        friend class Animation;
        friend class AnimationTarget;

        // Holds a reference to the animation and to the curve.
        Channel(Animation* animation, AnimationTarget* target, int propertyId, Curve* curve,
                unsigned long duration);
        ~Channel();
        Channel(const Channel&) = delete;
        Channel& operator=(const Channel&) = delete;

        Animation* _animation;
        AnimationTarget* _target;
        int _propertyId;
        Curve* _curve;
        unsigned long _duration;
    };

    const char* getId() const { return _id.c_str(); }
    // The longest channel duration, milliseconds.
    unsigned long getDuration() const { return _duration; }
    // The game's controller, read at each use: an animation may outlive the
    // game (a form kept past shutdown) and must not reach a deleted one.
    AnimationController* getController() const;
    unsigned int getChannelCount() const { return (unsigned int)_channels.size(); }
    Channel* getChannel(unsigned int index) const { return index < _channels.size() ? _channels[index] : nullptr; }

    // With an id, the clip of that id or null; with null, the default clip
    // over the whole animation, made on first request (the same object
    // every time).
    AnimationClip* getClip(const char* id = nullptr);
    // A clip from start to end (milliseconds within the animation) kept
    // under its id; null when the range is empty or past the end.
    AnimationClip* createClip(const char* id, unsigned long startTime, unsigned long endTime);

    // Adds a channel on the target from keys: times in milliseconds, values
    // key after key with the property's component count each. Null (warned)
    // when there are no keys, the times go backwards or the property has no
    // components.
    Channel* createChannel(AnimationTarget* target, int propertyId, unsigned int keyCount,
                           const unsigned long* keyTimes, const float* keyValues, Curve::InterpolationType type);

private:
    friend class AnimationTarget;
    friend class AnimationClip;

    explicit Animation(const char* id);
    ~Animation() override;
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    void addChannel(Channel* channel);
    void removeChannel(Channel* channel);
    // A copy for the target with one channel like the given one, and copies
    // of the clips.
    Animation* clone(Channel* channel, AnimationTarget* target);

    std::string _id;
    unsigned long _duration;
    std::vector<Channel*> _channels;
    AnimationClip* _defaultClip;
    std::vector<AnimationClip*>* _clips;
};

}  // namespace gameplay
