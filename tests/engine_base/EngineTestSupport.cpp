#include "EngineTestSupport.h"
#include "support/RegexLiteral.h"

#include <cstdio>
#include <fstream>

#include <gtest/gtest.h>

namespace {

// Death tests re-run the test in a fresh process rather than fork a
// process that may hold threads. Set once flags are parsed.
class ThreadsafeDeathTests : public ::testing::Environment {
public:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

[[maybe_unused]] ::testing::Environment* const threadsafeDeathTests =
    ::testing::AddGlobalTestEnvironment(new ThreadsafeDeathTests);

}  // namespace

namespace enginetest {

std::string literal(const std::string& text)
{
    return regexLiteral(text);
}

std::string engineMessage(const std::string& function, const std::string& text)
{
    return literal(function + " -- " + text + "\n");
}

ScratchFile::ScratchFile(const std::string& contents, const std::string& suffix)
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::string("scratch-") + info->test_suite_name() + "-" + info->name() + suffix;
    for (char& c : path_)
        if (c == '/')
            c = '_';
    std::ofstream(path_, std::ios::binary) << contents;
}

ScratchFile::~ScratchFile() { std::remove(path_.c_str()); }

}  // namespace enginetest
