// Where the engine window goes on the screen, worked out from the
// configuration and the monitors without asking the window system, so that
// layouts of several monitors are tested without them.
//
// Positions in the configuration ("x", "y") count from the primary
// monitor's top-left corner, as on a desktop whose primary monitor is at
// the origin; on X it need not be, and its corner is added here. A program
// that shows the window on another monitor passes that monitor's corner,
// counted from the primary's, and its size as "x", "y", "screenWidth" and
// "screenHeight".
#pragma once

#include <string>
#include <vector>

namespace gameplay {

// The window-creation settings read from the configuration.
struct WindowParams {
    int left = 0, top = 0, right = 0, bottom = 0;  // client area
    int screenWidth = 0, screenHeight = 0;         // 0: the primary monitor's
    std::string className = "gameplay";
    std::string title;
    bool fullscreen = false;
    bool borderless = false;
    bool resizable = false;
    int samples = 0;
};

// A monitor's rectangle on the whole screen (the X root window).
struct MonitorArea {
    int x = 0, y = 0, width = 0, height = 0;
};

struct WindowPosition {
    int x = 0, y = 0;
};

// The screen position of the client area's top-left corner: centred on a
// screen of params' size (the primary monitor's where it is 0) whose
// corner is the configured one. `monitors` lists the primary one first, as
// the window system gives them, and is never empty.
WindowPosition placeWindow(const WindowParams& params, const std::vector<MonitorArea>& monitors);

}  // namespace gameplay
