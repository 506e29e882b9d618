/*
 * Builds keyframed channels and the clips that play them. createChannel turns key arrays into a
 * curve over normalised time and wraps it in a Channel registered with both the target and this
 * animation. addChannel gives every clip a value slot for each new channel, so slot i of a clip
 * matches channel i; removeChannel drops slot i the same way. The default clip is made on demand,
 * and named clips live in a vector made by the first createClip.
 */
#include "animation/Animation.h"

#include <algorithm>

#include "animation/AnimationClip.h"
#include "animation/AnimationController.h"
#include "animation/AnimationTarget.h"
#include "core/Base.h"
#include "game/GameLink.h"
#include "scene/Transform.h"

namespace gameplay {

Animation::Channel::Channel(Animation* animation, AnimationTarget* target, int propertyId, Curve* curve,
                            unsigned long duration)
    : _animation(animation), _target(target), _propertyId(propertyId), _curve(curve), _duration(duration)
{
    _animation->addRef();
    _curve->addRef();
}

Animation::Channel::~Channel()
{
    _curve->release();
    _animation->release();
}

Animation::Animation(const char* id)
    : _id(id ? id : ""), _duration(0), _defaultClip(nullptr), _clips(nullptr)
{
}

AnimationController* Animation::getController() const
{
    return GameLink::getAnimationController();
}

Animation::~Animation()
{
    // Only the pointers are dropped here; the animation does not delete its channels.
    _channels.clear();
    AnimationController* controller = getController();
    auto drop = [controller](AnimationClip* clip) {
        // A playing clip is first taken off the controller, when there is one, so it is not
        // updated after this animation is gone.
        if (clip->isClipStateBitSet(AnimationClip::CLIP_IS_PLAYING_BIT) && controller)
            controller->unschedule(clip);
        // A clip someone still holds must not reach back into this animation.
        clip->_animation = nullptr;
        clip->release();
    };
    if (_defaultClip)
        drop(_defaultClip);
    _defaultClip = nullptr;
    if (_clips) {
        for (AnimationClip* clip : *_clips)
            drop(clip);
        delete _clips;
        _clips = nullptr;
    }
}

Animation::Channel* Animation::createChannel(AnimationTarget* target, int propertyId, unsigned int keyCount,
                                             const unsigned long* keyTimes, const float* keyValues,
                                             Curve::InterpolationType type)
{
    if (!target || keyCount == 0 || !keyTimes || !keyValues) {
        ENGINE_WARN("Animation '%s' needs a target and at least one key.", _id.c_str());
        return nullptr;
    }
    // Equal neighbouring times pass; only a strictly earlier time fails, so {0, 100, 100, 50} is
    // refused at the 50.
    for (unsigned int i = 1; i < keyCount; ++i) {
        if (keyTimes[i] < keyTimes[i - 1]) {
            ENGINE_WARN("Animation '%s' has key times that go backwards.", _id.c_str());
            return nullptr;
        }
    }
    const unsigned int components = target->getAnimationPropertyComponentCount(propertyId);
    Curve* curve = Curve::create(keyCount, components);
    if (!curve)
        return nullptr;
    if (target->getTargetType() == AnimationTarget::TRANSFORM) {
        // For these transform properties the curve is told the component at which their quaternion
        // begins: 0 for the rotate layouts, 3 for scale-rotate-translate.
        if (propertyId == Transform::ANIMATE_ROTATE || propertyId == Transform::ANIMATE_ROTATE_TRANSLATE)
            curve->setQuaternionOffset(0);
        else if (propertyId == Transform::ANIMATE_SCALE_ROTATE_TRANSLATE || propertyId == 19)
            curve->setQuaternionOffset(3);
    }

    // Times are normalised over the channel's span: keys at 100, 300 and 500 ms give duration 400
    // and curve times 0, 0.5 and 1. If every key has the same time, the duration is 0 and each
    // interior key goes to time 0.
    const unsigned long duration = keyTimes[keyCount - 1] - keyTimes[0];
    curve->setPoint(0, 0.0f, keyValues, type);
    for (unsigned int i = 1; i + 1 < keyCount; ++i) {
        const float time = duration ? (float)(keyTimes[i] - keyTimes[0]) / (float)duration : 0.0f;
        curve->setPoint(i, time, keyValues + (size_t)i * components, type);
    }
    // A channel of no duration is one moment: every key at time 0, where
    // the curve gives the last key's value.
    if (keyCount > 1)
        curve->setPoint(keyCount - 1, duration ? 1.0f : 0.0f, keyValues + (size_t)(keyCount - 1) * components,
                        type);

    Channel* channel = new Channel(this, target, propertyId, curve, duration);
    // The new Channel took its own reference to the curve, so dropping this one leaves the curve
    // held by the channel.
    curve->release();
    target->addChannel(channel);
    addChannel(channel);
    return channel;
}

void Animation::addChannel(Channel* channel)
{
    _channels.push_back(channel);
    _duration = std::max(_duration, channel->_duration);
    const unsigned int components = channel->_curve->getComponentCount();
    // Slots are appended in channel order, which keeps slot i paired with channel i.
    if (_defaultClip)
        _defaultClip->channelAdded(components);
    if (_clips) {
        for (AnimationClip* clip : *_clips)
            clip->channelAdded(components);
    }
}

void Animation::removeChannel(Channel* channel)
{
    auto found = std::find(_channels.begin(), _channels.end(), channel);
    if (found == _channels.end())
        return;
    // The index is taken before erasing, since each clip's slots sit at the same positions as the
    // channels.
    const size_t index = (size_t)(found - _channels.begin());
    _channels.erase(found);
    if (_defaultClip)
        _defaultClip->channelRemoved(index);
    if (_clips) {
        for (AnimationClip* clip : *_clips)
            clip->channelRemoved(index);
    }
}

AnimationClip* Animation::getClip(const char* id)
{
    // The default clip spans 0 to the duration as it stands on the first request.
    if (!id) {
        if (!_defaultClip)
            _defaultClip = new AnimationClip("default_clip", this, 0, _duration);
        return _defaultClip;
    }
    // The search is linear and returns the first clip with the id; createClip accepts a repeated
    // id, so a later clip with the same id is not found here.
    if (_clips) {
        for (AnimationClip* clip : *_clips) {
            if (std::strcmp(clip->getId(), id) == 0)
                return clip;
        }
    }
    return nullptr;
}

AnimationClip* Animation::createClip(const char* id, unsigned long startTime, unsigned long endTime)
{
    // In a 1000 ms animation, 200..1000 is accepted, while 500..500 and 200..1001 are refused, as
    // is a null id.
    if (!id || startTime >= endTime || endTime > _duration) {
        ENGINE_WARN("Clip '%s' of animation '%s' has no time range within the animation.", id ? id : "",
                    _id.c_str());
        return nullptr;
    }
    if (!_clips)
        _clips = new std::vector<AnimationClip*>();
    _clips->push_back(new AnimationClip(id, this, startTime, endTime));
    return _clips->back();
}

Animation* Animation::clone(Channel* channel, AnimationTarget* target)
{
    Animation* copy = new Animation(_id.c_str());
    Channel* added = new Channel(copy, target, channel->_propertyId, channel->_curve, channel->_duration);
    target->addChannel(added);
    copy->addChannel(added);
    // The channel holds the copy from now on.
    copy->release();

    // Clips are copied onto the new animation, keeping their ids and ranges.
    if (_defaultClip)
        copy->_defaultClip = _defaultClip->clone(copy);
    if (_clips) {
        copy->_clips = new std::vector<AnimationClip*>();
        for (AnimationClip* clip : *_clips)
            copy->_clips->push_back(clip->clone(copy));
    }
    return copy;
}

}  // namespace gameplay
