// The engine logger. Engine messages go to the standard error stream only,
// never to the program's "Log.html". It keeps no state between calls, so the
// audio streaming thread may log as well as the main thread.
#pragma once

#include <string>
#include <vector>

namespace gameplay {

class Logger {
public:
    enum Level { LEVEL_INFO = 0, LEVEL_WARN = 1, LEVEL_ERROR = 2 };

    // Formats the message, whatever its length, and hands it to print.
    // Every level is enabled for the whole run; there is no other sink.
    static void log(Level level, const char* message, ...) __attribute__((format(printf, 2, 3)));

    Logger() = delete;
};

// Writes printf-style text to the standard error stream; returns the number
// of characters written (negative on an output error).
int print(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The orderly end after a fatal engine error: exit code -1 (255 as seen by
// the parent), with the C library's exit handlers run.
[[noreturn]] void exitOnError();

// Called by exitOnError before the process ends, with the reason: what the
// error level logged on this thread since the last fatal error, without its
// line ends ("gameplay::AudioController::initialize -- Unable to open OpenAL
// device."). A program hands it to its own log; a hook that throws turns
// fatal errors into exceptions (the fuzz targets count a fatal error on
// malformed input as handled, not as a crash). The engine is not written to
// unwind cleanly, so nothing but a test harness may throw.
using FatalHook = void (*)(const char* reason);
void setFatalHook(FatalHook hook);

// While held, the error level is not printed as it is logged: a program that
// says a fatal end in its own words (one line where a terminal looks) holds it
// around a step and has its hook say the reason. A hook that returns has the
// engine's lines printed after it, so nothing is lost. Warnings and
// information are printed as ever.
void holdFatalText(bool held);

// A line said with the reason of a fatal error on this thread while it lives,
// by the hook that hears the error: what a program was loading when the
// engine failed ("Unable to load GUI sound GUI/UI_Click.wav": the engine's
// own texts do not all name the file), or what a library reported on the
// way there. Never printed by the engine, whose texts stay its own.
class FatalContext {
public:
    explicit FatalContext(std::string line);
    ~FatalContext();
    FatalContext(const FatalContext&) = delete;
    FatalContext& operator=(const FatalContext&) = delete;
};

// For the hook: the lines of the contexts alive on this thread, the latest
// made first (the way a failure travels outwards).
std::vector<std::string> fatalContext();

// What must be closed before a fatal end, whoever ends the process: the
// sound device, whose library complains on stderr about a device left open.
// One slot; the audio controller fills it while its device is open.
void setFatalRelease(void (*release)());

// The end of a fatal error: the release, then the process ends with `code`
// (the C library's exit handlers run). exitOnError ends through it with -1;
// a hook that ends the process in its own way calls it with its own code.
[[noreturn]] void endAfterFatal(int code);

// "gameplay::Properties::getInt" from a compiler's full function signature
// such as "int gameplay::Properties::getInt(const char*) const": the name
// the engine's messages begin with.
std::string qualifiedFunctionName(const char* signature);

}  // namespace gameplay
