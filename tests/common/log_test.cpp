#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Log.h"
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

// The page as it must stand on disk after the given entries (times masked):
// the header, "Logging started", the entries, the footer.
std::string pageWith(const std::vector<std::string>& entries)
{
    std::string page = "<HTML><HEAD><TITLE>Log Output</TITLE></HEAD><BODY BGCOLOR=#00001F>"
                       "<FONT COLOR=#FFFFFF>[TIME]</FONT> <FONT COLOR=#00FF00>Logging started</FONT><BR>";
    for (const std::string& entry : entries)
        page += "<FONT COLOR=#FFFFFF>[TIME]</FONT> " + entry + "</FONT><BR>";
    return page + "</BODY></HTML>\r\n";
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
