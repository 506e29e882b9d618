// How one showing of an editor window ended: plain data, so the program's
// state header can name it without the toolkit.
#pragma once

#include <string>

// A window that did not close was not made (its skin file missing or
// broken, no memory for it), or its input ended first (the display went
// away, or a signal asks the editor to end).
struct WindowEnd {
    enum Kind { Closed, NotMade, InputEnded };
    Kind kind = Closed;
    // Not made: the skin file and the system's words, or what else stopped it.
    std::string reason;
    // What Log.html got for a window that did not close ("" when a signal
    // ended its input).
    std::string logged;
    // The window closed.
    explicit operator bool() const { return kind == Closed; }
};
