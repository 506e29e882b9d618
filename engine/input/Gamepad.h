// Gamepad input as the forms see it. So far only the button vocabulary: the
// names a ".form" button gives in its "mapping" key and the index each
// names. Main thread only.
#pragma once

namespace gameplay {

class Gamepad {
public:
    enum ButtonMapping {
        BUTTON_A = 0,
        BUTTON_B,
        BUTTON_X,
        BUTTON_Y,
        BUTTON_L1,
        BUTTON_L2,
        BUTTON_L3,
        BUTTON_R1,
        BUTTON_R2,
        BUTTON_R3,
        BUTTON_UP,
        BUTTON_DOWN,
        BUTTON_LEFT,
        BUTTON_RIGHT,
        BUTTON_MENU1,
        BUTTON_MENU2,
        BUTTON_MENU3
    };
    static constexpr unsigned int BUTTON_MAPPING_COUNT = 17;

    // "A" or "BUTTON_A" and so on, exact letter case. Anything else (null
    // included) warns and gives BUTTON_A.
    static ButtonMapping getButtonMappingFromString(const char* string);

    virtual ~Gamepad() = default;
};

}  // namespace gameplay
