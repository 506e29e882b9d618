// Internal to the platform layer: reads the engine window's X events and
// reduces them to PlatformEvent values. The only file that looks inside an
// XEvent.
#pragma once

#include <X11/Xlib.h>

#include <vector>

#include "platform/PlatformEvent.h"

namespace gameplay {

struct X11Window {
    Display* display = nullptr;
    Window window = 0;
    XIM inputMethod = nullptr;
    XIC inputContext = nullptr;
    unsigned int numLockMask = 0;
    // Without detectable auto-repeat the server sends a release before
    // each repeated press; those releases are dropped here.
    bool detectableAutoRepeat = false;
    bool mapped = false;
    // The client size as the server last reported it.
    unsigned int width = 0;
    unsigned int height = 0;
};

// Opens the input method and its context for typed text, finds the Num
// Lock modifier and asks for detectable auto-repeat. Text falls back to
// Latin-1 lookups when no input method opens.
void openX11Input(X11Window& window);
void closeX11Input(X11Window& window);

// Reads every event waiting on the connection, in order, into `events`;
// size and mapping changes are also recorded in `window`.
void readX11Events(X11Window& window, std::vector<PlatformEvent>& events);

}  // namespace gameplay
