// The headless backend: windows paint into image surfaces that never reach a
// screen, time stands still until a test moves it, and input is injected at
// screen positions. Window code runs unchanged, so tests drive real windows,
// modal loops included, without a display.
//
// A modal loop that has nothing to do runs the next scripted step; when no
// step is left, input has ended and every loop returns.
#pragma once

#include "UIBase.h"

#include <functional>
#include <string>

namespace DuiLib {

class WindowImplBase;

namespace headless {

// Makes the calling thread use the headless backend (before its first window),
// dropping the steps scripted before and not yet run.
bool use();
// The screen's work area (default 0,0,1920,1080).
void setWorkArea(const Rect& area);
// The primary screen's size (default 1920 x 1080).
void setScreenSize(Size size);

// A step for a loop that would otherwise wait; steps run in order, one per wait.
void script(std::function<void()> step);
// Moves the clock; due timers fire at the next wait.
void advanceTime(unsigned ms);

// Input at a screen position goes to the topmost visible window there, or
// to the window that grabs the pointer. Keys go to the active window (the
// last one shown with focus).
void mouseMove(Point screen, unsigned modifiers = 0, uintptr_t extraInfo = 0);
void mouseDown(Point screen, unsigned modifiers = 0, uintptr_t extraInfo = 0);
void mouseUp(Point screen, unsigned modifiers = 0, uintptr_t extraInfo = 0);
void click(Point screen, unsigned modifiers = 0);
// A press, release and second press as a double click arrives.
void doubleClick(Point screen);
void wheel(Point screen, int delta);
void keyDown(unsigned key, unsigned modifiers = 0);
void keyUp(unsigned key, unsigned modifiers = 0);
// One Char message per character, as an input method commits them.
void type(std::wstring_view text);
// The window manager's close button.
void requestClose(const WindowImplBase& window);

// The centre of a control in screen pixels.
Point screenPoint(WindowImplBase& window, std::wstring_view controlName);

// What the window last showed: 0xAARRGGBB at a client position (0 outside).
Color pixel(const WindowImplBase& window, Point client);
bool writePng(const WindowImplBase& window, const std::string& path);

// State the hints tests look at.
bool isModalHintSet(const WindowImplBase& window);
uintptr_t transientFor(const WindowImplBase& window);
std::string windowClass(const WindowImplBase& window);
// How often a press asked the window manager to move the window.
int moveRequests(const WindowImplBase& window);

}  // namespace headless
}  // namespace DuiLib
