// A run on screen that records what the playback model and the video
// player ask of it: "marker hit 150,150 1.0s", "marker miss 5,5 1.0s",
// "end complete", "end paused", "paused", "playing", "clear markers".
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "model/ScenarioRunner.h"

class FakeRun : public ScenarioRunner {
public:
    void addShotMarker(float seconds, const gameplay::Vector2& position, bool hit) override
    {
        char text[64];
        std::snprintf(text, sizeof text, "marker %s %g,%g %.1fs", hit ? "hit" : "miss", position.x, position.y,
                      seconds);
        events.push_back(text);
    }
    void showTransition(bool starting, bool complete) override
    {
        events.push_back(std::string(starting ? "start" : "end") + (complete ? " complete" : " paused"));
    }
    void setPaused(bool paused) override { events.push_back(paused ? "paused" : "playing"); }
    void clearShotMarkers() override { events.push_back("clear markers"); }
    std::vector<std::string> events;
};

