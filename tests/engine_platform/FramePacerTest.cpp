// When the frame loop draws: the pacer's finding on the swap, its refresh
// deadlines, the slow frames while nothing is drawn, and the wait that a
// wake-up from another thread ends. Times are made up; no clock is read.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <csignal>
#include <thread>
#include <vector>

#include "os/EndSignals.h"
#include "platform/FrameLoop.h"
#include "platform/FramePacer.h"
#include "platform/Platform.h"

using namespace gameplay;

namespace {

// Drives a pacer as the loop does, over a made-up display: each turn waits
// what the pacer asks, then draws for `drawMs` and swaps. A swap that waits
// for the display returns at its next refresh; one that does not takes
// `swapMs`. Records when each frame started and how long each wait was.
struct Turns {
    explicit Turns(double rate, double displayRate = 0)
        : pacer(rate), refresh(1000.0 / (displayRate > 0 ? displayRate : rate > 0 ? rate : 60))
    {
    }

    void run(int count, double drawMs, double swapMs, bool swapWaits = false)
    {
        for (int i = 0; i < count; ++i) {
            const double wait = pacer.timeToNextFrame(now);
            waits.push_back(wait);
            now += wait;
            starts.push_back(now);
            now += drawMs;
            now = swapWaits ? std::ceil(now / refresh - 1e-9) * refresh : now + swapMs;
            swaps.push_back(now);
            pacer.frameSwapped(now);
        }
    }

    FramePacer pacer;
    double refresh;
    double now = 1000;
    std::vector<double> starts, waits, swaps;
};

// Turns until the first measurement is done.
constexpr int kMeasured = 1 + 2 * FramePacer::kProbeTurns;

void drain()
{
    while (waitForInputOrWake(-1, 0) != WaitResult::Timeout) {
    }
}

}  // namespace

TEST(FramePacer, TellsFromTheSwapsWhetherTheSwapWaitsForTheDisplay)
{
    using Swap = FramePacer::Swap;
    struct Case {
        const char* name;
        double rate;         // as the display reports it (0: unknown)
        double displayRate;  // as it is
        double drawMs;
        bool swapWaits;
        Swap expected;
    } cases[] = {
        {"quick frames, a swap that returns at once", 60, 60, 2, false, Swap::ReturnsAtOnce},
        {"slow frames, a swap that returns at once", 60, 60, 14, false, Swap::ReturnsAtOnce},
        {"frames slower than a refresh, a swap that returns at once", 60, 60, 25, false, Swap::ReturnsAtOnce},
        {"quick frames, a waiting swap", 60, 60, 2, true, Swap::WaitsForDisplay},
        {"frames of a third of a refresh, a waiting swap", 60, 60, 5.5, true, Swap::WaitsForDisplay},
        {"frames of two refreshes, a waiting swap", 60, 60, 24, true, Swap::WaitsForDisplay},
        {"a 144 Hz display", 144, 144, 2, true, Swap::WaitsForDisplay},
        {"frames a refresh long, a swap that returns at once", 60, 60, 16, false, Swap::ReturnsAtOnce},
        {"quick for 144 Hz", 144, 144, 2, false, Swap::ReturnsAtOnce},
        {"unknown rate, a 60 Hz display", 0, 60, 2, true, Swap::WaitsForDisplay},
        {"unknown rate, quick frames", 0, 60, 6.9, false, Swap::ReturnsAtOnce},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Turns turns(c.rate, c.displayRate);
        turns.run(1, c.drawMs, 1, c.swapWaits);
        while (turns.pacer.swap() == Swap::Unknown && turns.starts.size() < kMeasured)
            turns.run(1, c.drawMs, 1, c.swapWaits);
        EXPECT_EQ(turns.pacer.swap(), c.expected);
    }
}

// Swap intervals as a busy machine gives them: turns that are held back
// lengthen by less than the hold (the drawing then meets fewer other
// threads), and a waiting swap comes back a little late now and then.
TEST(FramePacer, OnABusyMachineTellsTheSwapsByWhetherTheyKeepToTheRefreshes)
{
    using Swap = FramePacer::Swap;
    struct Case {
        const char* name;
        std::vector<double> free, held;
        Swap expected;
    } cases[] = {
        {"slow frames, the hold shows by less than half",
         {48.4, 18.9, 17.8, 17.1, 12.0, 17.8, 11.1, 24.4},
         {20.1, 21.0, 18.0, 21.3, 21.8, 24.6, 18.2, 29.7},
         Swap::ReturnsAtOnce},
        {"a waiting swap, woken late at times",
         {16.7, 17.9, 15.5, 16.7, 33.3, 16.7, 18.6, 14.8},
         {16.7, 18.2, 15.2, 16.7, 16.7, 35.1, 16.7, 17.0},
         Swap::WaitsForDisplay},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FramePacer pacer(60);
        double now = 100;
        pacer.frameSwapped(now);
        for (double interval : c.free)
            pacer.frameSwapped(now += interval);
        ASSERT_EQ(pacer.swap(), Swap::Unknown);
        EXPECT_NEAR(pacer.timeToNextFrame(now), 1000.0 / 120, 1e-9) << "half a refresh held back";
        for (double interval : c.held)
            pacer.frameSwapped(now += interval);
        EXPECT_EQ(pacer.swap(), c.expected);
    }
}

// The measurement holds turns back only by half a refresh, so a waiting
// swap keeps its pace through it; without one nothing waits at all.
TEST(FramePacer, TheMeasurementKeepsTheDisplaysPace)
{
    Turns waiting(60);
    waiting.run(kMeasured + 5, 2, 0, true);
    ASSERT_EQ(waiting.pacer.swap(), FramePacer::Swap::WaitsForDisplay);
    for (size_t i = 1; i < waiting.swaps.size(); ++i)
        EXPECT_NEAR(waiting.swaps[i] - waiting.swaps[i - 1], 1000.0 / 60, 1e-6) << "swap " << i;

    Turns quick(60);
    quick.run(1 + FramePacer::kProbeTurns, 2, 1);
    ASSERT_EQ(quick.pacer.swap(), FramePacer::Swap::ReturnsAtOnce) << "decided without holding back";
    for (double wait : quick.waits)
        EXPECT_EQ(wait, 0.0);
}

TEST(FramePacer, WithASwapThatReturnsAtOnceFramesStartOneRefreshApart)
{
    Turns turns(50);  // 20 ms a refresh
    turns.run(1 + FramePacer::kProbeTurns, 2, 1);
    ASSERT_EQ(turns.pacer.swap(), FramePacer::Swap::ReturnsAtOnce);
    const size_t paced = turns.starts.size();
    turns.run(20, 2, 1);
    for (size_t i = paced + 1; i < turns.starts.size(); ++i) {
        EXPECT_DOUBLE_EQ(turns.starts[i] - turns.starts[i - 1], 20.0) << "frame " << i;
        EXPECT_DOUBLE_EQ(turns.waits[i], 17.0) << "frame " << i;
    }
}

TEST(FramePacer, AFrameThatOverrunsItsRefreshIsFollowedAtOnceAndTheDeadlinesStartAgain)
{
    Turns turns(50);
    turns.run(1 + FramePacer::kProbeTurns + 3, 2, 1);
    ASSERT_EQ(turns.pacer.swap(), FramePacer::Swap::ReturnsAtOnce);
    turns.run(1, 45, 1);  // more than two refreshes
    const double overrunEnd = turns.now;
    turns.run(3, 2, 1);
    const size_t n = turns.starts.size();
    // no catching up with a burst of frames: one at once, then a refresh apart
    EXPECT_EQ(turns.waits[n - 3], 0.0);
    EXPECT_DOUBLE_EQ(turns.starts[n - 3], overrunEnd);
    EXPECT_DOUBLE_EQ(turns.starts[n - 2] - turns.starts[n - 3], 20.0);
    EXPECT_DOUBLE_EQ(turns.starts[n - 1] - turns.starts[n - 2], 20.0);
}

TEST(FramePacer, WhereTheSwapWaitsTheLoopNeverWaitsItself)
{
    Turns turns(60);
    turns.run(kMeasured, 2, 0, true);
    ASSERT_EQ(turns.pacer.swap(), FramePacer::Swap::WaitsForDisplay);
    const size_t measured = turns.waits.size();
    turns.run(60, 2, 0, true);
    for (size_t i = measured; i < turns.waits.size(); ++i)
        EXPECT_EQ(turns.waits[i], 0.0) << "turn " << i;
}

TEST(FramePacer, WithNothingToDrawFramesComeSeldomAndOneRefreshAfterInputOrAWake)
{
    Turns turns(50);
    turns.run(1 + FramePacer::kProbeTurns, 2, 1);
    ASSERT_EQ(turns.pacer.swap(), FramePacer::Swap::ReturnsAtOnce);
    turns.pacer.setNothingToDraw(true);
    const double last = turns.now;
    EXPECT_DOUBLE_EQ(turns.pacer.timeToNextFrame(last), FramePacer::kNothingToDrawPeriod);
    EXPECT_DOUBLE_EQ(turns.pacer.timeToNextFrame(last + 100), FramePacer::kNothingToDrawPeriod - 100);
    // input soon after a frame: the next comes a refresh after that one
    turns.pacer.woken();
    EXPECT_DOUBLE_EQ(turns.pacer.timeToNextFrame(last + 5), 15.0);
    EXPECT_EQ(turns.pacer.timeToNextFrame(last + 100), 0.0);
    // and the one after it waits the long while again
    turns.pacer.frameSwapped(last + 103);
    EXPECT_DOUBLE_EQ(turns.pacer.timeToNextFrame(last + 103), FramePacer::kNothingToDrawPeriod);

    // where the swap waits for the display, nothing to draw still holds the
    // loop back
    Turns waiting(60);
    waiting.run(kMeasured, 2, 0, true);
    ASSERT_EQ(waiting.pacer.swap(), FramePacer::Swap::WaitsForDisplay);
    waiting.pacer.setNothingToDraw(true);
    EXPECT_DOUBLE_EQ(waiting.pacer.timeToNextFrame(waiting.now), FramePacer::kNothingToDrawPeriod);
}

TEST(FramePacer, TheSwapIsMeasuredAgainAfterAWhileButNotWhileNothingIsDrawn)
{
    Turns turns(50);
    turns.run(1 + FramePacer::kProbeTurns, 2, 1);
    ASSERT_EQ(turns.pacer.swap(), FramePacer::Swap::ReturnsAtOnce);

    // a stretch with nothing to draw takes no measurement, however long
    turns.pacer.setNothingToDraw(true);
    turns.run(int(2 * FramePacer::kProbeAgainAfter / FramePacer::kNothingToDrawPeriod), 2, 1);
    for (size_t i = 1 + FramePacer::kProbeTurns; i < turns.waits.size(); ++i)
        ASSERT_GT(turns.waits[i], 0.0) << "turn " << i;

    // something to draw again, and the last finding is old: measured anew,
    // and now the swap waits (the window went to another screen, say)
    turns.pacer.setNothingToDraw(false);
    turns.run(kMeasured, 2, 0, true);
    EXPECT_EQ(turns.pacer.swap(), FramePacer::Swap::WaitsForDisplay);

    // a finding holds until it is old, then the swap is measured again
    turns.run(int(FramePacer::kProbeAgainAfter / 20) - 2, 2, 0, true);
    EXPECT_EQ(turns.pacer.swap(), FramePacer::Swap::WaitsForDisplay);
    turns.run(40, 2, 1);
    EXPECT_EQ(turns.pacer.swap(), FramePacer::Swap::ReturnsAtOnce);
    EXPECT_DOUBLE_EQ(turns.waits.back(), 17.0);
}

TEST(FramePacer, AMeasurementCutByNothingToDrawStartsAgainFromTheBeginning)
{
    for (int cutAfter : {4, 1 + FramePacer::kProbeTurns + 3}) {
        SCOPED_TRACE(cutAfter);
        Turns turns(50);
        turns.run(cutAfter, 16, 1);  // slow frames: measured in two steps
        turns.pacer.setNothingToDraw(true);
        turns.run(3, 2, 1, true);  // turns that would read as a waiting swap
        turns.pacer.setNothingToDraw(false);
        EXPECT_EQ(turns.pacer.swap(), FramePacer::Swap::Unknown);
        turns.run(kMeasured, 16, 1);
        EXPECT_EQ(turns.pacer.swap(), FramePacer::Swap::ReturnsAtOnce);
    }
}

TEST(LoopWait, EndsForAWakeUpForInputOrForTheTime)
{
    drain();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);

    // nothing there: the time runs out
    EXPECT_EQ(waitForInputOrWake(fds[0], 0), WaitResult::Timeout);
    EXPECT_EQ(waitForInputOrWake(fds[0], 1.5), WaitResult::Timeout);

    // something to read on the descriptor
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    EXPECT_EQ(waitForInputOrWake(fds[0], 60000), WaitResult::Ready);
    char c;
    ASSERT_EQ(read(fds[0], &c, 1), 1);

    // a wake-up raised before the wait ends it, and is taken by it
    Platform::wake();
    Platform::wake();
    EXPECT_EQ(waitForInputOrWake(fds[0], 60000), WaitResult::Woken);
    EXPECT_EQ(waitForInputOrWake(fds[0], 0), WaitResult::Timeout);

    // without a descriptor the wake-up alone counts
    Platform::wake();
    EXPECT_EQ(waitForInputOrWake(-1, 60000), WaitResult::Woken);
    close(fds[0]);
    close(fds[1]);
}

TEST(LoopWait, AWakeUpFromAnotherThreadEndsTheWait)
{
    drain();
    for (int round = 0; round < 20; ++round) {
        std::thread other([] { Platform::wake(); });
        // only the wake-up can end it: the limit is there so that a lost
        // one fails the test instead of hanging it
        EXPECT_EQ(waitForInputOrWake(-1, 60000), WaitResult::Woken) << "round " << round;
        other.join();
    }
    EXPECT_EQ(waitForInputOrWake(-1, 0), WaitResult::Timeout);
}

// An end signal (a logout, a kill) ends the wait at once, whatever its
// limit: the trainer under the scene list waits half a second at a time.
TEST(LoopWait, AnEndSignalEndsTheWait)
{
    drain();
    {
        os::EndSignals caught;
        os::forgetEndSignal();
        EXPECT_EQ(waitForInputOrWake(-1, 0), WaitResult::Timeout);
        ASSERT_EQ(raise(SIGTERM), 0);
        EXPECT_EQ(os::endSignal(), SIGTERM);
        EXPECT_EQ(waitForInputOrWake(-1, 60000), WaitResult::Interrupted);
        EXPECT_EQ(waitForInputOrWake(-1, 60000), WaitResult::Interrupted) << "it stays until the program ends";
        os::forgetEndSignal();
    }
    EXPECT_EQ(waitForInputOrWake(-1, 0), WaitResult::Timeout);
}
