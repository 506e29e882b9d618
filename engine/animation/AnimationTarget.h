// The base of anything animation can drive: it names its properties by
// numeric ids, says how many float components each has, and reads and
// writes them (writing blends with the current value by a weight). It owns
// the animation channels that drive it; they die with it, and an animation
// dies with its last channel. Main thread only.
#pragma once

#include <vector>

#include "animation/Animation.h"
#include "animation/AnimationValue.h"
#include "animation/Curve.h"

namespace gameplay {

class NodeCloneContext;

class AnimationTarget {
public:
    enum TargetType { SCALAR = 0, TRANSFORM = 1 };

    virtual unsigned int getAnimationPropertyComponentCount(int propertyId) const = 0;
    virtual void getAnimationPropertyValue(int propertyId, AnimationValue* value) = 0;
    // Each component becomes current + (value - current) * blendWeight.
    virtual void setAnimationPropertyValue(int propertyId, AnimationValue* value, float blendWeight = 1.0f) = 0;

    // Removes every channel from its animation and deletes it.
    virtual ~AnimationTarget();

    // The id of a named property: the transform names for TRANSFORM
    // targets, "ANIMATE_UNIFORM" for any other; -1 for an unknown name.
    static int getPropertyId(TargetType type, const char* name);

    int getTargetType() const { return _targetType; }

    // A two-key animation of the property from `from` to `to` over the
    // duration (milliseconds). The animation lives as long as its channel
    // (this target); the caller gets no reference of its own.
    Animation* createAnimationFromTo(const char* id, int propertyId, const float* from, const float* to,
                                     Curve::InterpolationType type, unsigned long duration);

    // The animation of that id among this target's channels (the first
    // channel's animation for null), or null.
    Animation* getAnimation(const char* id = nullptr) const;

    // Gives the target the channels of this one: an animation the context
    // has already copied gains a channel, any other is copied and recorded.
    void cloneInto(AnimationTarget* target, NodeCloneContext& context) const;

protected:
    AnimationTarget();
    AnimationTarget(const AnimationTarget&) = delete;
    AnimationTarget& operator=(const AnimationTarget&) = delete;

    int _targetType;

private:
    friend class Animation;

    void addChannel(Animation::Channel* channel);
    void removeChannel(Animation::Channel* channel);

    std::vector<Animation::Channel*>* _animationChannels;
};

}  // namespace gameplay
