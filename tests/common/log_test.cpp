#include <filesystem>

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
