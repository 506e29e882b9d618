// "Log.html": one line of HTML built from pieces. The page is on disk, whole
// and closed by its footer, after every entry, so a crash or a kill loses
// nothing logged; and it never holds less than it did, so a full disk costs
// at most the entries logged while it is full. Message texts are escaped
// because they quote scene and zone files, which are outside input.
//
// Two programs in one folder write one page: each running program holds the
// page open, marked in use, for its whole run, and every write of entries
// goes to the end of the page as it is then, one writer at a time. A run
// never remembers where the page ended: another may have written since.
#include "Log.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "File.h"
#include "FilesTogether.h"
#include "SaveSteps.h"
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

// Locks on two bytes of the page (os::lockByte). A running program that
// writes the page holds the first, shared, for its whole run: a program
// started beside it joins the page instead of replacing it. Whoever writes
// entries holds the second alone while it looks where the page ends and
// writes there.
constexpr long long kInUseByte = 0;
constexpr long long kEntryByte = 1;
// Entries are written in microseconds: a writer that holds the lock this
// long is stopped (a debugger, a stop signal), and this run's entries wait,
// as on a full disk, instead of the program.
constexpr std::chrono::milliseconds kEntryWait{1000};
// How often a run looks again for the page because the name was given to
// another file while it looked.
constexpr int kClaimTries = 8;

// The log has no other place to report its own failure; a page lost without
// a word is lost data, so the user hears of it once.
void sayCannotWrite(int error, os::FileKind found)
{
    if (std::exchange(failureSaid, true))
        return;
    const std::string where = os::absolutePath(kPageName);
    const std::string why = error == EWOULDBLOCK ? "another program held it through the wait"
                            : error              ? os::describeFileError(error, found)
                                                 : "unknown error";
    std::fprintf(stderr, "%s cannot be written: %s\n", where.empty() ? kPageName : where.c_str(), why.c_str());
}

// The entry lock of the page open at `fd`: 0, or EWOULDBLOCK when another
// writer held it through the wait. Shared where the page is only read (a
// page this user may not write), which still holds every writer off. Where
// the file system gives no locks, pages are written without them, as by a
// program alone.
int lockEntries(int fd, bool writable, const std::string& path)
{
    const int error = os::lockByte(fd, kEntryByte, writable, kEntryWait, path);
    return error == EWOULDBLOCK ? error : 0;
}

// Marks the page open at `fd` as written by a running program. Only ever
// shared, so never waited for.
void markInUse(int fd, const std::string& path) { os::lockByte(fd, kInUseByte, false, {}, path); }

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

// The pieces from `from` on, as the page holds them, and the footer.
std::string pageBytes(const std::vector<std::string>& pieces, size_t from, const std::string& footer)
{
    std::string bytes;
    for (size_t i = from; i < pieces.size(); ++i)
        appendAsText(bytes, pieces[i]);
    return bytes + footer;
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
    // The previous run's page stays until this run's first entry takes its
    // place (or joins it, where that run still runs): a run that logs nothing
    // leaves it, and no moment is without a page.
    // A run killed while its first page was put in place left that page's
    // temporary file; no later run would ever write over it.
    clearKilledSaves({kPageName});
    writeHeader();
    headerPieces = pieces.size();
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
    Append result = page >= 0 ? append(footer, error) : Append::NotOurs;
    if (result == Append::NotOurs) {
        // this run's own mark would make the page look held by another
        letGo();
        result = claim(footer, error, found) ? Append::Done : Append::Failed;
    }
    if (result == Append::Done) {
        retryAt = {};
        return;
    }
    retryAt = std::chrono::steady_clock::now() + retryInterval;
    sayCannotWrite(error, found);
}

bool Log::pageEnd(int fd, const std::string& footer, PageEnd& end)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    end = PageEnd{st.st_size, st.st_size, false};
    const off_t tail = off_t(footer.size());
    std::string last(footer.size(), '\0');
    if (end.size >= tail && ::pread(fd, last.data(), last.size(), end.size - tail) == ssize_t(last.size()) &&
        last == footer) {
        end.entriesAt = end.size - tail;
        end.footed = true;
    }
    return true;
}

// The waiting entries, at the end of the page this run holds. NotOurs when
// the name no longer gives that page (removed, replaced, another working
// folder), and when the page no longer ends as the log leaves it and no
// other running program writes it: it is then written whole anew.
Log::Append Log::append(const std::string& footer, int& error)
{
    if ((error = lockEntries(page, true, kPageName)) != 0)
        return Append::Failed;
    Append result = Append::NotOurs;
    PageEnd end;
    if (os::namesOpenFile(kPageName, page) && pageEnd(page, footer, end) &&
        (end.footed || os::byteLockedElsewhere(page, kInUseByte)))
        result = appendTo(page, stored, end, footer, error) ? Append::Done : Append::Failed;
    os::unlockByte(page, kEntryByte);
    return result;
}

// The pieces from `from` on and the footer at the end of the page open at
// `fd` (its entry lock held), in one write: a page that another program
// writes too gets them after all it holds, and nothing it holds is written
// over. The room is taken first, so on a full disk nothing is written at
// all; a write that fails puts the page back as it was. Only a kill inside
// the write itself can leave the page without its footer, with every entry
// it held still in it: a whole rewrite for each entry instead would cost
// every entry the whole page.
bool Log::appendTo(int fd, size_t from, const PageEnd& end, const std::string& footer, int& error)
{
    const std::string bytes = pageBytes(pieces, from, footer);
    size_t done = 0;
    if (writeWithRoom(fd, bytes, end.entriesAt, end.size, done)) {
        stored = pieces.size();
        return true;
    }
    error = errno;
    size_t put = 0;
    if (done > 0 && end.footed)
        writeAllAt(fd, footer.data(), footer.size(), end.entriesAt, put);
    if (done > 0)
        ::ftruncate(fd, end.size);
    return false;
}

// The first entry, and one that finds the name no longer gives the page this
// run wrote: the page at the name becomes this run's. Looked at under its
// entry lock, so that no other program replaces it or joins it meanwhile:
// the page of a program that still runs is joined, this run's entries after
// its own; any other page is replaced by this run's, whole; where none
// stands, this run's is made, unless another's came first (then joined).
// Nothing but a regular file is opened, and none is waited on.
bool Log::claim(const std::string& footer, int& error, os::FileKind& found)
{
    for (int attempt = 0; attempt < kClaimTries; ++attempt) {
        std::string target;  // a link stays: the page it names is written
        if (!os::linkTarget(kPageName, target)) {
            error = errno;
            return false;
        }
        int fd = os::openRegularForWriting(target, found);
        // a page this user may not write (another user's run left it) is
        // only looked at: replaced where the folder lets it be, never joined
        const bool writable = fd >= 0;
        if (fd < 0 && (errno == EACCES || errno == EPERM))
            fd = os::openRegular(target, found);
        if (fd < 0) {
            error = errno;
            if (error != ENOENT)
                return false;
            const Placed placed = place(target, false, footer, error);
            if (placed == Placed::Taken)
                continue;
            return placed == Placed::Done;
        }
        if ((error = lockEntries(fd, writable, target)) != 0) {
            ::close(fd);
            return false;
        }
        Placed placed = Placed::Taken;  // the name was given to another file meanwhile
        bool kept = false;
        PageEnd end;
        if (!os::namesOpenFile(kPageName, fd)) {
        } else if (os::byteLockedElsewhere(fd, kInUseByte)) {
            placed = Placed::Failed;
            error = EACCES;
            if (writable) {
                markInUse(fd, target);
                kept = pageEnd(fd, footer, end) && appendTo(fd, headerPieces, end, footer, error);
                placed = kept ? Placed::Done : Placed::Failed;
            }
        } else {
            placed = place(target, true, footer, error);
            // where no file can be made beside it, the page is written in place
            if (writable && placed == Placed::Failed && (error == EACCES || error == EPERM)) {
                markInUse(fd, target);
                kept = rewriteInPlace(fd, footer, error);
                placed = kept ? Placed::Done : Placed::Failed;
            }
        }
        os::unlockByte(fd, kEntryByte);
        if (kept)
            hold(fd);
        else
            ::close(fd);
        if (placed != Placed::Taken)
            return placed == Placed::Done;
    }
    error = EAGAIN;
    return false;
}

// This run's page written whole beside `target`, then given its name: over
// the page there when `replacing`, else only where none stands (Taken when
// one came meanwhile). It is marked in use before it has the name, so that
// no page of a running program stands unmarked. Not flushed to disk: a
// program's start waiting for the disk costs more than a page lost in a
// power cut, and a kill needs no flush.
Log::Placed Log::place(const std::string& target, bool replacing, const std::string& footer, int& error)
{
    std::string temporary;
    if (!saveSteps::writeTemporaryFile(target, pageBytes(pieces, 0, footer), false, false, temporary)) {
        error = errno;
        return Placed::Failed;
    }
    // the new file's name is this process's own, made for it alone
    const int fd = ::open(temporary.c_str(), O_RDWR | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    int named = fd < 0 ? errno : 0;
    if (fd >= 0) {
        markInUse(fd, temporary);
        os::fileStep("rename", target);
        if (!replacing)
            named = saveSteps::nameWithoutReplacing(temporary, target);
        else if (!os::replaceFile(temporary, target))
            named = errno;
    }
    if (named == 0) {
        hold(fd);
        return Placed::Done;
    }
    if (fd >= 0)
        ::close(fd);
    saveSteps::removeOurs(temporary);
    error = named;
    return named == EEXIST ? Placed::Taken : Placed::Failed;
}

// This run's page over the page open at `fd` (its entry lock held), from its
// start, and the rest of a longer page cut off after. What the old page held
// past the new one is blanked in the same write, so a kill before the cut
// leaves this run's page followed by spaces: never an empty page, never the
// end of another run after this one's.
bool Log::rewriteInPlace(int fd, const std::string& footer, int& error)
{
    const std::string bytes = pageBytes(pieces, 0, footer);
    struct stat st {};
    size_t done = 0;
    bool ok = ::fstat(fd, &st) == 0;
    if (ok) {
        std::string over = bytes;
        if (st.st_size > off_t(bytes.size()))
            over.append(size_t(st.st_size) - bytes.size(), ' ');
        ok = writeWithRoom(fd, over, 0, st.st_size, done) && ::ftruncate(fd, off_t(bytes.size())) == 0;
    }
    if (!ok)
        error = errno;
    return ok;
}

// The page open at `fd` is this run's from now on, every piece on it.
void Log::hold(int fd)
{
    page = fd;
    stored = pieces.size();
}

// Closing the page ends this run's marks on it.
void Log::letGo()
{
    if (page >= 0)
        ::close(page);
    page = -1;
    stored = 0;
}

void Log::close()
{
    std::lock_guard<std::recursive_mutex> lock(logMutex);
    // what waits is written now, whatever the interval
    retryAt = {};
    write(Information, "Logging ended");
    pieces.clear();
    letGo();
}
