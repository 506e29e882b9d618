// The engine window's input in the engine's own small values. The X11 side
// (X11Events.cpp) is the only place that reads an XEvent; it reduces each
// one to a PlatformEvent, and deliverPlatformEvent turns that into the key,
// mouse, touch and resize dispatches. Tests post the same values without a
// display. Main thread only.
#pragma once

#include <string>
#include <vector>

namespace gameplay {

// Modifier and button state at the moment of the event (before it, as the
// window system reports it).
enum PlatformModifier : unsigned {
    MODIFIER_SHIFT = 0x01,
    MODIFIER_CAPS_LOCK = 0x02,
    MODIFIER_CONTROL = 0x04,
    MODIFIER_ALT = 0x08,
    MODIFIER_NUM_LOCK = 0x10,
    MODIFIER_LEFT_BUTTON = 0x100,
    MODIFIER_MIDDLE_BUTTON = 0x200,
    MODIFIER_RIGHT_BUTTON = 0x400
};

// Pointer buttons as the window system numbers them: 4 and 5 are one wheel
// notch away from and toward the user.
enum PlatformButton : unsigned {
    BUTTON_LEFT = 1,
    BUTTON_MIDDLE = 2,
    BUTTON_RIGHT = 3,
    BUTTON_WHEEL_UP = 4,
    BUTTON_WHEEL_DOWN = 5
};

struct PlatformEvent {
    // EXPOSE: part of the window must be drawn again; it reaches no handler
    // but brings the next frame forward while there is nothing to draw.
    enum Type { KEY_PRESS, KEY_RELEASE, BUTTON_PRESS, BUTTON_RELEASE, MOTION, RESIZE, CLOSE, EXPOSE };

    Type type = KEY_PRESS;
    unsigned modifiers = 0;

    // Keys: the key's unshifted symbol (an X keysym value) and, for a press,
    // the text it types (UTF-8; control characters included).
    unsigned long keysym = 0;
    std::string text;

    // Pointer: position in window pixels and the button.
    int x = 0;
    int y = 0;
    unsigned button = 0;

    // Resize: the new client size.
    unsigned width = 0;
    unsigned height = 0;
};

// Hands one event to the forms and the game. All input is dropped until the
// game's first frame has run, and whenever there is no game. CLOSE is not
// handled here: the message loop ends on it; EXPOSE goes to no one.
void deliverPlatformEvent(const PlatformEvent& event);

// Keeps only the last of each run of consecutive moves, so that a burst of
// motion costs one mouse event per turn of the loop.
void mergeMoves(std::vector<PlatformEvent>& events);

// The engine key code of a virtual key (the Windows numbering that
// x11::virtualKey produces), shifted or not; 0 for keys the engine does
// not know.
int translateKey(unsigned virtualKey, bool shifted);

// The virtual key of a key symbol under the given modifiers: the keypad
// gives digits while Num Lock is on and Shift is not held, its navigation
// keys otherwise.
unsigned virtualKeyOf(unsigned long keysym, unsigned modifiers);

}  // namespace gameplay
