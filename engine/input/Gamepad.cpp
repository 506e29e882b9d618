#include "input/Gamepad.h"

#include "core/Base.h"

namespace gameplay {

namespace {

// In index order; each name is also accepted with the "BUTTON_" prefix.
const char* const kButtonNames[Gamepad::BUTTON_MAPPING_COUNT] = {
    "A", "B", "X", "Y", "L1", "L2", "L3", "R1", "R2", "R3", "UP", "DOWN", "LEFT", "RIGHT", "MENU1", "MENU2", "MENU3"};

}  // namespace

Gamepad::ButtonMapping Gamepad::getButtonMappingFromString(const char* string)
{
    if (string) {
        const char* name = std::strncmp(string, "BUTTON_", 7) == 0 ? string + 7 : string;
        for (unsigned int i = 0; i < BUTTON_MAPPING_COUNT; ++i) {
            if (std::strcmp(name, kButtonNames[i]) == 0)
                return static_cast<ButtonMapping>(i);
        }
    }
    ENGINE_WARN("Unknown string for ButtonMapping.");
    return BUTTON_A;
}

}  // namespace gameplay
