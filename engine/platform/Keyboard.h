// Key event kinds and the key codes the platform layer hands to forms and
// the game. Printable keys are their ASCII character; the others use the
// values below.
#pragma once

namespace gameplay {

class Keyboard {
public:
    enum KeyEvent { KEY_PRESS = 0, KEY_RELEASE = 1, KEY_CHAR = 2 };

    enum Key {
        KEY_NONE = 0,
        KEY_BACKSPACE = 8,
        KEY_TAB = 9,
        KEY_RETURN = 13,
        KEY_PAUSE = 19,
        KEY_ESCAPE = 27,
        KEY_SPACE = 32,
        KEY_BACK_TAB = 137,
        KEY_F1 = 190,
        KEY_F2,
        KEY_F3,
        KEY_F4,
        KEY_F5,
        KEY_F6,
        KEY_F7,
        KEY_F8,
        KEY_F9,
        KEY_F10,
        KEY_F11,
        KEY_F12,
        KEY_SHIFT = 225,
        KEY_CTRL = 227,
        KEY_CAPS_LOCK = 229,
        KEY_ALT = 233,
        KEY_SCROLL_LOCK = 4116,
        KEY_HOME = 4176,
        KEY_LEFT_ARROW = 4177,
        KEY_UP_ARROW = 4178,
        KEY_RIGHT_ARROW = 4179,
        KEY_DOWN_ARROW = 4180,
        KEY_PG_UP = 4181,
        KEY_PG_DOWN = 4182,
        KEY_END = 4183,
        KEY_PRINT = 4193,
        KEY_INSERT = 4195,
        KEY_MENU = 4199,
        KEY_NUM_LOCK = 4223,
        KEY_KP_MULTIPLY = 4266,
        KEY_KP_PLUS = 4267,
        KEY_KP_MINUS = 4269,
        KEY_KP_PERIOD = 4270,
        KEY_KP_DIVIDE = 4271,
        KEY_KP_0 = 4272,
        KEY_KP_1,
        KEY_KP_2,
        KEY_KP_3,
        KEY_KP_4,
        KEY_KP_5,
        KEY_KP_6,
        KEY_KP_7,
        KEY_KP_8,
        KEY_KP_9,
        KEY_HYPER = 4333,
        KEY_DELETE = 4351,
        KEY_SEARCH = 65450
    };

    Keyboard() = delete;
};

}  // namespace gameplay
