// "Log.html": one line of HTML built from pieces. The page is on disk, whole
// and closed by its footer, after every entry, so a crash or a kill loses
// nothing logged; and it never holds less than it did, so a full disk costs
// at most the entries logged while it is full. Message texts are escaped
// because they quote scene and zone files, which are outside input.
#include "Log.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "File.h"
#include "FilesTogether.h"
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
std::vector<Log::ErrorWatch*> errorWatches;

// A full disk stays full for a while: trying every entry would cost each
// one a file system round trip for nothing.
constexpr std::chrono::steady_clock::duration kRetryInterval = std::chrono::seconds(1);
std::chrono::steady_clock::duration retryInterval = kRetryInterval;
bool failureSaid = false;

// The log has no other place to report its own failure; a page lost without
// a word is lost data, so the user hears of it once.
void sayCannotWrite(int error, os::FileKind found)
{
    if (std::exchange(failureSaid, true))
        return;
    const std::string where = os::absolutePath(kPageName);
    std::fprintf(stderr, "%s cannot be written: %s\n", where.empty() ? kPageName : where.c_str(),
                 error ? os::describeFileError(error, found).c_str() : "unknown error");
}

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

// Writes `bytes` at `at` into the open page, now `size` bytes long. The room
// is taken first, so on a full disk nothing is written at all.
bool writeWithRoom(int fd, const std::string& bytes, off_t at, off_t size, size_t& done)
{
    done = 0;
    const off_t end = at + off_t(bytes.size());
    const bool room = end <= size || ::fallocate(fd, FALLOC_FL_KEEP_SIZE, size, end - size) == 0 ||
                      errno == EOPNOTSUPP || errno == ENOSYS;
    return room && writeAllAt(fd, bytes.data(), bytes.size(), at, done);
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
    failureSaid = false;
    retryInterval = kRetryInterval;
}

void Log::setRetryIntervalForTesting(std::chrono::milliseconds interval)
{
    std::lock_guard<std::recursive_mutex> lock(logMutex);
    retryInterval = interval;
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

void Log::sayEnded(const std::string& opening, const std::vector<std::string>& reasons)
{
    std::string line = opening;
    for (std::string_view reason : reasons) {
        // a reason's own full stop would stand before the next one's ";"
        if (reason.ends_with('.'))
            reason.remove_suffix(1);
        line.append(reason).append("; ");
    }
    const std::string page = os::absolutePath(kPageName);
    line += "see " + (page.empty() ? std::string(kPageName) : page);
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

Log::ErrorWatch::ErrorWatch()
{
    std::lock_guard<std::recursive_mutex> lock(logMutex);
    errorWatches.push_back(this);
}

Log::ErrorWatch::~ErrorWatch()
{
    std::lock_guard<std::recursive_mutex> lock(logMutex);
    std::erase(errorWatches, this);
}

std::vector<std::string> Log::ErrorWatch::take()
{
    std::lock_guard<std::recursive_mutex> lock(logMutex);
    return std::exchange(texts, {});
}

Log::Log()
{
    // Where the folder keeps the page from being deleted (a locked-down
    // install), the first entry writes this run's page over it in place;
    // until then the previous run's page stays whole. A link in the page's
    // place stays: the page it names goes. Anything else but a page there
    // is the user's, left as it is (and never written).
    std::string page;
    if (os::linkTarget(kPageName, page) && os::kindAt(page) == os::FileKind::File)
        os::removeFile(page);
    // A run killed while its first page was put in place left that page's
    // temporary file; no later run would ever write over it.
    clearKilledSaves({kPageName});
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
    if (level == Error)
        for (ErrorWatch* watch : errorWatches)
            watch->texts.push_back(text);
    if (std::chrono::steady_clock::now() >= retryAt)
        store();
}

void Log::store()
{
    std::string footer;
    appendAsText(footer, kFooter);
    int error = 0;
    os::FileKind found = os::FileKind::File;
    bool written = false;
    switch (stored.pieces > 0 ? append(footer, error) : Append::NotOurs) {
    case Append::Done: written = true; break;
    case Append::Failed: break;
    case Append::NotOurs: written = rewrite(footer, error, found); break;
    }
    if (written) {
        retryAt = {};
        return;
    }
    retryAt = std::chrono::steady_clock::now() + retryInterval;
    sayCannotWrite(error, found);
}

// The waiting entries go over the footer and the footer follows them, in one
// write. A write that fails puts the page back as it was. The room is taken
// first, so on a full disk nothing is written at all; only a kill inside the
// write itself can leave the page without its footer, with every entry it
// held still in it: a whole rewrite for each entry instead would cost every
// entry the whole page.
Log::Append Log::append(const std::string& footer, int& error)
{
    std::FILE* file = os::openFile(kPageName, "r+b");
    os::FileStamp stamp;
    if (!file || !os::stampOf(file, stamp) || stamp != stored.stamp) {
        if (file)
            std::fclose(file);
        return Append::NotOurs;
    }
    const int fd = ::fileno(file);
    std::string bytes;
    for (size_t i = stored.pieces; i < pieces.size(); ++i)
        appendAsText(bytes, pieces[i]);
    bytes += footer;
    const off_t at = off_t(stamp.size) - off_t(stored.footer);
    const off_t end = at + off_t(bytes.size());
    size_t done = 0;
    const bool ok = writeWithRoom(fd, bytes, at, off_t(stamp.size), done);
    if (ok) {
        // a page that cannot be looked at again is written whole next time
        const bool known = os::stampOf(file, stamp) && stamp.size == end;
        stored = known ? Stored{pieces.size(), footer.size(), stamp} : Stored{};
    } else {
        error = errno;
        size_t put = 0;
        const bool restored = done == 0 || (writeAllAt(fd, footer.data(), footer.size(), at, put) && ::ftruncate(fd, off_t(stored.stamp.size)) == 0);
        if (!restored)
            stored = Stored{};
    }
    std::fclose(file);
    return ok ? Append::Done : Append::Failed;
}

// The first entry, and a page that is not the one last written (removed,
// replaced, another working folder): the whole page is written anew, and
// the old one stays until the new one is whole.
bool Log::rewrite(const std::string& footer, int& error, os::FileKind& found)
{
    std::string bytes;
    for (const std::string& piece : pieces)
        appendAsText(bytes, piece);
    bytes += footer;
    stored = Stored{};
    // Not flushed to disk: a rewrite is rare, but a program's start waiting
    // for the disk is not, and a kill needs no flush.
    if (!writeFileAtomically(kPageName, bytes, false, false, &found)) {
        error = errno;
        // no file can be made beside the page: the page itself is written
        return (error == EACCES || error == EPERM) && rewriteInPlace(bytes, footer.size(), error);
    }
    std::FILE* file = os::openFile(kPageName, "rb");
    os::FileStamp stamp;
    if (file && os::stampOf(file, stamp) && stamp.size == (long long)bytes.size())
        stored = Stored{pieces.size(), footer.size(), stamp};
    if (file)
        std::fclose(file);
    return true;
}

// From the start of the page, over what it held, and the rest of a longer
// page cut off after. What the old page held past the new one is blanked in
// the same write, so a kill before the cut leaves this run's page followed
// by spaces: never an empty page, never the end of another run after this
// one's. Only a page that exists: where none can be made beside it, none
// can be made at all.
bool Log::rewriteInPlace(const std::string& bytes, size_t footer, int& error)
{
    std::FILE* file = os::openFile(kPageName, "r+b");
    if (!file)
        return false;
    const int fd = ::fileno(file);
    os::FileStamp stamp;
    size_t done = 0;
    bool ok = os::stampOf(file, stamp);
    if (ok) {
        std::string over = bytes;
        if (stamp.size > (long long)bytes.size())
            over.append(size_t(stamp.size) - bytes.size(), ' ');
        ok = writeWithRoom(fd, over, 0, off_t(stamp.size), done) && ::ftruncate(fd, off_t(bytes.size())) == 0;
    }
    if (!ok)
        error = errno;
    else if (os::stampOf(file, stamp) && stamp.size == (long long)bytes.size())
        stored = Stored{pieces.size(), footer, stamp};
    std::fclose(file);
    return ok;
}

void Log::close()
{
    std::lock_guard<std::recursive_mutex> lock(logMutex);
    // what waits is written now, whatever the interval
    retryAt = {};
    write(Information, "Logging ended");
    pieces.clear();
}
