// Mouse event kinds as the platform layer reports them. The wheel event
// carries the number of notches (positive away from the user).
#pragma once

namespace gameplay {

class Mouse {
public:
    enum MouseEvent {
        MOUSE_PRESS_LEFT_BUTTON = 0,
        MOUSE_RELEASE_LEFT_BUTTON = 1,
        MOUSE_PRESS_MIDDLE_BUTTON = 3,
        MOUSE_RELEASE_MIDDLE_BUTTON = 4,
        MOUSE_PRESS_RIGHT_BUTTON = 5,
        MOUSE_RELEASE_RIGHT_BUTTON = 6,
        MOUSE_MOVE = 7,
        MOUSE_WHEEL = 8
    };

    Mouse() = delete;
};

}  // namespace gameplay
