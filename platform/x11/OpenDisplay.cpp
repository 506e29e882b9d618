/*
 * Opens an X display with a bounded retry. openDisplayWith holds the policy with the open and
 * pause passed in, and openDisplay binds XOpenDisplay and a thread sleep.
 */
#include "x11/OpenDisplay.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace x11 {

Display* openDisplayWith(const char* name, const std::function<Display*(const char*)>& open,
                         const std::function<void(int milliseconds)>& pause)
{
    // Without a name there is nothing to wait for: no server will appear.
    const char* named = name ? name : std::getenv("DISPLAY");
    // An empty DISPLAY counts as unnamed and gets a single try.
    if (!named || !*named)
        return open(name);
    int pauseMs = kOpenDisplayFirstPauseMs;
    for (int attempt = 1;; ++attempt) {
        // open gets the caller's name, possibly null, so XOpenDisplay reads $DISPLAY itself.
        if (Display* display = open(name))
            return display;
        // No pause follows the last failed try.
        if (attempt == kOpenDisplayTries)
            return nullptr;
        pause(pauseMs);
        pauseMs *= 2;
    }
}

Display* openDisplay(const char* name)
{
    return openDisplayWith(name, XOpenDisplay, [](int milliseconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    });
}

}  // namespace x11
