// One pass of the message pump (processPendingMessages): it handles what was
// pending when it was called and returns; what comes meanwhile waits for the
// next pass, so work that renews itself cannot hold a pass for ever. A Quit
// holds the pass for the loop that waits for it, and a timer held up for
// several periods fires once, in passes and in the blocking loop alike.
#include "Backend.h"
#include "TestWindow.h"
#include "support/Pump.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace DuiLib;

namespace {

// Repaints on its own timer, as the editor's video does, and once armed
// every paint takes longer than the timer's period: the headless clock moves
// on while it paints. After `Stalled` paints the clock stands still, so that
// a pass that would never return does, and the counts show what it did.
class SlowVideo : public Control {
public:
    static constexpr unsigned Period = 33, PaintTakes = 50;
    static constexpr int Stalled = 100;
    bool armed = false;
    int ticks = 0, paints = 0;
    void handleEvent(UIEvent& event) override
    {
        if (event.type == UIEventType::Timer && event.timerId == 1) {
            ++ticks;
            invalidate();
            return;
        }
        Control::handleEvent(event);
    }
    void paint(PaintContext& context, const Rect& paintRect) override
    {
        if (pos().intersect(paintRect).empty())
            return;
        Control::paint(context, paintRect);
        if (armed && ++paints <= Stalled)
            headless::advanceTime(PaintTakes);
    }
};

// Holds the slow video, and answers every key press by posting the next
// one to itself, up to `Stalled` of them.
class BusyWindow : public TestWindow {
public:
    using TestWindow::TestWindow;
    static constexpr int Stalled = 100;
    int presses = 0;
    SlowVideo* video = nullptr;
    Control* createCustomControl(std::wstring_view tag) override
    {
        if (tag != L"Video")
            return nullptr;
        video = new SlowVideo;
        return video;
    }
    long handleMessage(const Message& msg) override
    {
        if (msg.type == MessageType::KeyDown && ++presses < Stalled)
            postMessage(windowId(), msg);
        return TestWindow::handleMessage(msg);
    }
};

const char* const kVideoSkin = "<Window size='200,100'><VerticalLayout><Video/></VerticalLayout></Window>";

::testing::AssertionResult openWithVideo(BusyWindow& window)
{
    if (!window.open())
        return ::testing::AssertionFailure() << window.skinProblem;
    if (!window.video)
        return ::testing::AssertionFailure() << "the skin made no video";
    return ::testing::AssertionSuccess();
}

// Keeps the keys it is sent, in order.
class KeyWindow : public TestWindow {
public:
    using TestWindow::TestWindow;
    std::vector<unsigned> keys;
    long handleMessage(const Message& msg) override
    {
        if (msg.type == MessageType::KeyDown)
            keys.push_back(msg.key);
        return TestWindow::handleMessage(msg);
    }
    void send(unsigned key)
    {
        Message press;
        press.type = MessageType::KeyDown;
        press.key = key;
        postMessage(windowId(), press);
    }
};

}  // namespace

TEST(Pump, WorkThatRenewsItselfWaitsForTheNextPass)
{
    struct Case {
        const char* name;
        std::function<void(BusyWindow&)> start;
        // How often each part of the work has run so far.
        std::function<std::vector<int>(BusyWindow&)> counts;
    };
    const Case cases[] = {
        {"a repaint timer that each paint outruns",
         [](BusyWindow& w) {
             w.video->armed = true;
             w.paintManager().setTimer(w.video, 1, SlowVideo::Period);
             headless::advanceTime(SlowVideo::Period);
         },
         [](BusyWindow& w) { return std::vector<int>{w.video->ticks, w.video->paints}; }},
        {"a message whose handler posts the next",
         [](BusyWindow& w) {
             Message press;
             press.type = MessageType::KeyDown;
             press.key = 'A';
             postMessage(w.windowId(), press);
         },
         [](BusyWindow& w) { return std::vector<int>{w.presses}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useHeadless();
        BusyWindow window(kVideoSkin);
        ASSERT_TRUE(openWithVideo(window));
        c.start(window);
        for (int pass = 1; pass <= 3; ++pass) {
            processPendingMessages();
            const std::vector<int> counts = c.counts(window);
            EXPECT_EQ(counts, std::vector<int>(counts.size(), pass)) << "pass " << pass;
        }
        window.destroyWindow();
    }
}

// Pumping until idle gives up on a message whose handler keeps posting the
// next: the test fails after the passes it was given, instead of hanging.
TEST(Pump, UntilIdleFailsWhenWorkKeepsRenewingItself)
{
    useHeadless();
    BusyWindow window(kVideoSkin);
    ASSERT_TRUE(openWithVideo(window));
    Message press;
    press.type = MessageType::KeyDown;
    press.key = 'A';
    postMessage(window.windowId(), press);
    EXPECT_NONFATAL_FAILURE(pumpUntilIdle(5), "the toolkit still had work after 5 passes");
    EXPECT_EQ(window.presses, 5) << "one message a pass";
    window.destroyWindow();
}

TEST(Pump, AQuitInTheQueueWaitsForTheLoopAndHoldsWhatCameAfterIt)
{
    useHeadless();
    KeyWindow window("<Window size='200,100'><VerticalLayout/></Window>");
    ASSERT_TRUE(window.open()) << window.skinProblem;
    window.send('A');
    postQuitMessage(7);
    window.send('B');
    pumpUntilIdle();
    processPendingMessages();
    EXPECT_EQ(window.keys, std::vector<unsigned>{'A'});
    // The loop still finds the quit, and what came after it follows.
    EXPECT_EQ(messageLoop(), 7);
    pumpUntilIdle();
    EXPECT_EQ(window.keys, (std::vector<unsigned>{'A', 'B'}));
    window.destroyWindow();
}

TEST(Pump, ATimerLateBySeveralPeriodsFiresOnceAndKeepsItsSchedule)
{
    // A 33 ms repaint held up for a second (a slow seek) repaints once, not
    // once per period it missed; then it ticks on the points of the
    // schedule it was set on, so the picture keeps its pace.
    struct Case {
        const char* name;
        std::function<void()> runUntilQuiet;
    };
    const Case cases[] = {
        {"passes of the pump", [] { pumpUntilIdle(); }},
        {"the blocking loop",
         [] {
             // The loop runs a script step only when it has nothing else to do.
             headless::script([] { postQuitMessage(0); });
             EXPECT_EQ(messageLoop(), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useHeadless();
        BusyWindow window(kVideoSkin);
        ASSERT_TRUE(openWithVideo(window));
        window.paintManager().setTimer(window.video, 1, SlowVideo::Period);
        // Set at 0: due at 33, 66, ... 990, 1023 (31 periods), 1056.
        const struct {
            unsigned advance;
            int ticks;
        } steps[] = {{1000, 1}, {22, 1}, {1, 2}, {32, 2}, {1, 3}};
        unsigned at = 0;
        for (const auto& step : steps) {
            headless::advanceTime(step.advance);
            at += step.advance;
            c.runUntilQuiet();
            EXPECT_EQ(window.video->ticks, step.ticks) << "at " << at << " ms";
        }
        window.destroyWindow();
    }
}

TEST(Pump, AStepLeftByAnEarlierUserIsNeverRun)
{
    // A test that stops before its loop leaves steps behind, which may
    // capture what it held on its stack: the next one starts without them.
    useHeadless();
    bool ran = false;
    headless::script([&ran] { ran = true; });
    useHeadless();
    headless::script([] { postQuitMessage(0); });
    EXPECT_EQ(messageLoop(), 0);
    EXPECT_FALSE(ran);
}
