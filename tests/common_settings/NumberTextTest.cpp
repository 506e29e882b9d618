// The number-text core under the typed getters and the GUI conversions:
// 32-bit limits, strtoul's sign rule, and the C locale whatever the
// process locale is.
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "NumberText.h"
#include "support/TempFolder.h"

namespace {

TEST(NumberText, UnsignedThirtyTwoBitsAsOnWindows)
{
    struct Case {
        const char* text;
        int base;
        NumberError error;
        uint32_t value;
    };
    const Case cases[] = {
        {"FF", 16, NumberError::None, 0xFF},
        {"0xFF", 16, NumberError::None, 0xFF},
        {"  0Xff", 16, NumberError::None, 0xFF},
        {"FFFFFFFF", 16, NumberError::None, 0xFFFFFFFFu},
        {"1FFFFFFFF", 16, NumberError::OutOfRange, 0},
        {"FFFFFFFFFFFFFFFFFFFF", 16, NumberError::OutOfRange, 0},
        {"-1", 16, NumberError::None, 0xFFFFFFFFu},
        {"-FFFFFFFF", 16, NumberError::None, 1},
        {"-100000000", 16, NumberError::OutOfRange, 0},
        {"12G4", 16, NumberError::None, 0x12},
        {"zz", 16, NumberError::Invalid, 0},
        {"", 16, NumberError::Invalid, 0},
        {"4294967295", 10, NumberError::None, 0xFFFFFFFFu},
        {"4294967296", 10, NumberError::OutOfRange, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        uint32_t value = 0;
        EXPECT_EQ(parseUnsigned32(c.text, c.base, value), c.error);
        if (c.error == NumberError::None) {
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST(NumberText, DescribesErrorsAsTheStandardConversionsDo)
{
    EXPECT_EQ(describeNumberError(NumberError::Invalid, "stol"), "invalid stol argument");
    EXPECT_EQ(describeNumberError(NumberError::OutOfRange, "stod"), "stod argument out of range");
    EXPECT_EQ(describeNumberError(NumberError::None, "stod"), "");
}

// Builds a locale that writes a decimal comma, makes it the process's
// numeric locale, and checks that "1.25" still reads as 1.25.
TEST(NumberText, ReadsInTheCLocaleWhateverTheProcessLocale)
{
    TempFolder folder;
    const std::string command = "localedef -i de_DE -f UTF-8 " + (folder.path() / "de_DE.UTF-8").string() + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        GTEST_SKIP() << "localedef or the de_DE locale source is not installed";
    ::setenv("LOCPATH", folder.path().c_str(), 1);
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
    // The process locale really reads a decimal comma now.
    ASSERT_EQ(std::strtod("1.25", nullptr), 1.0);

    double real = 0;
    EXPECT_EQ(parseReal("1.25", real), NumberError::None);
    EXPECT_EQ(real, 1.25);
    EXPECT_EQ(parseReal("1,25", real), NumberError::None);
    EXPECT_EQ(real, 1.0);
    int32_t integer = 0;
    EXPECT_EQ(parseInteger32("1.250", integer), NumberError::None);
    EXPECT_EQ(integer, 1);

    std::setlocale(LC_NUMERIC, "C");
    ::unsetenv("LOCPATH");
}

}  // namespace
