// The display mode of the primary monitor for a full-screen game: find a
// mode of a given size, switch to it and put the old one back. RandR 1.2;
// the monitor is the primary output, else the first connected output that
// is lit. The switch is made and undone on a connection of its own, so the
// restore still works while the process exits after the thread's
// connection has closed. Main thread only.
#pragma once

#include <X11/Xlib.h>

namespace x11 {

// Whether the primary monitor offers a mode of exactly width x height.
bool hasDisplayMode(Display* display, int width, int height);

// Switches the primary monitor to a mode of width x height, growing the
// screen when the mode would not fit in it. False when there is no such
// mode or the server refuses. A second switch keeps the first saved mode.
bool switchDisplayMode(Display* display, int width, int height);

// Puts the saved mode (and screen size) back; nothing when none was
// switched. Safe to call any number of times, and from exit handlers.
void restoreDisplayMode();

bool isDisplayModeSwitched();

// The refresh rate in Hz of the mode shown where the screen point (x, y)
// is, else on the primary monitor; 0 when RandR does not tell (modes
// without timings, as a virtual server's).
double refreshRate(Display* display, int x, int y);

}  // namespace x11
