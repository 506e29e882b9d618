// When the frame loop draws: the pacer's finding on the swap, its refresh
// deadlines, the slow frames while nothing is drawn, and the wait that a
// wake-up from another thread ends. Times are made up; no clock is read.
#include <gtest/gtest.h>

#include <unistd.h>

#include <thread>
#include <vector>

#include "platform/FrameLoop.h"
#include "platform/FramePacer.h"
#include "platform/Platform.h"

using namespace gameplay;

namespace {

// Drives a pacer as the loop does: each turn waits what the pacer asks,
// then draws for `drawMs` and swaps for `swapMs`. Records when each frame
// started and how long each wait was.
struct Turns {
    explicit Turns(double rate) : pacer(rate) {}

    void run(int count, double drawMs, double swapMs)
    {
        for (int i = 0; i < count; ++i) {
            const double wait = pacer.timeToNextFrame(now);
            waits.push_back(wait);
            now += wait;
            starts.push_back(now);
            now += drawMs + swapMs;
            pacer.frameSwapped(now);
        }
    }

    FramePacer pacer;
    double now = 1000;
    std::vector<double> starts, waits;
};

void drain()
{
    while (waitForInputOrWake(-1, 0) != WaitResult::Timeout) {
    }
}

}  // namespace

TEST(FramePacer, TellsFromTheSwapsWhetherTheSwapWaitsForTheDisplay)
{
    struct Case {
        const char* name;
        double rate;
        std::vector<double> intervals;  // from one swap's return to the next
        FramePacer::Swap expected;
    } cases[] = {
        {"returns at once", 60, std::vector<double>(8, 2.0), FramePacer::Swap::ReturnsAtOnce},
        {"waits a refresh", 60, std::vector<double>(8, 16.7), FramePacer::Swap::WaitsForDisplay},
        {"one slow turn among quick ones", 60, {2, 2, 2, 40, 2, 2, 2, 2}, FramePacer::Swap::ReturnsAtOnce},
        {"one quick turn among waiting ones", 60, {16.7, 16.6, 3, 16.7, 16.7, 16.7, 16.6, 16.7},
         FramePacer::Swap::WaitsForDisplay},
        {"every other refresh", 60, std::vector<double>(8, 33.3), FramePacer::Swap::WaitsForDisplay},
        {"a 144 Hz display", 144, std::vector<double>(8, 6.9), FramePacer::Swap::WaitsForDisplay},
        {"quick for 144 Hz", 144, std::vector<double>(8, 2.0), FramePacer::Swap::ReturnsAtOnce},
        {"unknown rate is 60 Hz", 0, std::vector<double>(8, 16.7), FramePacer::Swap::WaitsForDisplay},
        {"unknown rate, quick swaps", 0, std::vector<double>(8, 6.9), FramePacer::Swap::ReturnsAtOnce},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FramePacer pacer(c.rate);
        double now = 500;
        pacer.frameSwapped(now);
        for (double interval : c.intervals) {
            EXPECT_EQ(pacer.swap(), FramePacer::Swap::Unknown);
            // while it measures, nothing of its own holds the loop back
            EXPECT_EQ(pacer.timeToNextFrame(now), 0.0);
            now += interval;
            pacer.frameSwapped(now);
        }
        EXPECT_EQ(pacer.swap(), c.expected);
    }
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
    turns.run(60, 2, 1000.0 / 60 - 2);
    ASSERT_EQ(turns.pacer.swap(), FramePacer::Swap::WaitsForDisplay);
    for (double wait : turns.waits)
        EXPECT_EQ(wait, 0.0);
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
    waiting.run(1 + FramePacer::kProbeTurns, 2, 1000.0 / 60 - 2);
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
    const size_t from = turns.waits.size();
    turns.run(1 + FramePacer::kProbeTurns, 2, 18);
    for (size_t i = from + 1; i < turns.waits.size(); ++i)
        EXPECT_EQ(turns.waits[i], 0.0) << "turn " << i;
    EXPECT_EQ(turns.pacer.swap(), FramePacer::Swap::WaitsForDisplay);

    // a finding holds until it is old, then the swap is measured again
    turns.run(int(FramePacer::kProbeAgainAfter / 20) - 2, 2, 18);
    EXPECT_EQ(turns.pacer.swap(), FramePacer::Swap::WaitsForDisplay);
    turns.run(40, 2, 1);
    EXPECT_EQ(turns.pacer.swap(), FramePacer::Swap::ReturnsAtOnce);
    EXPECT_DOUBLE_EQ(turns.waits.back(), 17.0);
}

TEST(FramePacer, AMeasurementCutByNothingToDrawStartsAgainFromTheBeginning)
{
    Turns turns(50);
    turns.run(4, 2, 1);  // half a measurement
    turns.pacer.setNothingToDraw(true);
    turns.run(3, 2, 30);  // long turns that would read as a waiting swap
    turns.pacer.setNothingToDraw(false);
    EXPECT_EQ(turns.pacer.swap(), FramePacer::Swap::Unknown);
    turns.run(1 + FramePacer::kProbeTurns, 2, 1);
    EXPECT_EQ(turns.pacer.swap(), FramePacer::Swap::ReturnsAtOnce);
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
