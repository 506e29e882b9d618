// What a program asks of the desktop without holding X types: the screen
// and monitor rectangles, other programs' windows found by class and title,
// raising one, and a window's icon. Each call uses the calling thread's
// connection (Connection.h); window ids are X window ids.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace x11 {

struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// The primary monitor (the whole screen without RandR monitors). False
// without a display.
bool primaryScreen(ScreenRect& out);

// The first monitor other than the primary one (the flagged one, else the
// one at the screen's origin); false (out unchanged)
// when there is none or no display.
bool secondaryMonitor(ScreenRect& out);

// The trainer's screen rectangle: the primary monitor at (0, 0); with
// `secondary`, the first other monitor when there is one, its position
// counted from the primary monitor's corner (window positions count from
// there). False without a display.
bool trainerScreen(bool secondary, ScreenRect& out);

// The first top-level window whose WM_CLASS class is `className` (any when
// empty) and whose title equals `title` exactly; 0 when none.
unsigned long findWindow(const std::string& className, const std::string& title);

// The same, with a title that contains `titlePart`.
unsigned long findWindowWithTitlePart(const std::string& className, const std::string& titlePart);

// Asks the window manager to raise and focus the window.
void raiseWindow(unsigned long window);

// Sets _NET_WM_ICON: `argb` holds width x height pixels, 0xAARRGGBB, rows
// top first. False without a display or with sizes that do not match.
bool setWindowIcon(unsigned long window, int width, int height, const std::vector<uint32_t>& argb);

}  // namespace x11
