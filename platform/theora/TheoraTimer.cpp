/*
 * Plain accessors over the clock's time, speed and pause flag; updateTimer adds the delta times
 * the speed only while not paused, and stop pauses before seeking to zero.
 */
#include "TheoraTimer.h"

float TheoraTimer::getTime()
{
    return time;
}

void TheoraTimer::updateTimer(float timeDelta)
{
    if (!paused)
        time += timeDelta * speed;
}

void TheoraTimer::pause()
{
    paused = true;
}

void TheoraTimer::play()
{
    paused = false;
}

bool TheoraTimer::isPaused()
{
    return paused;
}

void TheoraTimer::stop()
{
    pause();
    seek(0.0f);
}

void TheoraTimer::setSpeed(float value)
{
    speed = value;
}

float TheoraTimer::getSpeed()
{
    return speed;
}

void TheoraTimer::seek(float value)
{
    time = value;
}
