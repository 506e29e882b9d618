// A playable time range of an animation, with speed (negative plays
// backwards), repeat count (0 repeats without end), loop blend time and
// blend weight. It raises the script events "clipBegin", "clipEnd" and
// "clipUpdate". Played clips are held by the game's animation controller
// until an update ends them. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "animation/AnimationValue.h"
#include "core/Ref.h"
#include "script/ScriptTarget.h"

namespace gameplay {

class Animation;

class AnimationClip : public Ref, public ScriptTarget {
public:
    static constexpr float REPEAT_INDEFINITE = 0.0f;

    // State bits.
    enum : unsigned char {
        CLIP_IS_PLAYING_BIT = 0x01,
        CLIP_IS_STARTED_BIT = 0x02,
        CLIP_IS_END_REQUESTED_BIT = 0x20,
        CLIP_IS_RESTARTED_BIT = 0x40,
        CLIP_IS_PAUSED_BIT = 0x80,
        CLIP_ALL_BITS = 0xFF
    };

    const char* getTypeName() const override { return "AnimationClip"; }

    static const Event* clipBeginEvent();
    static const Event* clipEndEvent();
    static const Event* clipUpdateEvent();

    const char* getId() const { return _id.c_str(); }
    // Null once the animation is gone.
    Animation* getAnimation() const { return _animation; }
    unsigned long getStartTime() const { return _startTime; }
    unsigned long getEndTime() const { return _endTime; }
    unsigned long getDuration() const { return _duration; }
    unsigned long getActiveDuration() const { return _activeDuration; }
    float getElapsedTime() const { return _elapsedTime; }

    // The active duration becomes duration x count (plus the loop blends
    // between repeats); 0 repeats without end.
    void setRepeatCount(float repeatCount);
    float getRepeatCount() const { return _repeatCount; }
    void setLoopBlendTime(unsigned long loopBlendTime);
    unsigned long getLoopBlendTime() const { return _loopBlendTime; }
    void setSpeed(float speed) { _speed = speed; }
    float getSpeed() const { return _speed; }
    void setBlendWeight(float blendWeight) { _blendWeight = blendWeight; }
    float getBlendWeight() const { return _blendWeight; }

    // Starts the clip, or restarts it from its beginning at the next update
    // when it is playing.
    void play();
    // Ends the clip at the next update, without a last value update.
    void stop();
    bool isPlaying() const;
    bool isClipStateBitSet(unsigned char bits) const { return (_stateBits & bits) == bits; }
    void setClipStateBit(unsigned char bits) { _stateBits |= bits; }

    // The values the clip writes, one per channel of its animation.
    unsigned int getValueCount() const { return (unsigned int)_values.size(); }
    const AnimationValue* getValue(unsigned int index) const
    {
        return index < _values.size() ? _values[index] : nullptr;
    }

private:
    friend class Animation;
    friend class AnimationController;

    AnimationClip(const char* id, Animation* animation, unsigned long startTime, unsigned long endTime);
    ~AnimationClip() override;
    AnimationClip(const AnimationClip&) = delete;
    AnimationClip& operator=(const AnimationClip&) = delete;

    // Advances the clip by the elapsed milliseconds and writes its values;
    // true when it has ended.
    bool update(float elapsedTime);
    void onBegin();
    void onEnd();
    void resetClipStateBit(unsigned char bits) { _stateBits &= (unsigned char)~bits; }
    void updateActiveDuration();

    // Keep one value per channel as the animation's channels change.
    void channelAdded(unsigned int componentCount);
    void channelRemoved(size_t index);
    // A copy for another animation, same id, times, speed, repeats, weight.
    AnimationClip* clone(Animation* animation) const;

    std::string _id;
    Animation* _animation;
    unsigned long _startTime;
    unsigned long _endTime;
    unsigned long _duration;
    unsigned char _stateBits;
    float _repeatCount;
    unsigned long _loopBlendTime;
    unsigned long _activeDuration;
    float _speed;
    double _timeStarted;
    float _elapsedTime;
    float _blendWeight;
    std::vector<AnimationValue*> _values;
};

}  // namespace gameplay
