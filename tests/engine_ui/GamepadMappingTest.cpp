// The gamepad button names a form's buttons map themselves to.
#include <gtest/gtest.h>

#include "input/Gamepad.h"

using gameplay::Gamepad;

TEST(GamepadMapping, EveryNameWithAndWithoutPrefix)
{
    const char* names[] = {"A", "B", "X", "Y", "L1", "L2", "L3", "R1", "R2", "R3",
                           "UP", "DOWN", "LEFT", "RIGHT", "MENU1", "MENU2", "MENU3"};
    // The index doubles as the expected mapping, so the names must stay in ButtonMapping order,
    // with A as 0 and MENU3 as 16.
    for (int i = 0; i < 17; ++i) {
        EXPECT_EQ(Gamepad::getButtonMappingFromString(names[i]), i) << names[i];
        EXPECT_EQ(Gamepad::getButtonMappingFromString((std::string("BUTTON_") + names[i]).c_str()), i) << names[i];
    }
}

TEST(GamepadMapping, AnythingElseWarnsAndGivesA)
{
    // Matching is case-sensitive and exact: a lowercase name, the prefix alone, a doubled prefix,
    // a trailing space or an unlisted name all fall back.
    for (const char* bad : {"a", "button_b", "BUTTON_", "", "BUTTON_BUTTON_B", "B ", "MENU4"}) {
        // Each input's stderr is captured separately, so every failure must print exactly one
        // warning line.
        testing::internal::CaptureStderr();
        EXPECT_EQ(Gamepad::getButtonMappingFromString(bad), Gamepad::BUTTON_A) << bad;
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "gameplay::Gamepad::getButtonMappingFromString -- Unknown string for ButtonMapping.\n")
            << bad;
    }
}
