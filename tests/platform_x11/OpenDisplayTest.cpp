// Opening the X display: a refused open is tried again after a pause that
// doubles, a bounded number of times, around any open call.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "x11/OpenDisplay.h"

namespace {

// An open call that is refused `failures` times (errno EAGAIN, as a busy
// server refuses) and then answers with a display that is never used.
struct FlakyServer {
    int failures = 0;
    std::vector<std::string> names;
    std::vector<int> pauses;
    Display* const connection = reinterpret_cast<Display*>(&names);

    Display* open(const char* name)
    {
        names.push_back(name ? name : "(null)");
        if ((int)names.size() <= failures) {
            errno = EAGAIN;
            return nullptr;
        }
        return connection;
    }
    Display* openThroughRetries(const char* name)
    {
        return x11::openDisplayWith(
            name, [this](const char* n) { return open(n); }, [this](int ms) { pauses.push_back(ms); });
    }
};

struct RetryCase {
    const char* name;
    int failures;
    bool opens;
    std::vector<int> pauses;
};

void PrintTo(const RetryCase& c, std::ostream* out)
{
    *out << c.name;
}

class OpenDisplayRetries : public ::testing::TestWithParam<RetryCase> {};

TEST_P(OpenDisplayRetries, UntilTheServerAnswersOrTheTriesRunOut)
{
    const RetryCase& c = GetParam();
    FlakyServer server;
    server.failures = c.failures;
    Display* display = server.openThroughRetries(":7");
    EXPECT_EQ(display, c.opens ? server.connection : nullptr);
    EXPECT_EQ(server.pauses, c.pauses);
    // Every try asks for the same display.
    EXPECT_EQ(server.names, std::vector<std::string>(c.pauses.size() + 1, ":7"));
}

const RetryCase retryCases[] = {
    {"AnsweredAtOnce", 0, true, {}},
    {"RefusedTwiceThenAnswered", 2, true, {10, 20}},
    {"AnsweredAtTheLastTry", 5, true, {10, 20, 40, 80, 160}},
    {"NeverAnswered", 1000, false, {10, 20, 40, 80, 160}},
};

INSTANTIATE_TEST_SUITE_P(Servers, OpenDisplayRetries, ::testing::ValuesIn(retryCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OpenDisplay, TakesDisplayFromTheEnvironmentAndTriesOnceWhenNoneIsNamed)
{
    const char* previous = std::getenv("DISPLAY");
    const std::string saved = previous ? previous : "";

    setenv("DISPLAY", ":9", 1);
    FlakyServer named;
    named.failures = 1;
    EXPECT_EQ(named.openThroughRetries(nullptr), named.connection);
    EXPECT_EQ(named.names, (std::vector<std::string>{"(null)", "(null)"}));

    // No server will come to a display nobody named: no waiting.
    for (const char* none : {"", static_cast<const char*>(nullptr)}) {
        if (none)
            setenv("DISPLAY", none, 1);
        else
            unsetenv("DISPLAY");
        FlakyServer unnamed;
        unnamed.failures = 1000;
        EXPECT_EQ(unnamed.openThroughRetries(nullptr), nullptr);
        EXPECT_EQ(unnamed.names.size(), 1u);
        EXPECT_TRUE(unnamed.pauses.empty());
    }

    if (previous)
        setenv("DISPLAY", saved.c_str(), 1);
}

TEST(OpenDisplay, ADisplayWithNoServerIsRefusedForReal)
{
    EXPECT_EQ(x11::openDisplay(":65001"), nullptr);
}

}  // namespace
