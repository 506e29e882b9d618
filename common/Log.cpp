// "Log.html": one line of HTML built from pieces. The page is on disk, whole
// and closed by its footer, after every entry, so a crash or a kill loses
// nothing logged. Message texts are escaped because they quote scene and
// zone files, which are outside input.
#include "Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "os/os.h"

namespace {

constexpr size_t kMessageBuffer = 8192;
constexpr const char* kPageName = "Log.html";
constexpr const char* kFooter = "</BODY></HTML>\n";

// The trainer's scene-list thread logs too. Recursive: creating the log
// writes its first line, and the last holder dropping it writes the last.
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

// The page is a text file: every "\n" is stored as CR LF.
void appendAsText(std::string& out, const std::string& piece)
{
    for (char c : piece) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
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
    os::removeFile(kPageName);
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
    store();
}

// Errors are rare, so each entry costs one open, one write and one close:
// the new pieces go over the footer and the footer follows them. When the
// file on disk is not the one last written (removed, replaced, or the
// working folder has changed), the whole page is written anew there.
void Log::store()
{
    std::FILE* file = os::openFile(kPageName, "r+b");
    os::FileStamp stamp;
    const bool ours = file && stored.pieces > 0 && os::stampOf(file, stamp) && stamp == stored.stamp;
    size_t from = stored.pieces;
    long long at = stored.stamp.size - (long long)stored.footer;
    if (!ours) {
        if (file)
            std::fclose(file);
        file = os::openFile(kPageName, "wb");
        from = 0;
        at = 0;
    }
    stored = Stored{};
    if (!file)
        return;

    std::string bytes;
    for (size_t i = from; i < pieces.size(); ++i)
        appendAsText(bytes, pieces[i]);
    std::string footer;
    appendAsText(footer, kFooter);
    bytes += footer;
    const bool written = fseeko(file, off_t(at), SEEK_SET) == 0 &&
                         std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() &&
                         std::fflush(file) == 0 && os::stampOf(file, stamp);
    if (std::fclose(file) == 0 && written && stamp.size == at + (long long)bytes.size())
        stored = Stored{pieces.size(), footer.size(), stamp};
}

void Log::close()
{
    std::lock_guard<std::recursive_mutex> lock(logMutex);
    write(Information, "Logging ended");
    pieces.clear();
}
