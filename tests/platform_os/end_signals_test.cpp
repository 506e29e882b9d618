/*
 * Tests the catch that os::EndSignals sets up for SIGINT, SIGTERM and SIGHUP while it lives: a
 * signal is noted instead of running the earlier handler, only the first noted signal is kept for
 * endSignal, and endSignalDescriptor becomes readable. Leaving the scope brings back the earlier
 * handlers but keeps the noted signal. forgetEndSignal clears it and makes the descriptor not
 * ready again. Tests reset it first because it is process-wide.
 */
#include <atomic>
#include <thread>

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include "os/EndSignals.h"

namespace {

// Defaults to a zero timeout, so it checks readiness without blocking.
bool readable(int descriptor, int timeoutMs = 0)
{
    pollfd fd{descriptor, POLLIN, 0};
    return ::poll(&fd, 1, timeoutMs) == 1 && (fd.revents & POLLIN);
}

// Atomic because a signal handler writes it; it holds the signal number, and 0 means the handler
// has not run.
std::atomic<int> earlierHandlerRan{0};
void earlierHandler(int signal) { earlierHandlerRan = signal; }

class EndSignalsTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { os::forgetEndSignal(); }
    void TearDown() override { os::forgetEndSignal(); }
};

TEST_P(EndSignalsTest, NotedWhileCaughtThenTheEarlierHandlerIsBack)
{
    const int signal = GetParam();
    struct sigaction earlier {};
    earlier.sa_handler = earlierHandler;
    sigemptyset(&earlier.sa_mask);
    struct sigaction before {};
    // Saves the action in place before, so the end of the test can put it back.
    ASSERT_EQ(::sigaction(signal, &earlier, &before), 0);
    earlierHandlerRan = 0;
    {
        os::EndSignals caught;
        ASSERT_GE(os::endSignalDescriptor(), 0);
        EXPECT_EQ(os::endSignal(), 0);
        EXPECT_FALSE(readable(os::endSignalDescriptor()));
        ::raise(signal);
        EXPECT_EQ(os::endSignal(), signal);
        EXPECT_TRUE(readable(os::endSignalDescriptor()));
        EXPECT_EQ(earlierHandlerRan, 0) << "the earlier handler ran while caught";
        // the first one noted is the one the program ends by
        ::raise(signal == SIGTERM ? SIGINT : SIGTERM);
        EXPECT_EQ(os::endSignal(), signal);
    }
    ::raise(signal);
    EXPECT_EQ(earlierHandlerRan, signal) << "the earlier handler is not back";
    // Ending the catch must not clear the noted signal; only forgetEndSignal does.
    EXPECT_EQ(os::endSignal(), signal) << "leaving the catch forgot the signal";
    os::forgetEndSignal();
    EXPECT_EQ(os::endSignal(), 0);
    EXPECT_FALSE(readable(os::endSignalDescriptor())) << "forgetting leaves the descriptor ready";
    ::sigaction(signal, &before, nullptr);
}

// Names each case by the signal's abbreviation, for example INT, instead of by its index.
INSTANTIATE_TEST_SUITE_P(Signals, EndSignalsTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// A loop blocked on the descriptor (beside others, with no time limit of its
// own) wakes when the signal comes to the process from outside.
TEST(EndSignals, ABlockedWaitWakesOnTheSignal)
{
    os::forgetEndSignal();
    os::EndSignals caught;
    int quiet[2];
    ASSERT_EQ(::pipe(quiet), 0);
    std::atomic<bool> waiting{false};
    int woke = -1;
    std::thread loop([&] {
        pollfd fds[2] = {{quiet[0], POLLIN, 0}, {os::endSignalDescriptor(), POLLIN, 0}};
        waiting = true;
        // bounded only so that a fault fails instead of hanging the run
        woke = ::poll(fds, 2, 60000) > 0 && (fds[1].revents & POLLIN) ? 1 : 0;
    });
    // The poll may not have started yet when waiting is set. The noted signal leaves the
    // descriptor readable, so a poll that starts late still wakes.
    while (!waiting)
        std::this_thread::yield();
    ::kill(::getpid(), SIGTERM);
    loop.join();
    EXPECT_EQ(woke, 1);
    EXPECT_EQ(os::endSignal(), SIGTERM);
    ::close(quiet[0]);
    ::close(quiet[1]);
    os::forgetEndSignal();
}

TEST(EndSignalsDeathTest, EndBySignalEndsTheProcessByItEvenWhileCaught)
{
    // The threadsafe style runs the death statement in a freshly started copy of the test binary
    // instead of a plain fork, which is the safer choice once threads have run.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            os::EndSignals caught;
            os::endBySignal(SIGTERM);
        },
        ::testing::KilledBySignal(SIGTERM), "");
}

}  // namespace
