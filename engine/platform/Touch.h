// Touch event kinds. This platform has no touch screen: touches are made
// from the left mouse button (contact 0) when no form took the mouse event.
#pragma once

namespace gameplay {

class Touch {
public:
    enum TouchEvent { TOUCH_PRESS = 0, TOUCH_RELEASE = 1, TOUCH_MOVE = 2 };

    Touch() = delete;
};

}  // namespace gameplay
