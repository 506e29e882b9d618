#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Log.h"
#include "os/os.h"
#include "support/FileSizeLimit.h"
#include "support/HeldChild.h"
#include "support/InChild.h"
#include "support/InTheFilesPlace.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

TEST(Log, OneErrorPageMatchesGoldenFile)
{
    TempFolder tmp;
    startFreshLog();
    Log::error("Unable to load scene");
    const std::string page = finishLog();
    std::ifstream golden(TREMAVEN_SOURCE_DIR "/tests/common/golden/log_one_error.html", std::ios::binary);
    const std::string expected((std::istreambuf_iterator<char>(golden)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(maskTimes(page), expected);
    EXPECT_EQ(countOf(page, "\r\n"), 1);
    EXPECT_EQ(countOf(page, "\n"), 1);
}

TEST(Log, RunThatLogsNothingLeavesOldPageAlone)
{
    TempFolder tmp;
    tmp.write("Log.html", "previous run");
    startFreshLog();
    Log::releaseInstance();
    EXPECT_EQ(tmp.read("Log.html"), "previous run");
}

TEST(Log, FirstMessageReplacesTheOldPageAtOnce)
{
    TempFolder tmp;
    tmp.write("Log.html", "previous run");
    startFreshLog();
    Log::error("first");
    const std::string onDisk = tmp.read("Log.html");
    EXPECT_EQ(countOf(onDisk, "previous run"), 0);
    EXPECT_EQ(countOf(onDisk, "Error: first"), 1);
    const std::string page = finishLog();
    EXPECT_EQ(countOf(page, "previous run"), 0);
    EXPECT_EQ(countOf(page, "Error: first"), 1);
}

// The pieces of a page on disk (times masked): the header, each entry with
// its time before it and its end after it, the footer.
const std::string kPageHeader = "<HTML><HEAD><TITLE>Log Output</TITLE></HEAD><BODY BGCOLOR=#00001F>";
const std::string kStamp = "<FONT COLOR=#FFFFFF>[TIME]</FONT> ";
const std::string kEntryEnd = "</FONT><BR>";
const std::string kPageFooter = "</BODY></HTML>\r\n";
const std::string kStarted = "<FONT COLOR=#00FF00>Logging started";

// The page as it must stand on disk after the given entries (times masked):
// the header, "Logging started", the entries, the footer.
std::string pageWith(const std::vector<std::string>& entries)
{
    std::string page = kPageHeader + kStamp + kStarted + kEntryEnd;
    for (const std::string& entry : entries)
        page += kStamp + entry + kEntryEnd;
    return page + kPageFooter;
}

TEST(Log, PageOnDiskIsWholeAfterEveryEntry)
{
    struct Step {
        int level;
        const char* text;
        const char* entry;  // as the page shows it
    };
    const Step steps[] = {
        {2, "Unable to load scene", "<FONT COLOR=#FF0000>Error: Unable to load scene"},
        {1, "two\nlines", "<FONT COLOR=#FFFF00>Warning: two\r\nlines"},
        {0, "a <b> & c", "<FONT COLOR=#00FF00>a &lt;b&gt; &amp; c"},
        {2, "last", "<FONT COLOR=#FF0000>Error: last"},
    };
    TempFolder tmp;
    startFreshLog();
    auto log = Log::getInstance();
    EXPECT_EQ(maskTimes(tmp.read("Log.html")), pageWith({})) << "the page starts with the log";
    std::vector<std::string> entries;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.text);
        log->write(step.level, "%s", step.text);
        entries.push_back(step.entry);
        EXPECT_EQ(maskTimes(tmp.read("Log.html")), pageWith(entries));
    }
    log.reset();
    entries.push_back("<FONT COLOR=#00FF00>Logging ended");
    EXPECT_EQ(maskTimes(finishLog()), pageWith(entries));
}

// A process killed right after logging leaves its page whole.
TEST(Log, AKilledProcessLeavesItsEntriesInAWholePage)
{
    TempFolder tmp;
    startFreshLog();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Log::error("Unable to open OpenAL device.");
        Log::error("second");
        raise(SIGKILL);
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(maskTimes(tmp.read("Log.html")),
              pageWith({"<FONT COLOR=#FF0000>Error: Unable to open OpenAL device.", "<FONT COLOR=#FF0000>Error: second"}));
    Log::resetForTesting();
}

// A page that is not as the log left it (gone, written over, or another
// working folder) is written whole again with the next entry.
TEST(Log, PageNotAsLeftIsWrittenWholeWithTheNextEntry)
{
    struct Disturbance {
        const char* name;
        void (*apply)(TempFolder& first, TempFolder& second);
    };
    const Disturbance disturbances[] = {
        {"removed", [](TempFolder&, TempFolder&) { std::filesystem::remove("Log.html"); }},
        {"written over", [](TempFolder& first, TempFolder&) { first.write("Log.html", "someone else's"); }},
        {"cut short", [](TempFolder&, TempFolder&) { std::filesystem::resize_file("Log.html", 40); }},
        {"other working folder", [](TempFolder&, TempFolder& second) { std::filesystem::current_path(second.path()); }},
    };
    for (const Disturbance& d : disturbances) {
        SCOPED_TRACE(d.name);
        TempFolder second;
        TempFolder first;
        startFreshLog();
        Log::error("before");
        d.apply(first, second);
        Log::error("after");
        const std::string expected =
            pageWith({"<FONT COLOR=#FF0000>Error: before", "<FONT COLOR=#FF0000>Error: after"});
        std::ifstream in("Log.html", std::ios::binary);
        const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(maskTimes(page), expected);
        Log::resetForTesting();
    }
}

TEST(Log, LevelsAndCallerFormats)
{
    TempFolder tmp;
    startFreshLog();
    auto log = Log::getInstance();
    log->write(1, "careful %d", 7);
    log->write(5, "plain");
    log.reset();
    Log::error("%s:%d Invalid branch index", "BranchManager.cpp", 337);
    const std::string page = finishLog();
    EXPECT_EQ(countOf(page, "<FONT COLOR=#FFFF00>Warning: careful 7</FONT><BR>"), 1);
    EXPECT_EQ(countOf(page, "<FONT COLOR=#00FF00>plain</FONT><BR>"), 1);
    EXPECT_EQ(countOf(page, "<FONT COLOR=#FF0000>Error: BranchManager.cpp:337 Invalid branch index</FONT><BR>"), 1);
}

TEST(Log, MessagesAreEscapedAndLongOnesCut)
{
    TempFolder tmp;
    startFreshLog();
    Log::error("Unknown node type: %s", "<script>&</script>");
    Log::error("%s", std::string(20000, 'x').c_str());
    const std::string page = finishLog();
    EXPECT_EQ(countOf(page, "Unknown node type: &lt;script&gt;&amp;&lt;/script&gt;"), 1);
    EXPECT_EQ(countOf(page, "<script>"), 0);
    EXPECT_EQ(countOf(page, std::string(8191, 'x') + "</FONT>"), 1);
}

// A watch keeps the error texts logged while it lives, unescaped, in order:
// only errors, from any entry point, and nothing from before it or after it.
// Watches may nest; each sees what was logged in its own life.
TEST(Log, AnErrorWatchKeepsTheErrorsLoggedWhileItLives)
{
    TempFolder tmp;
    startFreshLog();
    Log::error("before");
    std::vector<std::string> outer, inner;
    {
        Log::ErrorWatch watch;
        Log::error("first <%d>", 1);
        Log::getInstance()->write(Log::Warning, "a warning");
        Log::getInstance()->write(Log::Information, "news");
        {
            Log::ErrorWatch nested;
            Log::getInstance()->write(Log::Error, "second & last");
            inner = nested.take();
        }
        outer = watch.take();
        EXPECT_EQ(watch.take(), std::vector<std::string>{}) << "taken twice";
    }
    Log::error("after");
    finishLog();
    EXPECT_EQ(outer, (std::vector<std::string>{"first <1>", "second & last"}));
    EXPECT_EQ(inner, std::vector<std::string>{"second & last"});
}

TEST(Log, MessagesAfterReleaseAreDroppedAndDoNotTouchThePage)
{
    TempFolder tmp;
    startFreshLog();
    Log::error("before");
    const std::string page = finishLog();
    Log::error("after");
    Log::releaseInstance();
    EXPECT_EQ(Log::getInstance(), nullptr);
    EXPECT_EQ(tmp.read("Log.html"), page);
}

TEST(Log, PageEndsWithTheLastHolder)
{
    TempFolder tmp;
    startFreshLog();
    auto held = Log::getInstance();
    Log::releaseInstance();
    EXPECT_EQ(maskTimes(tmp.read("Log.html")), pageWith({})) << "ended before the last holder";
    held->write(0, "late but held");
    held.reset();
    const std::string page = tmp.read("Log.html");
    EXPECT_EQ(countOf(page, "late but held"), 1);
    EXPECT_LT(page.find("late but held"), page.find("Logging ended"));
}

TEST(Log, TwoThreadsLoggingAtOnceLoseNoEntryAndKeepEachOrder)
{
    TempFolder tmp;
    startFreshLog();
    constexpr int kEach = 400;
    auto writer = [](char who) {
        for (int i = 0; i < kEach; ++i)
            Log::error("%c%04d", who, i);
    };
    std::thread a(writer, 'a'), b(writer, 'b');
    a.join();
    b.join();
    const std::string page = finishLog();
    EXPECT_EQ(countOf(page, "Error: "), 2 * kEach);
    for (char who : {'a', 'b'}) {
        size_t previous = 0;
        for (int i = 0; i < kEach; ++i) {
            char entry[16];
            std::snprintf(entry, sizeof entry, "Error: %c%04d<", who, i);
            const size_t at = page.find(entry);
            ASSERT_NE(at, std::string::npos) << entry;
            ASSERT_GT(at, previous) << entry;
            previous = at;
        }
    }
}

// ---- a disk that is full ----------------------------------------------------

namespace {

// Everything a descriptor gives until its other end is closed.
std::string readAll(int fd)
{
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(n));
    return text;
}

// A forked child that logs. It stops itself (SIGSTOP) where the parent is to
// look at its page, and its stderr is kept for the parent. Killed when the
// object goes, unless it has ended by then.
class LoggingChild {
public:
    template <class Work>
    explicit LoggingChild(Work work)
    {
        int out[2];
        if (::pipe(out) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(out[0]);
            ::dup2(out[1], STDERR_FILENO);
            ::close(out[1]);
            ::_exit(work());
        }
        ::close(out[1]);
        said_ = out[0];
    }
    ~LoggingChild()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (said_ >= 0)
            ::close(said_);
    }
    LoggingChild(const LoggingChild&) = delete;
    LoggingChild& operator=(const LoggingChild&) = delete;

    // Waits until the child stops; false when it ended instead.
    bool stopped()
    {
        int status = 0;
        if (pid_ <= 0 || ::waitpid(pid_, &status, WUNTRACED) != pid_)
            return false;
        if (WIFSTOPPED(status))
            return true;
        ended(status);
        return false;
    }
    void resume() { ::kill(pid_, SIGCONT); }

    // Waits until the child ends: its exit code, or -1 for a signal.
    int end()
    {
        int status = 0;
        if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_)
            ended(status);
        return exitCode_;
    }
    void killNow()
    {
        ::kill(pid_, SIGKILL);
        end();
    }

    // What the child wrote on stderr, once it has ended.
    std::string said() { return said_ >= 0 ? readAll(said_) : std::string(); }

private:
    void ended(int status)
    {
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        pid_ = -1;
    }
    pid_t pid_ = -1;
    int said_ = -1;
    int exitCode_ = -1;
};

rlim_t pageSize() { return rlim_t(std::filesystem::file_size("Log.html")); }

std::string errorEntry(const std::string& text) { return "<FONT COLOR=#FF0000>Error: " + text; }

// Logs "word 0", "word 1"... as errors; the entries the page then shows.
std::vector<std::string> logNumbered(const char* word, int count, bool log = true)
{
    std::vector<std::string> entries;
    for (int i = 0; i < count; ++i) {
        if (log)
            Log::error("%s %d", word, i);
        entries.push_back(errorEntry(word + (" " + std::to_string(i))));
    }
    return entries;
}

const std::string kEnded = "<FONT COLOR=#00FF00>Logging ended";

}  // namespace

// While the page cannot grow, it stays as it was, whole, and the entries
// wait in memory; the user hears of it once; once there is room again the
// page catches up: with the first entry after the interval, else at the end.
TEST(LogOnAFullDisk, PageStaysWholeAndCatchesUpOnceThereIsRoom)
{
    struct Case {
        const char* name;
        int retryMilliseconds;
        bool caughtUpBeforeTheEnd;
    };
    const Case cases[] = {
        {"entries wait out the interval", 3600 * 1000, false},
        {"the next entry after the interval writes them", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder tmp;
        startFreshLog();
        LoggingChild child([&c] {
            Log::setRetryIntervalForTesting(std::chrono::milliseconds(c.retryMilliseconds));
            logNumbered("before", 20);
            ::raise(SIGSTOP);
            limitFileSize(pageSize());
            logNumbered("full", 30);
            ::raise(SIGSTOP);
            limitFileSize(RLIM_INFINITY);
            Log::error("room again");
            ::raise(SIGSTOP);
            Log::releaseInstance();
            return 0;
        });
        const std::vector<std::string> before = logNumbered("before", 20, false);
        std::vector<std::string> all = before;
        for (const std::string& entry : logNumbered("full", 30, false))
            all.push_back(entry);
        all.push_back(errorEntry("room again"));

        ASSERT_TRUE(child.stopped());
        ASSERT_EQ(maskTimes(tmp.read("Log.html")), pageWith(before));
        child.resume();
        ASSERT_TRUE(child.stopped());
        EXPECT_EQ(maskTimes(tmp.read("Log.html")), pageWith(before)) << "the full disk cost the page";
        child.resume();
        ASSERT_TRUE(child.stopped());
        EXPECT_EQ(maskTimes(tmp.read("Log.html")), pageWith(c.caughtUpBeforeTheEnd ? all : before));
        child.resume();
        ASSERT_EQ(child.end(), 0);
        all.push_back(kEnded);
        EXPECT_EQ(maskTimes(tmp.read("Log.html")), pageWith(all));
        EXPECT_EQ(child.said(), (std::filesystem::current_path() / "Log.html").string() +
                                    " cannot be written: " + std::strerror(EFBIG) + "\n");
    }
}

// Killed at a moment its log writes on a full disk (the child stops where
// the write meets the limit; it is killed there), the page is as it was,
// whole: whether the page was to grow or to be written anew.
TEST(LogOnAFullDisk, AChildKilledWhileItsLogWritesLeavesThePageWhole)
{
    struct Case {
        const char* name;
        bool replaced;    // the page on disk is no longer the log's: written anew
        long long room;   // bytes past the page's size that may still be written
    };
    const Case cases[] = {
        {"the page grows", false, -16},  // not even the footer fits again
        {"the page is written anew", true, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder tmp;
        startFreshLog();
        LoggingChild child([&c] {
            Log::setRetryIntervalForTesting(std::chrono::milliseconds(0));
            logNumbered("before", 20);
            ::raise(SIGSTOP);
            if (c.replaced) {
                std::filesystem::copy_file("Log.html", "copy.html");
                std::filesystem::rename("copy.html", "Log.html");
            }
            limitFileSize(rlim_t((long long)pageSize() + c.room), [](int) { ::raise(SIGSTOP); });
            const std::string longText(2000, 'x');
            for (int i = 0; i < 100; ++i)
                Log::error("%s %d", longText.c_str(), i);
            return 0;
        });
        ASSERT_TRUE(child.stopped());
        const std::string page = tmp.read("Log.html");
        ASSERT_EQ(maskTimes(page), pageWith(logNumbered("before", 20, false)));
        for (int stop = 0; stop < 3; ++stop) {
            child.resume();
            ASSERT_TRUE(child.stopped()) << "the log did not write on the full disk";
            EXPECT_EQ(tmp.read("Log.html"), page) << "stop " << stop;
        }
        child.killNow();
        EXPECT_EQ(tmp.read("Log.html"), page);
    }
}

// With the interval the program ships with, entries that could not be
// written wait about a second: once there is room again, an entry logged
// after that writes them, long before a user would miss them.
TEST(LogOnAFullDisk, WithTheShippedIntervalWaitingEntriesAreWrittenSoon)
{
    TempFolder tmp;
    startFreshLog();  // the shipped interval, whatever a test before set
    LoggingChild child([] {
        logNumbered("before", 3);
        limitFileSize(pageSize());
        Log::error("full");
        limitFileSize(RLIM_INFINITY);
        Log::error("room again");
        // entries keep coming until the parent has seen the page catch up
        for (int i = 0; i < 6000; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            Log::error("later %d", i);
        }
        return 0;
    });
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string page = tmp.read("Log.html");
    while (countOf(page, "Error: room again<") == 0 && std::chrono::steady_clock::now() < bound) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        page = tmp.read("Log.html");
    }
    EXPECT_EQ(countOf(page, "Error: room again<"), 1) << "not on the page within 20 s";
    EXPECT_EQ(countOf(page, "Error: full<"), 1);
    EXPECT_LT(page.find("Error: full<"), page.find("Error: room again<"));
}

// ---- a folder the user may not create files in ------------------------------

namespace {

// The page a previous run left, longer than this run's first page.
std::string previousRunsPage()
{
    std::string previous;
    while (previous.size() < 20000)
        previous += "<P>previous run</P>";
    return previous;
}

// Locks the test's folder: nothing can be made or deleted in it. `page`,
// when given, is left there as Log.html, which the child's user (another
// one, where the test runs as root) may write.
::testing::AssertionResult lockFolder(const TempFolder& tmp, const std::string* page)
{
    const std::string name = (tmp.path() / "Log.html").string();
    if (page) {
        tmp.write("Log.html", *page);
        if (::geteuid() == 0 && ::chown(name.c_str(), kOtherUser, kOtherUser) != 0)
            return ::testing::AssertionFailure() << "chown: " << std::strerror(errno);
    }
    if (::chmod(tmp.path().c_str(), 0555) != 0)
        return ::testing::AssertionFailure() << "chmod: " << std::strerror(errno);
    return ::testing::AssertionSuccess();
}

}  // namespace

// A locked-down install: the working folder takes no new file (and lets
// none be deleted), but holds a Log.html the user may write. From the
// first entry on the page is this run's, written in place, and grows as
// anywhere; a page written over meanwhile is written whole again, over all
// it held; on a full disk there the previous run's page stays as it was,
// never emptied, and this run's page follows once there is room.
TEST(LogInALockedFolder, ThisRunsPageIsWrittenInPlace)
{
    struct Case {
        const char* name;
        bool page;         // the folder holds a Log.html
        bool fullDisk;     // until the second entry
        bool writtenOver;  // by a longer text, before the second entry
        int said;          // the reason the log gives on stderr, if any
    };
    const Case cases[] = {
        {"a page to write", true, false, false, 0},
        {"a page to write, on a full disk", true, true, false, EFBIG},
        {"a page written over", true, false, true, 0},
        {"no page", false, false, false, EACCES},
    };
    const std::string previous = previousRunsPage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder tmp;
        ASSERT_TRUE(lockFolder(tmp, c.page ? &previous : nullptr));
        const auto pageNow = [&tmp]() -> std::optional<std::string> {
            if (!std::filesystem::exists(tmp.path() / "Log.html"))
                return std::nullopt;
            return maskTimes(tmp.read("Log.html"));
        };
        startFreshLog();
        LoggingChild child([&c] {
            if (!becomeOtherUser())
                return 90;
            Log::setRetryIntervalForTesting(std::chrono::milliseconds(0));
            if (c.fullDisk)
                limitFileSize(0);
            Log::error("first");
            ::raise(SIGSTOP);
            limitFileSize(RLIM_INFINITY);
            Log::error("second");
            Log::releaseInstance();
            return 0;
        });
        std::optional<std::string> atFirst, atEnd;
        if (c.page) {
            atFirst = c.fullDisk ? previous : pageWith({errorEntry("first")});
            atEnd = pageWith({errorEntry("first"), errorEntry("second"), kEnded});
        }
        ASSERT_TRUE(child.stopped()) << "the child ended with " << child.end();
        EXPECT_EQ(pageNow(), atFirst);
        if (c.writtenOver)
            std::ofstream(tmp.path() / "Log.html", std::ios::binary) << previous;
        child.resume();
        ASSERT_EQ(child.end(), 0);
        EXPECT_EQ(pageNow(), atEnd);
        EXPECT_EQ(child.said(), c.said ? (tmp.path() / "Log.html").string() + " cannot be written: " +
                                             std::strerror(c.said) + "\n"
                                       : "");
    }
}

namespace {

// While set, every write at a position and every cut of a file in this
// program first looks at "Log.html": a moment it is not a whole page that
// holds at least what *heldPage holds is counted.
std::atomic<const std::string*> heldPage{nullptr};
std::atomic<int> tornMoments{0};

// A step of writing a file at which the process that set it is killed, the
// step not taken: for a child that is to die at that moment of its log.
enum class FileStep { None, Write, Cut };
std::atomic<FileStep> killAtStep{FileStep::None};

void killIfAt(FileStep step)
{
    if (killAtStep == step)
        ::raise(SIGKILL);
}

void lookAtThePage()
{
    const std::string* held = heldPage.exchange(nullptr);
    if (!held)
        return;
    const std::string footer = "</BODY></HTML>\r\n";
    std::ifstream in("Log.html", std::ios::binary);
    const std::string page = maskTimes(std::string(std::istreambuf_iterator<char>(in), {}));
    const size_t start = held->size() - footer.size();
    if (page.size() < held->size() || page.compare(0, start, *held, 0, start) != 0 ||
        page.compare(page.size() - footer.size(), footer.size(), footer) != 0)
        ++tornMoments;
    heldPage = held;
}

template <class Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" ssize_t pwrite(int fd, const void* data, size_t count, off_t at)
{
    static const auto forward = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    lookAtThePage();
    killIfAt(FileStep::Write);
    return forward(fd, data, count, at);
}

extern "C" int ftruncate(int fd, off_t length)
{
    static const auto forward = next<int (*)(int, off_t)>("ftruncate");
    lookAtThePage();
    killIfAt(FileStep::Cut);
    return forward(fd, length);
}

// A locked folder's run killed at a step of its first write in place: before
// the write the previous run's page is there as it was; after it, before the
// cut, this run's page, followed only by blanks where the longer previous
// page went on. Never an empty page, never two runs in one.
TEST(LogInALockedFolder, AKillDuringTheFirstWriteInPlaceLeavesOneWholePage)
{
    struct Case {
        const char* name;
        FileStep killedAt;
        bool previousLeft;
    };
    const Case cases[] = {
        {"killed before the write", FileStep::Write, true},
        {"killed before the cut", FileStep::Cut, false},
    };
    const std::string previous = previousRunsPage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder tmp;
        ASSERT_TRUE(lockFolder(tmp, &previous));
        startFreshLog();
        LoggingChild child([&c] {
            if (!becomeOtherUser())
                return 90;
            killAtStep = c.killedAt;
            Log::error("first");
            return 0;
        });
        ASSERT_EQ(child.end(), -1) << "the child was not killed at its step";
        const std::string page = tmp.read("Log.html");
        if (c.previousLeft) {
            EXPECT_EQ(page, previous);
            continue;
        }
        const size_t end = page.find("\r\n");
        ASSERT_NE(end, std::string::npos) << "no whole page: " << page.substr(0, 80);
        EXPECT_EQ(maskTimes(page.substr(0, end + 2)), pageWith({})) << "the log's first line, as it starts";
        const size_t after = page.find_first_not_of(' ', end + 2);
        EXPECT_EQ(after, std::string::npos) << "after this run's page: " << page.substr(after, 40);
    }
}

// A real full disk, where this machine lets a test mount a small file system
// (as root); skipped where it does not. The page grows until the disk is
// full, then stays as it last was, whole at every moment; room made again,
// it catches up.
TEST(LogOnAFullDisk, ASmallFileSystemFilledToTheBrim)
{
    TempFolder tmp;
    const std::filesystem::path small = tmp.path() / "small";
    std::filesystem::create_directory(small);
    if (::mount("tremaven-test", small.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=32k") != 0)
        GTEST_SKIP() << "no small file system to fill: " << std::strerror(errno);
    struct Mounted {
        const TempFolder& tmp;
        std::filesystem::path at;
        ~Mounted()
        {
            std::filesystem::current_path(tmp.path());
            ::umount2(at.c_str(), MNT_DETACH);
        }
    } mounted{tmp, small};
    std::filesystem::current_path(small);
    std::ofstream("filler", std::ios::binary) << std::string(8192, 'f');

    // what the log says on stderr, into a pipe
    int out[2];
    ASSERT_EQ(::pipe2(out, O_NONBLOCK), 0);
    const int savedStderr = ::dup(STDERR_FILENO);
    ::dup2(out[1], STDERR_FILENO);
    ::close(out[1]);
    std::string said;
    struct Restore {
        int out, savedStderr;
        std::string& said;
        ~Restore()
        {
            heldPage = nullptr;
            Log::releaseInstance();
            ::dup2(savedStderr, STDERR_FILENO);
            ::close(savedStderr);
            said = readAll(out);
            ::close(out);
        }
    };

    std::vector<std::string> entries, onDisk;
    std::string held = pageWith(onDisk);
    int failed = 0;
    {
        Restore restore{out[0], savedStderr, said};
        startFreshLog();
        Log::setRetryIntervalForTesting(std::chrono::milliseconds(0));
        const std::string text(200, 'y');
        tornMoments = 0;
        heldPage = &held;
        for (int i = 0; failed < 20 && i < 1000; ++i) {
            Log::error("%d %s", i, text.c_str());
            entries.push_back(errorEntry(std::to_string(i) + " " + text));
            const std::string page = maskTimes(tmp.read("small/Log.html"));
            if (page == pageWith(entries)) {
                onDisk = entries;
                held = pageWith(onDisk);
                continue;
            }
            ++failed;
            ASSERT_EQ(page, pageWith(onDisk)) << "after entry " << i;
        }
        heldPage = nullptr;
        std::filesystem::remove("filler");
        Log::error("room again");
        entries.push_back(errorEntry("room again"));
        EXPECT_EQ(maskTimes(tmp.read("small/Log.html")), pageWith(entries));
    }
    EXPECT_EQ(failed, 20) << "the file system did not fill";
    EXPECT_EQ(tornMoments.load(), 0) << "moments the page on disk was not whole";
    EXPECT_EQ(said, (small / "Log.html").string() + " cannot be written: " + std::strerror(ENOSPC) + "\n");
}

// ---- what stands in the page's place, and what killed runs left --------------

namespace {

bool isPagesNewFile(const std::string& path)
{
    const std::string name = std::filesystem::path(path).filename().string();
    return name.starts_with("Log.html.") && name.ends_with(".tmp");
}

// Sends what the log says on stderr to `file` in the working folder.
bool stderrInto(const char* file)
{
    const int said = ::open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    return said >= 0 && ::dup2(said, STDERR_FILENO) >= 0;
}

// Set in a child: what the first rename or link that gives a file the name
// "Log.html" puts in its place the moment it has (a link names kLinked).
std::atomic<const StandCase*> standAfterRename{nullptr};
// The page a link in the page's place names.
const std::string kLinked = "elsewhere/page.html";

void standInPlaceOfNewPage(const char* to)
{
    if (std::filesystem::path(to).filename() != "Log.html")
        return;
    if (const StandCase* c = standAfterRename.exchange(nullptr))
        putInPlace(c->stand, to, kLinked);
}

}  // namespace

extern "C" int rename(const char* from, const char* to)
{
    static const auto forward = next<int (*)(const char*, const char*)>("rename");
    const int result = forward(from, to);
    if (result == 0)
        standInPlaceOfNewPage(to);
    return result;
}

// The log names a new page where none stands by a second name of it.
extern "C" int link(const char* from, const char* to)
{
    static const auto forward = next<int (*)(const char*, const char*)>("link");
    const int result = forward(from, to);
    if (result == 0)
        standInPlaceOfNewPage(to);
    return result;
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags)
{
    static const auto forward = next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    const int result = forward(fromFolder, from, toFolder, to, flags);
    if (result == 0)
        standInPlaceOfNewPage(to);
    return result;
}

// A link in the page's place stays a link, whether it stood there when the
// log started, came the moment the log's first page took the name, or came
// later in the run: the page it names is this run's page, whole. A named
// pipe, a socket or a link to a device is left as it is, never written and
// never waited on (the run is a child, so that waiting fails the test
// instead of stopping it): the log's start goes on, for it never opens the
// page by its name once it has put it there. The log says once on stderr
// what stands there. No new page is left beside it.
TEST(Log, WhatStandsInThePagesPlaceIsWrittenThroughOrLeftAlone)
{
    enum class Moment { AtStart, AsTheFirstPageTakesTheName, DuringTheRun };
    const std::pair<Moment, const char*> moments[] = {
        {Moment::AtStart, "there when the log starts"},
        {Moment::AsTheFirstPageTakesTheName, "put there the moment the first page took the name"},
        {Moment::DuringTheRun, "put there during the run"},
    };
    for (const auto& [moment, when] : moments) {
        for (const StandCase& c : kStands) {
            SCOPED_TRACE(std::string(c.name) + ", " + when);
            TempFolder tmp;
            tmp.write(kLinked, "someone's page");
            if (moment == Moment::AtStart) {
                ASSERT_TRUE(putInPlace(c.stand, "Log.html", kLinked));
            }
            startFreshLog();
            const int result = runInChild(
                [&] {
                    if (!stderrInto("said.txt"))
                        return 90;
                    Log::setRetryIntervalForTesting(std::chrono::milliseconds(0));
                    if (moment == Moment::AsTheFirstPageTakesTheName)
                        standAfterRename = &c;
                    if (moment != Moment::AtStart) {
                        Log::error("first");
                        if (moment == Moment::DuringTheRun && !putInPlace(c.stand, "Log.html", kLinked))
                            return 91;
                        if (standAfterRename)
                            return 92;  // no rename gave the name
                    }
                    Log::error("second");
                    Log::releaseInstance();
                    return 0;
                },
                kWaitBound);
            ASSERT_NE(result, -1) << "the log waited on what stands in the page's place";
            ASSERT_EQ(result, 0);
            EXPECT_TRUE(standsInPlace(c.stand, "Log.html", kLinked));
            const std::string said = tmp.read("said.txt");
            if (!c.said) {
                std::vector<std::string> entries;
                if (moment != Moment::AtStart)
                    entries.push_back(errorEntry("first"));
                entries.push_back(errorEntry("second"));
                entries.push_back(kEnded);
                EXPECT_EQ(maskTimes(tmp.read(kLinked)), pageWith(entries));
                EXPECT_EQ(said, "");
            } else {
                EXPECT_EQ(tmp.read(kLinked), "someone's page");
                EXPECT_EQ(said, (tmp.path() / "Log.html").string() + " cannot be written: " + c.said + "\n");
            }
            for (const std::string& name : namesIn("."))
                EXPECT_FALSE(isPagesNewFile(name)) << name;
            for (const std::string& name : namesIn("elsewhere"))
                EXPECT_FALSE(isPagesNewFile(name)) << name;
        }
    }
}

// A run killed while its first page was put in place (the page's new file
// made and empty, or whole) leaves that file beside the page, and the page
// that stood there as it was; the next
// run's log removes it at its start, and only it: the new page of a run
// that still runs, and the user's own files with names like it, stay. Once
// that run is gone, the start after removes its file too.
TEST(Log, AStartRemovesWhatKilledRunsLeftOfTheirFirstPage)
{
    TempFolder tmp;
    const std::string gone = idOfNoProcess();
    const std::vector<std::string> users = {
        "Log.html.bak",
        "Log.html." + gone + "-x.tmp",
        "Log.html." + gone + "-1.tmp.mine",
        "Other.html." + gone + "-2.tmp",
    };
    for (const std::string& user : users)
        tmp.write(user, "the user's own: " + user);
    startFreshLog();
    // a run that still runs, held where its first page is whole beside the page
    LoggingChild running([] {
        os::setFileStepHook([](std::string_view step, const std::string&) {
            if (step == "rename")
                ::raise(SIGSTOP);
        });
        Log::error("held");
        return 0;
    });
    ASSERT_TRUE(running.stopped());
    std::vector<std::string> expected = namesIn(".");
    ASSERT_EQ(expected.size(), users.size() + 1) << "the running log made no new page";
    const auto live = std::find_if(expected.begin(), expected.end(), [&users](const std::string& name) {
        return std::find(users.begin(), users.end(), name) == users.end();
    });
    ASSERT_TRUE(isPagesNewFile(*live)) << *live;
    const std::string runningPage = *live;
    expected.push_back("Log.html");
    std::sort(expected.begin(), expected.end());

    const auto pageNow = [&tmp]() -> std::optional<std::string> {
        if (!std::filesystem::exists("Log.html"))
            return std::nullopt;
        return tmp.read("Log.html");
    };
    for (const char* step : {"write", "rename"}) {
        SCOPED_TRACE(std::string("killed before its page's ") + step);
        startFreshLog();
        const std::optional<std::string> before = pageNow();
        const size_t namesBefore = namesIn(".").size();
        LoggingChild killed([step] {
            // the new page's own steps: "write" names it, "rename" the page
            os::setFileStepHook([step](std::string_view taken, const std::string& path) {
                if (taken == step && std::filesystem::path(path).filename().string().starts_with("Log.html"))
                    ::raise(SIGKILL);
            });
            Log::error("killed");
            return 0;
        });
        ASSERT_EQ(killed.end(), -1) << "the run was not killed";
        EXPECT_EQ(pageNow(), before) << "a run killed before its page stands leaves the one there";
        ASSERT_EQ(namesIn(".").size(), namesBefore + 1) << "the killed run left nothing";

        startFreshLog();
        Log::error("next run");
        EXPECT_EQ(namesIn("."), expected);
        EXPECT_EQ(countOf(tmp.read("Log.html"), "Error: next run<"), 1);
    }
    for (const std::string& user : users)
        EXPECT_EQ(tmp.read(user), "the user's own: " + user);

    running.killNow();
    startFreshLog();
    Log::error("after");
    std::erase(expected, runningPage);
    EXPECT_EQ(namesIn("."), expected);
    Log::releaseInstance();
}

// ---- programs side by side ------------------------------------------------

namespace {

// A program's run: logs "<who> 0", "<who> 1"... stopping itself after each
// entry, for the test to look at the page, and ends its log.
int logStoppingAfterEach(const std::string& who, int entries)
{
    for (int i = 0; i < entries; ++i) {
        Log::error("%s %d", who.c_str(), i);
        ::raise(SIGSTOP);
    }
    Log::releaseInstance();
    return 0;
}

}  // namespace

// The trainer and the editor in one working folder, both running, log in
// turns. The later one joins the page of the first, its entries after the
// first one's under the one header: after every entry the page its screens
// name holds every entry of both, whole, in the order logged, and ends as a
// page does; neither writes over the other's. What stood before the first
// started was no page, or the page of a run that has ended (replaced).
TEST(LogOfProgramsSideBySide, TwoRunningProgramsShareThePageAndLoseNoEntry)
{
    constexpr int kEach = 3;
    for (const bool pageBefore : {false, true}) {
        SCOPED_TRACE(pageBefore ? "an ended run's page before" : "no page before");
        TempFolder tmp;
        if (pageBefore)
            tmp.write("Log.html", "an ended run's page");
        startFreshLog();
        std::vector<std::string> entries;
        LoggingChild first([] { return logStoppingAfterEach("first", kEach); });
        ASSERT_TRUE(first.stopped());
        entries.push_back(errorEntry("first 0"));
        EXPECT_EQ(maskTimes(tmp.read("Log.html")), pageWith(entries));
        LoggingChild second([] { return logStoppingAfterEach("second", kEach); });
        ASSERT_TRUE(second.stopped());
        entries.push_back(kStarted);
        entries.push_back(errorEntry("second 0"));
        EXPECT_EQ(maskTimes(tmp.read("Log.html")), pageWith(entries)) << "the second did not join the first's page";
        const std::pair<LoggingChild*, std::string> turns[] = {{&first, "first"}, {&second, "second"}};
        for (int i = 1; i < kEach; ++i) {
            for (const auto& [child, who] : turns) {
                SCOPED_TRACE(who + " " + std::to_string(i));
                child->resume();
                ASSERT_TRUE(child->stopped());
                entries.push_back(errorEntry(who + " " + std::to_string(i)));
                EXPECT_EQ(maskTimes(tmp.read("Log.html")), pageWith(entries));
            }
        }
        for (const auto& [child, who] : turns) {
            SCOPED_TRACE(who + " ends");
            child->resume();
            ASSERT_EQ(child->end(), 0);
            entries.push_back(kEnded);
            EXPECT_EQ(maskTimes(tmp.read("Log.html")), pageWith(entries));
            EXPECT_EQ(child->said(), "");
        }
        EXPECT_EQ(namesIn("."), std::vector<std::string>{"Log.html"});
    }
}

// Two programs logging at the same time, entry after entry, both running
// throughout: one writer at a time, each at the end of the page as it is
// then. The page holds every entry of both, whole, each program's in its
// order, under one header, and ends as a page does.
TEST(LogOfProgramsSideBySide, TwoProgramsLoggingAtOnceLoseNoEntry)
{
    constexpr int kEach = 300;
    TempFolder tmp;
    startFreshLog();
    // each logs its first entry and waits for the other's, then both go on
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    const auto burst = [&](const std::string& who) {
        return [&, who] {
            ::close(go[1]);
            Log::error("%s 0", who.c_str());
            char byte = 0;
            if (::write(ready[1], &byte, 1) != 1 || ::read(go[0], &byte, 1) != 0)
                return 90;
            for (int i = 1; i < kEach; ++i)
                Log::error("%s %d", who.c_str(), i);
            Log::releaseInstance();
            return 0;
        };
    };
    LoggingChild first(burst("first"));
    LoggingChild second(burst("second"));
    char byte = 0;
    for (int started = 0; started < 2; ++started)
        ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "a program ended before its first entry";
    ::close(go[1]);
    EXPECT_EQ(first.end(), 0);
    EXPECT_EQ(second.end(), 0);
    for (int fd : {ready[0], ready[1], go[0]})
        ::close(fd);

    // the page, entry by entry
    const std::string page = maskTimes(tmp.read("Log.html"));
    ASSERT_TRUE(page.starts_with(kPageHeader + kStamp)) << page.substr(0, 200);
    ASSERT_TRUE(page.ends_with(kEntryEnd + kPageFooter))
        << page.substr(page.size() - std::min<size_t>(page.size(), 200));
    const size_t bodyAt = kPageHeader.size() + kStamp.size();
    const std::string body = page.substr(bodyAt, page.size() - bodyAt - kPageFooter.size());
    std::map<std::string, int> next;
    int started = 0, ended = 0;
    for (size_t at = 0; at < body.size();) {
        size_t end = body.find(kStamp, at);
        end = end == std::string::npos ? body.size() : end;
        std::string entry = body.substr(at, end - at);
        at = end + kStamp.size();
        ASSERT_TRUE(entry.ends_with(kEntryEnd)) << "a broken entry: " << entry;
        entry.resize(entry.size() - kEntryEnd.size());
        if (entry == kStarted) {
            ++started;
            continue;
        }
        if (entry == kEnded) {
            ++ended;
            continue;
        }
        const std::string error = errorEntry("");
        ASSERT_TRUE(entry.starts_with(error)) << "a broken entry: " << entry;
        const std::string who = entry.substr(error.size(), entry.find(' ', error.size()) - error.size());
        ASSERT_EQ(entry, errorEntry(who + " " + std::to_string(next[who]++))) << "out of order or broken";
    }
    EXPECT_EQ(started, 2);
    EXPECT_EQ(ended, 2);
    EXPECT_EQ(next, (std::map<std::string, int>{{"first", kEach}, {"second", kEach}}));
}

// Two programs that start at the same moment where no page stands each
// write a page of their own beside the name; only one page takes it, and
// the other program joins that page instead of replacing it.
TEST(LogOfProgramsSideBySide, TwoStartingAtOnceWithNoPageMakeOnePage)
{
    TempFolder tmp;
    startFreshLog();
    // each stops where its new page, whole, is to take the name (once: each
    // step calls a copy of the hook, so what it did is kept outside it)
    const auto starting = [](const std::string& who) {
        return [who] {
            const auto stopped = std::make_shared<bool>(false);
            os::setFileStepHook([stopped](std::string_view step, const std::string& path) {
                if (!*stopped && step == "rename" && path.ends_with("Log.html")) {
                    *stopped = true;
                    ::raise(SIGSTOP);
                }
            });
            return logStoppingAfterEach(who, 1);
        };
    };
    LoggingChild first(starting("first"));
    ASSERT_TRUE(first.stopped());
    LoggingChild second(starting("second"));
    ASSERT_TRUE(second.stopped());
    ASSERT_FALSE(std::filesystem::exists("Log.html"));
    ASSERT_EQ(namesIn(".").size(), 2u) << "not both new pages beside the name";

    first.resume();
    ASSERT_TRUE(first.stopped());
    std::vector<std::string> entries = {errorEntry("first 0")};
    EXPECT_EQ(maskTimes(tmp.read("Log.html")), pageWith(entries));
    second.resume();
    ASSERT_TRUE(second.stopped());
    entries.push_back(kStarted);
    entries.push_back(errorEntry("second 0"));
    EXPECT_EQ(maskTimes(tmp.read("Log.html")), pageWith(entries)) << "the second's page took the name";
    for (LoggingChild* child : {&first, &second}) {
        child->resume();
        ASSERT_EQ(child->end(), 0);
        entries.push_back(kEnded);
    }
    EXPECT_EQ(maskTimes(tmp.read("Log.html")), pageWith(entries));
    EXPECT_EQ(namesIn("."), std::vector<std::string>{"Log.html"});
}

// The page of a run that has ended, however it ended, is no running
// program's: the next run's first entry puts its own page in its place,
// also where the page is another user's, which this one may not write.
TEST(LogOfProgramsSideBySide, TheNextRunReplacesThePageOfARunThatEnded)
{
    struct Case {
        const char* name;
        bool killed;
        bool otherUser;  // the next run is another user's
    };
    const Case cases[] = {
        {"the run ended its log", false, false},
        {"the run was killed", true, false},
        {"the next run is another user's", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.otherUser && !canBecomeOtherUser())
            GTEST_SKIP() << "only root can run a program as another user";
        TempFolder tmp;
        startFreshLog();
        LoggingChild ended([&c] {
            Log::error("before");
            if (c.killed)
                ::raise(SIGKILL);
            Log::releaseInstance();
            return 0;
        });
        ASSERT_EQ(ended.end(), c.killed ? -1 : 0);
        ASSERT_EQ(countOf(tmp.read("Log.html"), "Error: before<"), 1);
        ASSERT_EQ(::chmod("Log.html", 0644), 0);
        ASSERT_EQ(::chmod(tmp.path().c_str(), 0777), 0);
        const int result = runInChild([&c] {
            if (c.otherUser && !becomeOtherUser())
                return 90;
            Log::error("next");
            Log::releaseInstance();
            return 0;
        });
        ASSERT_EQ(result, 0);
        EXPECT_EQ(maskTimes(tmp.read("Log.html")), pageWith({errorEntry("next"), kEnded}));
    }
}

// A program stopped (a debugger, a stop signal) while it writes the page
// holds no other program up for long: the other's entries wait in memory
// after a bounded wait, it says so once on stderr, and goes on; its entries
// reach the page once the stopped one has gone on. Here the stopped one is
// putting its page in place of an ended run's.
TEST(LogOfProgramsSideBySide, AProgramStoppedWhileItWritesThePageHoldsNoOtherUp)
{
    TempFolder tmp;
    tmp.write("Log.html", "an ended run's page");
    startFreshLog();
    HeldChild stopped([](std::string_view step, const std::string& path) {
        return step == "rename" && path.ends_with("Log.html");
    },
                      [] {
                          Log::error("stopped");
                          Log::releaseInstance();
                          return 0;
                      });
    ASSERT_EQ(stopped.waitUntilHeld(), "rename");
    HeldChild other([](std::string_view step, const std::string&) { return step == "first logged"; },
                    [] {
                        if (!stderrInto("said.txt"))
                            return 90;
                        Log::setRetryIntervalForTesting(std::chrono::milliseconds(0));
                        Log::error("waited");
                        os::fileStep("first logged", {});
                        Log::error("caught up");
                        Log::releaseInstance();
                        return 0;
                    });
    ASSERT_EQ(other.waitUntilHeld(), "first logged") << "the other program waited for the stopped one";
    EXPECT_EQ(tmp.read("Log.html"), "an ended run's page");
    EXPECT_EQ(stopped.release(), 0);
    EXPECT_EQ(maskTimes(tmp.read("Log.html")), pageWith({errorEntry("stopped"), kEnded}));
    EXPECT_EQ(other.release(), 0);
    EXPECT_EQ(maskTimes(tmp.read("Log.html")),
              pageWith({errorEntry("waited"), errorEntry("caught up"), kEnded}));
    EXPECT_EQ(tmp.read("said.txt"),
              (tmp.path() / "Log.html").string() + " cannot be written: another program held it through the wait\n");
}
