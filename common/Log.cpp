// "Log.html": one line of HTML built from pieces, written when the log ends.
// Message texts are escaped because they quote scene and zone files, which
// are outside input.
#include "Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "File.h"
#include "os/os.h"

namespace {

constexpr size_t kMessageBuffer = 8192;

// The trainer's scene-list thread logs too. Recursive: creating the log
// writes its first line, and the last holder dropping it writes the page.
std::recursive_mutex logMutex;
std::shared_ptr<Log> programLog;
bool released = false;

std::string vformat(const char* format, va_list args)
{
    char buffer[kMessageBuffer];
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (n < 0)
        return {};
    return std::string(buffer, std::min<size_t>(size_t(n), sizeof buffer - 1));
}

std::string escapeHtml(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        default: out += c;
        }
    }
    return out;
}

}  // namespace

std::shared_ptr<Log> Log::getInstance()
{
    std::lock_guard<std::recursive_mutex> lock(logMutex);
    if (!programLog && !released)
        programLog = std::shared_ptr<Log>(new Log());
    return programLog;
}

void Log::releaseInstance()
{
    std::lock_guard<std::recursive_mutex> lock(logMutex);
    released = true;
    programLog.reset();
}

void Log::resetForTesting()
{
    std::lock_guard<std::recursive_mutex> lock(logMutex);
    programLog.reset();
    released = false;
}

void Log::error(const char* format, ...)
{
    auto log = getInstance();
    if (!log)
        return;
    va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    log->writeLine(Error, text);
}

void Log::write(int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    writeLine(level, text);
}

Log::Log()
{
    os::removeFile("Log.html");
    writeHeader();
    write(Information, "Logging started");
}

Log::~Log() { close(); }

void Log::writeHeader()
{
    pieces.emplace_back("<HTML><HEAD><TITLE>");
    pieces.emplace_back("Log Output");
    pieces.emplace_back("</TITLE></HEAD><BODY BGCOLOR=#00001F>");
}

void Log::writeTimestamp()
{
    pieces.emplace_back("<FONT COLOR=#FFFFFF>[");
    pieces.push_back(os::localTimeText());
    pieces.emplace_back("]</FONT> ");
}

void Log::writeLine(int level, const std::string& text)
{
    std::lock_guard<std::recursive_mutex> lock(logMutex);
    writeTimestamp();
    switch (level) {
    case Warning: pieces.emplace_back("<FONT COLOR=#FFFF00>Warning: "); break;
    case Error: pieces.emplace_back("<FONT COLOR=#FF0000>Error: "); break;
    default: pieces.emplace_back("<FONT COLOR=#00FF00>"); break;
    }
    pieces.push_back(escapeHtml(text));
    pieces.emplace_back("</FONT><BR>");
}

void Log::close()
{
    std::lock_guard<std::recursive_mutex> lock(logMutex);
    write(Information, "Logging ended");
    pieces.emplace_back("</BODY></HTML>\n");
    auto file = File::create();
    if (file && file->open("Log.html", "wt")) {
        for (const auto& piece : pieces)
            file->writeString(piece);
        file->close();
    }
    pieces.clear();
}
