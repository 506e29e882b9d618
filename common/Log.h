// The program-wide message log of both programs: the HTML page "Log.html" in
// the working folder, on disk and complete after every entry, and closed by
// the entry "Logging ended" when the log ends. Any thread may log; entries
// keep the order of the calls. The page on disk is never cut short: when it
// cannot be written (a full disk), entries wait in memory, the log tries
// again about once a second and at its end, and says so once on stderr. A
// symbolic link as "Log.html" stays a link: the page it names is written.
// Anything else but a page in its place (a named pipe, a socket, a device)
// is the user's: never written, never waited on, named on stderr instead.
//
// Programs side by side (the trainer and the editor in one folder) share the
// page: a run's first entry replaces the page of a run that has ended, but
// joins the page of one that still runs, its entries going after the other's
// under the same header. No run removes, or writes over, a page another
// running program writes.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "os/os.h"

class Log {
public:
    enum Level { Information = 0, Warning = 1, Error = 2 };

    // The program-wide log, created on first use (which replaces the previous
    // run's "Log.html", or joins the page of a program that still runs). Empty
    // once the log has been released: a message after the release is dropped
    // and the file is left as written.
    static std::shared_ptr<Log> getInstance();

    // Ends the program-wide log; the page is written when the last copy of
    // the pointer is dropped. Both programs call it at the end of main.
    static void releaseInstance();

    // printf-style; one entry at level Error. Messages longer than 8191
    // characters are cut there.
    static void error(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // printf-style; one entry at the given level (0 information, 1 warning,
    // 2 error; anything else is information).
    void write(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // Keeps the texts of the error entries logged while it lives, as they
    // were formatted: a program that cannot start names its reasons where
    // its log is not looked at too (a terminal, a script).
    class ErrorWatch {
    public:
        ErrorWatch();
        ~ErrorWatch();
        ErrorWatch(const ErrorWatch&) = delete;
        ErrorWatch& operator=(const ErrorWatch&) = delete;
        // The texts kept so far, in order; the watch starts again empty.
        std::vector<std::string> take();

    private:
        friend class Log;
        std::vector<std::string> texts;
    };

    // A program that ends for a failure says so where a terminal or a script
    // looks, in one line on stderr: `opening`, the reasons joined by "; " (a
    // reason's own full stop dropped) and where the page is. Characters that
    // would break the line (a folder's name may hold them) become blanks.
    static void sayEnded(const std::string& opening, const std::vector<std::string>& reasons);

    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    // Tests only: forget a released log so that a new one can start, as in
    // a new process.
    static void resetForTesting();
    // Tests only: how long entries wait after a failed write (about a second),
    // until the next reset.
    static void setRetryIntervalForTesting(std::chrono::milliseconds interval);

private:
    Log();
    void writeHeader();
    void writeTimestamp();
    void writeLine(int level, const std::string& text);
    void close();
    // Brings "Log.html" up to date with the pieces, or sets when to try again.
    void store();
    enum class Append { Done, Failed, NotOurs };
    // The pieces not yet on disk at the end of the page this run holds.
    Append append(const std::string& footer, int& error);
    // Takes the page at the name for this run: joins the page of a program
    // that still runs, else writes this run's page whole in its place; `found`
    // tells what stood in the page's place when that was no regular file.
    bool claim(const std::string& footer, int& error, os::FileKind& found);
    enum class Placed { Done, Failed, Taken };
    Placed place(const std::string& target, bool replacing, const std::string& footer, int& error);
    // Where the page open at `fd` ends: its size, and where new entries go,
    // over the footer that closes it or, where none does, after all it holds.
    struct PageEnd {
        long long size = 0;
        long long entriesAt = 0;
        bool footed = false;
    };
    static bool pageEnd(int fd, const std::string& footer, PageEnd& end);
    bool appendTo(int fd, size_t from, const PageEnd& end, const std::string& footer, int& error);
    bool rewriteInPlace(int fd, const std::string& footer, int& error);
    void hold(int fd);
    void letGo();

    std::vector<std::string> pieces;
    size_t headerPieces = 0;
    // The page this run writes, open while the run lasts, and how many of the
    // pieces are on it.
    int page = -1;
    size_t stored = 0;
    // After a failed write, entries only wait until then.
    std::chrono::steady_clock::time_point retryAt;
};
