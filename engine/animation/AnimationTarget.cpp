/*
 * Holds the channels that bind animations to this target, resolves property names, builds two-key
 * animations and copies channels onto cloned targets. The channel list is allocated on the first
 * addChannel and stays null for a target never animated. Animation adds and removes entries
 * through the private addChannel and removeChannel. The destructor detaches each remaining channel
 * from its animation before deleting it.
 */
#include "animation/AnimationTarget.h"

#include <algorithm>

#include "core/Base.h"
#include "scene/Node.h"
#include "scene/Transform.h"

namespace gameplay {

AnimationTarget::AnimationTarget() : _targetType(SCALAR), _animationChannels(nullptr) {}

AnimationTarget::~AnimationTarget()
{
    if (!_animationChannels)
        return;
    // Taken first: deleting a channel may release its animation, whose
    // clips and the controller must no longer see this target's channels.
    std::vector<Animation::Channel*>* channels = _animationChannels;
    _animationChannels = nullptr;
    for (Animation::Channel* channel : *channels) {
        channel->_animation->removeChannel(channel);
        delete channel;
    }
    delete channels;
}

// Names match exactly and case-sensitively by strcmp. TRANSFORM targets search the table in order;
// every other type knows one name only, whose id is 1.
int AnimationTarget::getPropertyId(TargetType type, const char* name)
{
    if (!name)
        return -1;
    if (type == TRANSFORM) {
        static const struct {
            const char* name;
            int id;
        } names[] = {
            {"ANIMATE_SCALE", Transform::ANIMATE_SCALE},
            {"ANIMATE_SCALE_X", Transform::ANIMATE_SCALE_X},
            {"ANIMATE_SCALE_Y", Transform::ANIMATE_SCALE_Y},
            {"ANIMATE_SCALE_Z", Transform::ANIMATE_SCALE_Z},
            {"ANIMATE_ROTATE", Transform::ANIMATE_ROTATE},
            {"ANIMATE_TRANSLATE", Transform::ANIMATE_TRANSLATE},
            {"ANIMATE_TRANSLATE_X", Transform::ANIMATE_TRANSLATE_X},
            {"ANIMATE_TRANSLATE_Y", Transform::ANIMATE_TRANSLATE_Y},
            {"ANIMATE_TRANSLATE_Z", Transform::ANIMATE_TRANSLATE_Z},
            {"ANIMATE_ROTATE_TRANSLATE", Transform::ANIMATE_ROTATE_TRANSLATE},
            {"ANIMATE_SCALE_ROTATE_TRANSLATE", Transform::ANIMATE_SCALE_ROTATE_TRANSLATE},
        };
        for (const auto& entry : names) {
            if (std::strcmp(entry.name, name) == 0)
                return entry.id;
        }
        return -1;
    }
    return std::strcmp(name, "ANIMATE_UNIFORM") == 0 ? 1 : -1;
}

Animation* AnimationTarget::createAnimationFromTo(const char* id, int propertyId, const float* from,
                                                  const float* to, Curve::InterpolationType type,
                                                  unsigned long duration)
{
    // Values are laid out as all from-components, then all to-components: for 3 components, [f0,
    // f1, f2, t0, t1, t2] at times {0, duration}. from and to must each hold that many floats.
    const unsigned int components = getAnimationPropertyComponentCount(propertyId);
    std::vector<float> values(2 * (size_t)components);
    std::copy(from, from + components, values.begin());
    std::copy(to, to + components, values.begin() + components);
    const unsigned long times[2] = {0, duration};

    Animation* animation = new Animation(id);
    Animation::Channel* channel = animation->createChannel(this, propertyId, 2, times, values.data(), type);
    // The channel holds the animation; without one nothing would.
    animation->release();
    // Null when createChannel gave no channel; the new animation is then left to the release
    // above.
    return channel ? channel->getAnimation() : nullptr;
}

Animation* AnimationTarget::getAnimation(const char* id) const
{
    if (!_animationChannels)
        return nullptr;
    // Channels are searched in the order they were added, and the first match wins.
    for (Animation::Channel* channel : *_animationChannels) {
        if (!id || std::strcmp(channel->_animation->getId(), id) == 0)
            return channel->_animation;
    }
    return nullptr;
}

void AnimationTarget::addChannel(Animation::Channel* channel)
{
    // The list is made on the first channel. Duplicate channels are not checked.
    if (!_animationChannels)
        _animationChannels = new std::vector<Animation::Channel*>();
    _animationChannels->push_back(channel);
}

void AnimationTarget::removeChannel(Animation::Channel* channel)
{
    if (!_animationChannels)
        return;
    auto& channels = *_animationChannels;
    // Removes every entry equal to the channel. The list stays allocated when it becomes empty.
    channels.erase(std::remove(channels.begin(), channels.end(), channel), channels.end());
}

void AnimationTarget::cloneInto(AnimationTarget* target, NodeCloneContext& context) const
{
    if (!_animationChannels || !target)
        return;
    // A copy: cloning into this very target would grow the list under us.
    const std::vector<Animation::Channel*> channels = *_animationChannels;
    for (Animation::Channel* channel : channels) {
        Animation* original = channel->_animation;
        // An animation is copied once per context. The first channel met clones it and records the
        // copy. Later channels of the same original, whether on this target or on others cloned
        // with the same context, only gain a new channel on that copy. The new channel is built
        // from the original's curve, property id and duration.
        if (Animation* copy = context.findClonedAnimation(original)) {
            auto* added = new Animation::Channel(copy, target, channel->_propertyId, channel->_curve,
                                                 channel->_duration);
            // Listed on both sides, the target's list and the copy's, as with channels made by the
            // animation.
            target->addChannel(added);
            copy->addChannel(added);
        } else {
            context.registerClonedAnimation(original, original->clone(channel, target));
        }
    }
}

}  // namespace gameplay
