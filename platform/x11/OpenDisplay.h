// Opening a connection to the X server. A busy server (Xvfb under a full
// test run, a desktop logging in) now and then refuses a connection that
// it accepts a moment later (EAGAIN, ECONNRESET), so every opener in the
// program and its tests goes through here and tries again for a short,
// bounded time before it gives up.
#pragma once

#include <X11/Xlib.h>

#include <functional>

namespace x11 {

// How often an open is tried, and the pause before the first retry, which
// doubles each time (10, 20, 40, 80, 160 ms: under a third of a second in
// all before a display that never answers is given up).
constexpr int kOpenDisplayTries = 6;
constexpr int kOpenDisplayFirstPauseMs = 10;

// XOpenDisplay(name) (null: $DISPLAY), tried again after a failure. Null
// when every try failed, or at once when no display is named at all.
Display* openDisplay(const char* name = nullptr);

// The same policy around any open call, with the pause given too (tests
// pass their own; openDisplay passes XOpenDisplay and a sleep).
Display* openDisplayWith(const char* name, const std::function<Display*(const char*)>& open,
                         const std::function<void(int milliseconds)>& pause);

}  // namespace x11
