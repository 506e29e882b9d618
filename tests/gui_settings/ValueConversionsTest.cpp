// The GUI layer's float and hexadecimal conversions, with their log lines.
#include <string>

#include <gtest/gtest.h>

#include "common_settings/LogText.h"
#include "support/TempFolder.h"
#include "ValueConversions.h"

namespace {

TEST(ValueConversions, ConvertStringToFloat)
{
    TempFolder folder;
    struct Case {
        const char* text;
        float expected;
        const char* logged;
    };
    const Case cases[] = {
        {"1.5", 1.5f, ""},
        {"-3.25", -3.25f, ""},
        {"  0.5", 0.5f, ""},
        {"12abc", 12.0f, ""},
        {"1,5", 1.0f, ""},
        {"", 7.0f, ""},
        {"abc", 7.0f, "convertStringToFloat: Error invalid stod argument"},
        {"1e39", 7.0f, "convertStringToFloat: Error stod argument out of range"},
        {"1e999", 7.0f, "convertStringToFloat: Error stod argument out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(convertStringToFloat(c.text, 7.0f), c.expected);
        expectLogged(c.logged);
    }
}

TEST(ValueConversions, ConvertHexStringToUnsigned32)
{
    TempFolder folder;
    struct Case {
        const char* text;
        uint32_t expected;
        const char* logged;
    };
    const Case cases[] = {
        // six digits: a colour with alpha 0
        {"FF0000", 0x00FF0000u, ""},
        {"00FF00", 0x0000FF00u, ""},
        {"80FF0000", 0x80FF0000u, ""},
        {"0x80ff0000", 0x80FF0000u, ""},
        {"0XFF", 0xFFu, ""},
        {"FFFFFFFF", 0xFFFFFFFFu, ""},
        // letters a to f are digits here
        {"12abc", 0x12ABCu, ""},
        {"12xyz", 0x12u, ""},
        // "0x" after other characters: no prefix, the leading digits count
        {"ab0x12", 0xAB0u, ""},
        {"", 0u, ""},
        {"1FFFFFFFF", 0u, "convertHexStringToUnsigned32: Error stoul argument out of range"},
        {"zz", 0u, "convertHexStringToUnsigned32: Error invalid stoul argument"},
        {" FF", 0u, "convertHexStringToUnsigned32: Error invalid stoul argument"},
        {"g0x1", 0u, "convertHexStringToUnsigned32: Error invalid stoul argument"},
        {"0xzz", 0u, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(convertHexStringToUnsigned32(c.text), c.expected);
        expectLogged(c.logged);
    }
}

}  // namespace
