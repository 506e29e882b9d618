// Small services both programs share: number and boolean conversions that
// never throw, UTF-8 <-> wide text, printf-style formatting, the command-line
// words, and the hand-back to the launcher menu program.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string>

// ---- conversions ---------------------------------------------------------

// Base-10 int with leading blanks, an optional sign and trailing characters
// ignored. 0 for an empty text; 0 and the log line
// "convertStringToInt: Error <reason>" for no digits or a value outside 32 bits.
int convertStringToInt(const std::string& text);
int convertWideStringToInt(const std::wstring& text);

// True only for "true" in any mix of ASCII letter case.
bool convertStringToBool(const std::string& text);

// UTF-8 <-> wide (UTF-32) text. Invalid input is replaced by U+FFFD, never thrown.
std::wstring convertStringToWideString(const std::string& text);
std::string convertWideStringToString(const std::wstring& text);

// ---- formatting ----------------------------------------------------------

// printf-style into a fixed buffer; a longer text is cut at N - 1 characters.
// Returns the length the full text would have had (as snprintf).
int vformatString(char* buffer, size_t size, const char* format, va_list args);

template <size_t N>
__attribute__((format(printf, 2, 3))) int formatString(char (&buffer)[N], const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = vformatString(buffer, N, format, args);
    va_end(args);
    return n;
}

// printf-style into a string of the needed length: lines that go into files
// are formatted this way, so they are never cut.
std::string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---- names that become paths ---------------------------------------------

// True for a name that can stand as one path component: not empty, not "."
// or "..", no "/" or "\\" and no control character. Dots inside a name
// ("take..2.ogv") cannot leave its folder and are fine.
bool isSafeName(const std::string& name);

// ---- command line --------------------------------------------------------

enum CommandLineFlag : unsigned {
    TestMode = 1,
    Launcher = 2,
    SecondaryMonitor = 8,
};

// Atomic: the trainer's scene list clears "Launcher" on its own thread.
extern std::atomic<unsigned> commandLineFlags;

// Sets the flags of the exact, case-sensitive words "TestMode", "Launcher"
// and "SecondaryMonitor" among the space-separated words of the command line.
void parseCommandLine(const std::string& commandLine);

// The words of argv[1..] joined with single spaces, as Windows hands a
// program its command line.
std::string joinArguments(int argc, char** argv);

// ---- processes -----------------------------------------------------------

// Starts the launcher menu program named in "Launcher.ini" (in a "Settings"
// folder three, two or one levels up), else "../../Menu.exe", else
// "../../Drassik/Menu.exe". Fails silently.
void returnToLauncher();

// Starts a program without waiting for it, with `arguments` split at blanks
// into separate words (never through a shell), in `folder` or, when that is
// empty, in the program's own folder. True when the program started.
bool startProcess(const std::string& path, const std::string& arguments, const std::string& folder);
