// The GUI layer's float and hexadecimal conversions, with their log lines.
#include <string>

#include <gtest/gtest.h>

#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "ValueConversions.h"

namespace {

template <typename T>
struct Case {
    const char* text;
    T expected;
    const char* logged;  // the expected log line, "" for none
};

template <typename T, size_t N, typename Convert>
void checkConversions(const Case<T> (&cases)[N], Convert convert)
{
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(convert(c.text), c.expected);
        expectLogged(c.logged);
    }
}

TEST(ValueConversions, ConvertStringToFloat)
{
    const Case<float> cases[] = {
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
    checkConversions(cases, [](const char* text) { return convertStringToFloat(text, 7.0f); });
}

TEST(ValueConversions, ConvertHexStringToUnsigned32)
{
    const Case<uint32_t> cases[] = {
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
    checkConversions(cases, convertHexStringToUnsigned32);
}

}  // namespace
