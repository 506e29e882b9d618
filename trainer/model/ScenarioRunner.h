// What the scenario playback model and the replay ask of the run on screen:
// a marker for each shot, the end transition, the play/pause state of the
// review and clearing the markers. The trainer's GameMain implements it;
// tests use a fake. Main thread only.
#pragma once

#include <memory>

#include "math/Vector2.h"

class ScenarioRunner {
public:
    virtual ~ScenarioRunner() = default;

    // A marker at `position`, in pixels of the clip on screen now (the one
    // the shot was taken on: it is placed by that clip's picture, whatever
    // plays later), shown for `seconds`; the shot sound plays when
    // `seconds` is above 0. A hit and a miss differ in colour.
    virtual void addShotMarker(float seconds, const gameplay::Vector2& position, bool hit) = 0;
    // The start transition (`starting`) or the end one; an end that is not
    // `complete` shows no panel and waits for Space on the last frame.
    virtual void showTransition(bool starting, bool complete) = 0;
    // The review's buttons show the replay paused (or playing).
    virtual void setPaused(bool paused) = 0;
    // Removes every shot marker.
    virtual void clearShotMarkers() = 0;
};

// The current run; empty when none exists.
std::shared_ptr<ScenarioRunner> getGameMain();
void setGameMain(std::shared_ptr<ScenarioRunner> run);
