/*
 * Tests the shared helpers with table-driven gtest cases: command-line words parsed into the
 * global flag set, argument joining, narrow and wide text conversions with their logged errors,
 * bounded formatting and name checks. Each table row pairs an input with its expected result, and
 * a failure prints that input. Tests that touch the global commandLineFlags clear it themselves,
 * so their order does not matter.
 */
#include <gtest/gtest.h>

#include "Utility.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

TEST(CommandLine, Words)
{
    // The rows show that matching is case-sensitive and by whole words, that quotes are kept, that
    // a repeated word sets its flag once and that a tab does not split words.
    struct Case {
        const char* line;
        unsigned flags;
    } cases[] = {
        {"", 0},
        {"TestMode  Launcher", TestMode | Launcher},
        {"testmode", 0},
        {"\"Launcher\"", 0},
        {"SecondaryMonitor", SecondaryMonitor},
        {" Launcher Launcher ", Launcher},
        {"TestMode\tLauncher", 0},  // only spaces separate words
        {"LauncherX TestModes", 0},
        {"SecondaryMonitor TestMode Launcher", SecondaryMonitor | TestMode | Launcher},
    };
    for (const auto& c : cases) {
        // Cleared before each row so the expected flags belong to that row alone and not to the
        // one before it.
        commandLineFlags = 0;
        parseCommandLine(c.line);
        EXPECT_EQ(commandLineFlags.load(), c.flags) << '"' << c.line << '"';
    }
    // Leaves the global clear for any later test.
    commandLineFlags = 0;
}

TEST(CommandLine, ArgumentsJoinAsOneLine)
{
    char program[] = "Quorlan", a[] = "Launcher", b[] = "TestMode";
    char* argv[] = {program, a, b, nullptr};
    EXPECT_EQ(joinArguments(3, argv), "Launcher TestMode");
    // With a count of 1 only argv[0] exists, and the program name is never joined, so the result
    // is empty.
    EXPECT_EQ(joinArguments(1, argv), "");
}

TEST(Conversions, StringToIntAndItsErrorLines)
{
    TempFolder tmp;
    // The error line says what was wrong with the text, as the program's
    // other number conversions do.
    const char* const invalid = "invalid stoi argument";
    const char* const outOfRange = "stoi argument out of range";
    struct Case {
        std::string text;
        int value;
        const char* error;  // null: nothing logged
    } cases[] = {
        {"", 0, nullptr},
        {" 42abc", 42, nullptr},
        {"-17", -17, nullptr},
        {"+8", 8, nullptr},
        {"2147483647", 2147483647, nullptr},
        {"-2147483648", -2147483647 - 1, nullptr},
        {"abc", 0, invalid},
        {"2147483648", 0, outOfRange},
        {"99999999999", 0, outOfRange},
        {"-", 0, invalid},
    };
    for (const auto& c : cases) {
        startFreshLog();
        EXPECT_EQ(convertStringToInt(c.text), c.value) << c.text;
        EXPECT_EQ(convertWideStringToInt(convertStringToWideString(c.text)), c.value) << c.text;
        const std::string page = finishLog();
        // A bad row logs once for the narrow call and once for the wide call, hence 2. Valid rows
        // log nothing, including empty text, which still yields 0.
        EXPECT_EQ(countOf(page, "Error: convertStringToInt: Error "), c.error ? 2 : 0) << c.text;
        if (c.error) {
            // The reason must end the message, right before the closing FONT tag.
            EXPECT_EQ(countOf(page, std::string("Error: convertStringToInt: Error ") + c.error + "</FONT>"), 2)
                << c.text;
        }
    }
}

TEST(Conversions, StringToBool)
{
    for (const char* yes : {"true", "TRUE", "tRuE"})
        EXPECT_TRUE(convertStringToBool(yes)) << yes;
    for (const char* no : {"", "1", "yes", " true", "true ", "false", "truee"})
        EXPECT_FALSE(convertStringToBool(no)) << no;
}

TEST(Conversions, WideTextRoundTripsAndReplacesInvalidInput)
{
    const std::string text = "Zone \xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAF";  // é, €, an emoji
    const std::wstring wide = convertStringToWideString(text);
    EXPECT_EQ(wide, L"Zone \u00e9t\u00e9 \u20ac \U0001F3AF");
    EXPECT_EQ(convertWideStringToString(wide), text);
    EXPECT_EQ(convertStringToWideString(""), L"");

    // A Latin-1 name read from disk, a cut sequence, a lone surrogate: replaced, never thrown.
    EXPECT_EQ(convertStringToWideString("caf\xE9"), L"caf\uFFFD");
    EXPECT_EQ(convertStringToWideString("ab\xE2\x82"), L"ab\uFFFD");
    std::wstring bad = L"x";
    // A high surrogate with no low surrogate after it.
    bad += wchar_t(0xD800);
    bad += wchar_t(0x110000);
    // Each bad unit becomes EF BF BD, the UTF-8 form of U+FFFD.
    EXPECT_EQ(convertWideStringToString(bad), "x\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Formatting, FixedBuffersCutAndStringsDoNot)
{
    char label[8];
    // The return is the length the full text needs, 10, while the 8-byte buffer keeps 7 characters
    // and the terminator.
    EXPECT_EQ(formatString(label, "%d", 1234567890), 10);
    EXPECT_STREQ(label, "1234567");
    char line[256];
    formatString(line, "<Branch ID=\"%s\">", "a");
    EXPECT_STREQ(line, "<Branch ID=\"a\">");

    const std::string longName(1000, 'n');
    // The std::string form grows to fit a 1000-character name.
    const std::string full = formatString("<Zone Name=\"%s\" Frames=\"%d\">", longName.c_str(), 18000);
    EXPECT_EQ(full, "<Zone Name=\"" + longName + "\" Frames=\"18000\">");
    EXPECT_EQ(formatString("%s", ""), "");
}

TEST(Names, OnlySinglePathComponentsAreSafe)
{
    for (const char* ok : {"Bank Robbery", "clip.ogv", "Zone 1", "\xC3\xA9tude", "a.b", "take..2.ogv", "x..y", "...", "..a"})
        EXPECT_TRUE(isSafeName(ok)) << ok;
    // Dots inside a name pass. Only "." or ".." alone, separators, empty text and control bytes
    // such as 0x7F fail.
    for (const char* bad : {"", ".", "..", "../x", "a/b", "a\\b", "/abs", "a/..", "tab\there", "nl\n", "\x7F"})
        EXPECT_FALSE(isSafeName(bad)) << bad;
}
