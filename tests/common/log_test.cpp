#include <cstdio>
#include <filesystem>
#include <thread>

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

TEST(Log, FirstMessageDeletesOldPageUntilTheEnd)
{
    TempFolder tmp;
    tmp.write("Log.html", "previous run");
    startFreshLog();
    Log::error("first");
    EXPECT_FALSE(std::filesystem::exists("Log.html"));
    const std::string page = finishLog();
    EXPECT_EQ(countOf(page, "previous run"), 0);
    EXPECT_EQ(countOf(page, "Error: first"), 1);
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

TEST(Log, PageWaitsForTheLastHolder)
{
    TempFolder tmp;
    startFreshLog();
    auto held = Log::getInstance();
    Log::releaseInstance();
    EXPECT_FALSE(std::filesystem::exists("Log.html"));
    held->write(0, "late but held");
    held.reset();
    EXPECT_EQ(countOf(tmp.read("Log.html"), "late but held"), 1);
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
