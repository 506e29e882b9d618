/*
 * Plays a time range of an Animation. play() schedules the clip on the game's controller. update()
 * then advances the clip's clock by speed times the frame time and maps it to a point in the
 * range, looping by repeat count and loop blend. It evaluates each channel's curve into the
 * matching value slot and hands the result to the target with the blend weight. update() returns
 * true once onEnd has cleared the state. Begin, update and end fire script events.
 */
#include "animation/AnimationClip.h"

#include <algorithm>

#include "animation/Animation.h"
#include "animation/AnimationController.h"
#include "animation/AnimationTarget.h"
#include "core/Base.h"
#include "game/GameLink.h"

namespace gameplay {

namespace {

struct ClipEvents {
    ScriptTarget::EventRegistry registry;
    const ScriptTarget::Event* begin;
    const ScriptTarget::Event* end;
    const ScriptTarget::Event* update;
    ClipEvents()
        : begin(registry.addEvent("clipBegin", "<AnimationClip>")),
          end(registry.addEvent("clipEnd", "<AnimationClip>")),
          update(registry.addEvent("clipUpdate", "<AnimationClip>f"))
    {
    }
};

// Built on first use, kept for the program's life.
ClipEvents& clipEvents()
{
    static ClipEvents* events = new ClipEvents();
    return *events;
}

}  // namespace

const ScriptTarget::Event* AnimationClip::clipBeginEvent()
{
    return clipEvents().begin;
}

const ScriptTarget::Event* AnimationClip::clipEndEvent()
{
    return clipEvents().end;
}

const ScriptTarget::Event* AnimationClip::clipUpdateEvent()
{
    return clipEvents().update;
}

// Each channel gets a value slot sized to its curve's component count, and the active duration
// starts as one pass of the range.
AnimationClip::AnimationClip(const char* id, Animation* animation, unsigned long startTime, unsigned long endTime)
    : _id(id ? id : ""), _animation(animation), _startTime(startTime), _endTime(endTime),
      _duration(endTime - startTime), _stateBits(0), _repeatCount(1.0f), _loopBlendTime(0),
      _activeDuration(_duration), _speed(1.0f), _timeStarted(0.0), _elapsedTime(0.0f), _blendWeight(1.0f)
{
    registerEvents(&clipEvents().registry);
    for (unsigned int i = 0; i < animation->getChannelCount(); ++i)
        _values.push_back(new AnimationValue(animation->getChannel(i)->getCurve()->getComponentCount()));
}

AnimationClip::~AnimationClip()
{
    for (AnimationValue* value : _values)
        delete value;
}

AnimationClip* AnimationClip::clone(Animation* animation) const
{
    AnimationClip* copy = new AnimationClip(_id.c_str(), animation, _startTime, _endTime);
    copy->_speed = _speed;
    copy->_blendWeight = _blendWeight;
    copy->_loopBlendTime = _loopBlendTime;
    // Loop blend time is copied first, so setRepeatCount includes it in the active duration.
    copy->setRepeatCount(_repeatCount);
    return copy;
}

void AnimationClip::channelAdded(unsigned int componentCount)
{
    _values.push_back(new AnimationValue(componentCount));
}

void AnimationClip::channelRemoved(size_t index)
{
    if (index < _values.size()) {
        delete _values[index];
        _values.erase(_values.begin() + (long)index);
    }
}

void AnimationClip::updateActiveDuration()
{
    if (_repeatCount == REPEAT_INDEFINITE) {
        _activeDuration = _duration + _loopBlendTime;
        return;
    }
    // With a 1000 ms range, repeat 2.5 and loop blend 100, the active duration is 2500 plus
    // ceil(1.5) = 2 blends of 100, so 2700 ms.
    _activeDuration = (unsigned long)((float)_duration * _repeatCount);
    if (_repeatCount > 1.0f && _loopBlendTime > 0)
        _activeDuration += (unsigned long)std::ceil(_repeatCount - 1.0f) * _loopBlendTime;
}

void AnimationClip::setRepeatCount(float repeatCount)
{
    _repeatCount = repeatCount;
    updateActiveDuration();
}

void AnimationClip::setLoopBlendTime(unsigned long loopBlendTime)
{
    _loopBlendTime = loopBlendTime;
    updateActiveDuration();
}

void AnimationClip::play()
{
    if (!_animation)
        return;
    // Playing an already playing clip does not reschedule it: a pending stop is cancelled, a
    // restart is marked and the start time is reset.
    if (isClipStateBitSet(CLIP_IS_PLAYING_BIT)) {
        resetClipStateBit(CLIP_IS_END_REQUESTED_BIT);
        setClipStateBit(CLIP_IS_RESTARTED_BIT);
    } else {
        AnimationController* controller = _animation->getController();
        if (!controller) {
            ENGINE_WARN("Clip '%s' cannot play: the game has no animation controller.", _id.c_str());
            return;
        }
        setClipStateBit(CLIP_IS_PLAYING_BIT);
        controller->schedule(this);
    }
    _timeStarted = GameLink::getGameTime();
}

void AnimationClip::stop()
{
    if (isClipStateBitSet(CLIP_IS_PLAYING_BIT)) {
        _stateBits &= 0x1F;
        setClipStateBit(CLIP_IS_END_REQUESTED_BIT);
    }
}

bool AnimationClip::isPlaying() const
{
    return isClipStateBitSet(CLIP_IS_PLAYING_BIT) && !isClipStateBitSet(CLIP_IS_PAUSED_BIT);
}

void AnimationClip::onBegin()
{
    setClipStateBit(CLIP_IS_STARTED_BIT);
    // Played 50 ms ago at speed -1 with an active duration of 2000, the clock starts at -50 + 2000
    // = 1950 and runs down.
    _elapsedTime = (float)((GameLink::getGameTime() - _timeStarted) * _speed);
    if (_speed < 0.0f)
        _elapsedTime += (float)_activeDuration;
    fireScriptEvent(clipBeginEvent(), this);
}

void AnimationClip::onEnd()
{
    _blendWeight = 1.0f;
    _stateBits = 0;
    fireScriptEvent(clipEndEvent(), this);
}

bool AnimationClip::update(float elapsedTime)
{
    // A stop request, or an animation that is gone because its destructor cleared _animation, ends
    // the clip before any value is applied.
    if (isClipStateBitSet(CLIP_IS_END_REQUESTED_BIT) || !_animation) {
        onEnd();
        return true;
    }

    if (isClipStateBitSet(CLIP_IS_STARTED_BIT)) {
        _elapsedTime += _speed * elapsedTime;
        if (_repeatCount == REPEAT_INDEFINITE && _elapsedTime <= 0.0f)
            _elapsedTime += (float)_activeDuration;
    } else {
        onBegin();
    }

    float currentTime;
    // A finite clip that has run its active duration in either direction is held at the edge of
    // its range for this last update. Clearing the started bit makes the final check end it.
    if (_repeatCount != REPEAT_INDEFINITE &&
        ((_speed >= 0.0f && _elapsedTime >= (float)_activeDuration) || (_speed <= 0.0f && _elapsedTime <= 0.0f))) {
        resetClipStateBit(CLIP_IS_STARTED_BIT);
        currentTime = _speed < 0.0f ? 0.0f : (float)_duration;
    } else {
        // With a 1000 ms range, a loop blend of 200 and a clock of 2500, fmod(2500, 1200) gives
        // 100, which is 10% into the range; times from 1000 to 1200 fall in the blend.
        currentTime = _duration ? std::fmod(_elapsedTime, (float)(_duration + _loopBlendTime)) : 0.0f;
        // Played backwards, a loop begins at its end: a whole number of
        // loops is the end of one, not the start of the next.
        if (_speed < 0.0f && currentTime == 0.0f && _elapsedTime > 0.0f)
            currentTime = (float)_duration;
    }

    fireScriptEvent(clipUpdateEvent(), this, (double)_elapsedTime);
    // An update-event handler may have destroyed the animation.
    if (!_animation) {
        onEnd();
        return true;
    }

    float percent = _duration ? currentTime / (float)_duration : 1.0f;
    // With a loop blend, percent can pass 1 (up to 1.2 above) for the curve's blend span.
    if (_loopBlendTime == 0)
        percent = std::clamp(percent, 0.0f, 1.0f);

    // An animation of no duration has one moment: its end.
    const float animationDuration = (float)_animation->getDuration();
    // Range and blend are given as fractions of the whole animation: a 500..1500 clip in a 2000 ms
    // animation gives start 0.25 and end 0.75.
    const float start = animationDuration > 0.0f ? (float)_startTime / animationDuration : 0.0f;
    const float end = animationDuration > 0.0f ? (float)_endTime / animationDuration : 1.0f;
    const float blend = animationDuration > 0.0f ? (float)_loopBlendTime / animationDuration : 0.0f;
    // Setters may change the animation's channels; stop at what is left.
    for (unsigned int i = 0; _animation && i < _animation->getChannelCount() && i < _values.size(); ++i) {
        Animation::Channel* channel = _animation->getChannel(i);
        AnimationValue* value = _values[i];
        channel->getCurve()->evaluate(percent, start, end, blend, value->data());
        channel->getTarget()->setAnimationPropertyValue(channel->getPropertyId(), value, _blendWeight);
    }

    // False keeps the clip playing; otherwise onEnd resets the weight and the state bits.
    if (!isClipStateBitSet(CLIP_IS_END_REQUESTED_BIT) && isClipStateBitSet(CLIP_IS_STARTED_BIT))
        return false;
    onEnd();
    return true;
}

}  // namespace gameplay
