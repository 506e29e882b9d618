#include "core/Logger.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace gameplay {
namespace {

// The error level is used only on the way to exitOnError: what it logged
// is the reason the hook is given. Bounded, as a message may be long.
constexpr size_t kReasonLimit = 8192;
thread_local std::string errorText;
// What the error level printed would have been, for a hook that returns.
thread_local std::string heldText;
std::atomic<bool> fatalTextHeld{false};

void noteErrorText(const char* text)
{
    if (errorText.size() < kReasonLimit)
        errorText.append(text, std::min(std::strlen(text), kReasonLimit - errorText.size()));
}

}  // namespace

void Logger::log(Level level, const char* message, ...)
{
    (void)level;  // every level is printed the same way
    if (!message)
        return;

    char stackBuffer[1024];
    std::unique_ptr<char[]> heapBuffer;
    char* buffer = stackBuffer;
    size_t size = sizeof(stackBuffer);

    va_list args;
    va_start(args, message);
    for (;;) {
        // A second formatting pass needs its own copy of the arguments.
        va_list pass;
        va_copy(pass, args);
        const int result = std::vsnprintf(buffer, size, message, pass);
        va_end(pass);
        if (result >= 0 && static_cast<size_t>(result) < size)
            break;
        if (result < 0) {
            // An output error (such as an unconvertible wide string) does
            // not go away with a larger buffer: print what was formatted.
            buffer[size - 1] = '\0';
            break;
        }
        size = static_cast<size_t>(result) + 1;
        heapBuffer.reset(new char[size]);
        buffer = heapBuffer.get();
    }
    va_end(args);

    if (level == LEVEL_ERROR) {
        noteErrorText(buffer);
        if (fatalTextHeld.load()) {
            heldText += buffer;
            return;
        }
    }
    print("%s", buffer);
}

int print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int written = std::vfprintf(stderr, format, args);
    va_end(args);
    return written;
}

namespace {
std::atomic<FatalHook> fatalHook{nullptr};
std::atomic<void (*)()> fatalRelease{nullptr};
thread_local std::vector<std::string> contextLines;
}  // namespace

FatalContext::FatalContext(std::string line)
{
    contextLines.push_back(std::move(line));
}

FatalContext::~FatalContext()
{
    contextLines.pop_back();
}

std::vector<std::string> fatalContext()
{
    return {contextLines.rbegin(), contextLines.rend()};
}

void setFatalRelease(void (*release)())
{
    fatalRelease.store(release);
}

void endAfterFatal(int code)
{
    // once, whichever thread ends first
    if (void (*const release)() = fatalRelease.exchange(nullptr))
        release();
    std::exit(code);
}

void setFatalHook(FatalHook hook)
{
    fatalHook.store(hook);
}

void holdFatalText(bool held)
{
    fatalTextHeld.store(held);
}

void exitOnError()
{
    std::fflush(nullptr);
    std::string reason;
    reason.swap(errorText);
    std::string held;
    held.swap(heldText);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r'))
        reason.pop_back();
    if (const FatalHook hook = fatalHook.load())
        hook(reason.c_str());
    if (!held.empty())
        print("%s", held.c_str());
    endAfterFatal(-1);
}

std::string qualifiedFunctionName(const char* signature)
{
    if (!signature)
        return {};
    const std::string text = signature;

    // The parameter list opens at the first "(" that is not the name of a
    // call operator; the name runs back from it to a blank outside template
    // brackets (return types and "static" come before that blank).
    size_t open = std::string::npos;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '(')
            continue;
        if (i >= 8 && text.compare(i - 8, 8, "operator") == 0 && i + 1 < text.size() && text[i + 1] == ')') {
            ++i;
            continue;
        }
        open = i;
        break;
    }
    if (open == std::string::npos)
        return text;

    int depth = 0;
    size_t start = 0;
    for (size_t i = open; i-- > 0;) {
        const char c = text[i];
        if (c == '>')
            ++depth;
        else if (c == '<' && depth > 0)
            --depth;
        else if (c == ' ' && depth == 0) {
            start = i + 1;
            break;
        }
    }
    return text.substr(start, open - start);
}

}  // namespace gameplay
