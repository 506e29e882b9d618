// The engine window on X11: one window with a GL 2.1 context, made from the
// "window" namespace of the game's configuration, the loop that runs the
// game's frames between window-system events, time, cursor and vsync, and
// the dispatchers through which input reaches the forms and then the game.
// The window-system calls live in PlatformX11.cpp and X11Events.cpp; this
// header carries no X11 type. Main thread only: other threads may find the
// window by its class "gameplay" and its title but never call in here. The
// loop reads every event of the thread's X connection, so toolkit windows
// are shown from other threads (each has a connection of its own).
#pragma once

#include "platform/Keyboard.h"
#include "platform/Mouse.h"
#include "platform/Touch.h"

namespace gameplay {

class Game;
struct PlatformEvent;

class Platform {
public:
    // Creates the window and its context for `game` (not owned; it must
    // outlive the platform) and returns once the window is shown and has
    // its size, or after a bounded wait when no window manager answers.
    // Creation failures are fatal engine errors; never returns null. The
    // caller owns the result.
    static Platform* create(Game* game);

    // Destroys the window and the context and puts a changed display mode
    // back. The end signals are caught from create until here; a program
    // that must end in order after that (its log) catches them itself for
    // longer (os::EndSignals nest).
    ~Platform();

    // Runs the game until it quits (0) or the window is closed (0, after
    // the game's shutdown). An end signal (INT, TERM, HUP; os/EndSignals)
    // ends it as a closed window does; the caller asks os::endSignal which
    // and ends by it after its own shut-down. A changed display mode is
    // restored on return; SIGQUIT meanwhile ends the process once the mode
    // is back.
    // The loop never spins: where the swap does not wait for the display
    // it blocks until the next refresh, and input or a wake-up ends the
    // block at once.
    int runMessageLoop();

    // Ends the loop's wait, so that the next frame comes without delay
    // (within one refresh of the last). Any thread, and signal handlers; a
    // wake-up raised while the loop is busy ends its next wait.
    static void wake();

    // While set, nothing on screen changes until input or a wake-up comes:
    // the loop draws twice a second instead of at the display's
    // rate, and one refresh after each input or wake-up. The loop clears
    // it when it starts. Main thread.
    static void setNothingToDraw(bool nothing);
    static bool isNothingToDraw();

    // Milliseconds since the message loop started.
    static double getAbsoluteTime();
    // A clock in milliseconds read in place of the monotonic one, so tests
    // step time themselves; null puts the monotonic clock back. Main thread.
    using ClockSource = double (*)();
    static void setClockSource(ClockSource clock);

    // The process's command line as main received it; either may be null.
    static void getArguments(int* argc, char*** argv);

    // The window's current client size.
    static unsigned int getDisplayWidth();
    static unsigned int getDisplayHeight();

    // Swap control through the GLX extensions; without any, vsync stays off.
    static void setVsync(bool enable);
    static bool isVsync();

    static bool isCursorVisible();
    static void setCursorVisible(bool visible);

    // There is no captured (relative) mouse mode.
    static bool isMouseCaptured() { return false; }

    static void swapBuffers();

    // Forms first, then the game when no form consumed the event.
    static void dispatchKeyEvent(Keyboard::KeyEvent event, int key);
    // Returns whether a form or the game consumed the event.
    static bool dispatchMouseEvent(Mouse::MouseEvent event, int x, int y, int fourth);
    // A touch made from the mouse goes to the game directly.
    static void dispatchTouchEvent(Touch::TouchEvent event, int x, int y, unsigned int contactIndex,
                                   bool fromMouse);
    // The game first, then the forms.
    static void dispatchResizeEvent(unsigned int width, unsigned int height);
    // The raw key event, before the key and character events it gives.
    static void dispatchWindowMessageEvent(const PlatformEvent& event);

private:
    explicit Platform(Game* game);
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    Game* _game;
};

// The C library's case-insensitive comparison.
int compareNoCase(const char* s1, const char* s2);

}  // namespace gameplay
