// Runs a piece of a test against a fresh program log and hands back the
// page it wrote. The log is program-wide, so tests start it anew.
//
// Every test of a program that includes this runs in a folder of its own,
// made the working folder, and starts with no log and no page; the log is
// ended in that folder when the test ends. A test that stops early with its
// log open then leaves its page there, never where the next test reads.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Log.h"
#include "support/TempFolder.h"

// Starts the log anew. A log still open (a step that stopped early) ends in
// a folder set aside, so its page never stands where this test reads.
inline void startFreshLog()
{
    TempFolder aside;
    Log::resetForTesting();
}

// A fuzz target borrows fixtures that include this, but has no tests.
#ifndef TREMAVEN_FUZZ_TARGET
namespace logcapture {

class FolderPerTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        // the child of a death test runs where its parent sent it
        if (!GTEST_FLAG_GET(internal_run_death_test).empty())
            return;
        folder_ = std::make_unique<TempFolder>();
        startFreshLog();
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        if (!folder_)
            return;
        std::error_code ignored;
        std::filesystem::current_path(folder_->path(), ignored);
        Log::resetForTesting();
        folder_.reset();
    }
    std::unique_ptr<TempFolder> folder_;
};

inline const bool folderPerTest = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FolderPerTest);
    return true;
}();

}  // namespace logcapture
#endif

// Ends the log and returns "Log.html" from the working folder ("" when absent).
inline std::string finishLog()
{
    Log::releaseInstance();
    std::ifstream in("Log.html", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The page with every time stamp "[hh:mm:ss AM]" replaced by "[TIME]".
inline std::string maskTimes(const std::string& page)
{
    const auto isStamp = [&](size_t at) {
        if (at + 13 > page.size() || page[at] != '[' || page[at + 12] != ']')
            return false;
        for (size_t i : {1, 2, 4, 5, 7, 8})
            if (page[at + i] < '0' || page[at + i] > '9')
                return false;
        const std::string tail = page.substr(at + 9, 3);
        return page[at + 3] == ':' && page[at + 6] == ':' && (tail == " AM" || tail == " PM");
    };
    std::string out;
    for (size_t at = 0; at < page.size();) {
        if (isStamp(at)) {
            out += "[TIME]";
            at += 13;
        } else {
            out += page[at++];
        }
    }
    return out;
}

inline int countOf(const std::string& text, const std::string& needle)
{
    int n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size()))
        ++n;
    return n;
}

// Ends the log, returns its page and removes it; the next message starts a
// new log. Lets one test look at what several steps logged, one at a time.
inline std::string takeLogText()
{
    std::string text = finishLog();
    std::filesystem::remove("Log.html");
    Log::resetForTesting();
    return text;
}

// Checks what was logged since the last take: `expected` exactly once, or,
// when `expected` is empty, no error at all.
inline void expectLogged(const std::string& expected)
{
    const std::string log = takeLogText();
    if (!expected.empty()) {
        EXPECT_EQ(countOf(log, expected), 1) << log;
    } else {
        EXPECT_EQ(countOf(log, "Error"), 0) << log;
    }
}
