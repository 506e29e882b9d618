// The clock of one clip: frames whose time is not after it are due. A clip
// makes its own; an audio interface may replace it (TheoraVideoClip::setTimer)
// so that the picture follows the sound it plays.
// Thread use: the clip calls every operation with its mutex held. The
// program's thread changes the clock (update, play, pause, seek, stop); a
// worker only reads it (getTime, isPaused) to choose what to decode.
#pragma once

class TheoraTimer {
public:
    TheoraTimer() = default;
    virtual ~TheoraTimer() = default;

    virtual float getTime();
    // Advances the clock by `timeDelta` seconds times the speed, unless paused.
    virtual void updateTimer(float timeDelta);
    virtual void pause();
    virtual void play();
    virtual bool isPaused();
    // Pauses and goes back to time 0 (through pause and seek).
    virtual void stop();
    virtual void setSpeed(float speed);
    virtual float getSpeed();
    virtual void seek(float time);

protected:
    // Written on the program's thread and read by workers, both under the
    // owning clip's mutex; never fixed.
    float time = 0.0f;
    float speed = 1.0f;
    bool paused = false;
};
