// The monitors of the screen, from RandR, primary first.
#pragma once

#include <X11/Xlib.h>

#include <vector>

namespace x11 {

struct Monitor {
    int x = 0, y = 0, width = 0, height = 0;
    bool primary = false;
};

// The active monitors, the primary one first. Without RandR monitors the
// whole screen is the one monitor.
std::vector<Monitor> monitors(Display* display);

}  // namespace x11
