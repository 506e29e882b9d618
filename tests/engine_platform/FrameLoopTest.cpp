// The frame loop's turns over a made-up world: a game started in the engine
// window, and a clock, events, swaps and waits that the test scripts. What
// is checked is when frames start, what the loop blocks on, and when input
// and wake-ups reach the game; nothing depends on the machine's speed.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "RecordingGame.h"
#include "TestDisplay.h"
#include "core/FileSystem.h"
#include "platform/FrameLoop.h"
#include "platform/FramePacer.h"
#include "platform/Platform.h"
#include "support/TempFolder.h"

using namespace gameplay;

namespace {

constexpr double kRate = 50;  // a refresh every 20 ms
constexpr double kRefresh = 1000.0 / kRate;
// how far apart frames come while there is nothing to draw
constexpr double kSeldom = FramePacer::kNothingToDrawPeriod;

// Something that arrives while the loop waits: at a time on the world's
// clock, what the wait then says, and the events that can then be read.
struct Arrival {
    double at;
    WaitResult result;
    std::vector<PlatformEvent> events;
};

// The world's clock moves only when the loop draws, swaps or waits.
class ScriptedWorld : public FrameLoopIO {
public:
    double clock = 0;
    double swapMs = 1;       // a swap that returns at once takes this
    bool swapWaits = false;  // a swap that waits returns at the next refresh
    double drawMs = 2;       // what each frame costs
    std::deque<Arrival> arrivals;
    std::vector<double> waits;  // the time each wait was given
    std::vector<double> swaps;  // when each swap returned
    std::vector<std::string>* log = nullptr;

    double now() override { return clock; }
    double refreshRate() override { return kRate; }
    void readEvents(std::vector<PlatformEvent>& events) override
    {
        events.insert(events.end(), ready.begin(), ready.end());
        ready.clear();
    }
    WaitResult wait(double timeoutMs) override
    {
        waits.push_back(timeoutMs);
        log->push_back("wait");
        if (!arrivals.empty() && arrivals.front().at <= clock + timeoutMs) {
            Arrival arrival = std::move(arrivals.front());
            arrivals.pop_front();
            clock = std::max(clock, arrival.at);
            ready = std::move(arrival.events);
            return arrival.result;
        }
        clock += timeoutMs;
        return WaitResult::Timeout;
    }
    void swap() override
    {
        clock = swapWaits ? std::ceil(clock / kRefresh - 1e-9) * kRefresh : clock + swapMs;
        swaps.push_back(clock);
    }
    bool interrupted() override { return false; }

private:
    std::vector<PlatformEvent> ready;
};

// Notes the world's time of every frame and input, draws for the world's
// frame cost, and quits after a number of frames. `nothingToDraw` is what
// each update tells the platform.
class PacedGame : public RecordingGame {
public:
    explicit PacedGame(ScriptedWorld& world) : world(world) { world.log = &calls; }

    int framesToRun = 30;
    bool nothingToDraw = false;
    std::vector<double> updates;  // the world's time at each update
    std::vector<double> keys;     // ... and at each key press

    void update(float elapsed) override
    {
        RecordingGame::update(elapsed);
        updates.push_back(world.clock);
        Platform::setNothingToDraw(nothingToDraw);
        world.clock += world.drawMs;
    }
    void render(float elapsed) override
    {
        RecordingGame::render(elapsed);
        if ((int)updates.size() >= framesToRun)
            quit();
    }
    void keyEvent(Keyboard::KeyEvent event, int key) override
    {
        RecordingGame::keyEvent(event, key);
        if (event == Keyboard::KEY_PRESS)
            keys.push_back(world.clock);
    }

private:
    ScriptedWorld& world;
};

PlatformEvent keyPress(unsigned long keysym, const char* text)
{
    PlatformEvent event;
    event.type = PlatformEvent::KEY_PRESS;
    event.keysym = keysym;
    event.text = text;
    return event;
}

PlatformEvent motion(int x, int y)
{
    PlatformEvent event;
    event.type = PlatformEvent::MOTION;
    event.x = x;
    event.y = y;
    return event;
}

// The turns the loop takes to find out that the swap returns at once (the
// first frame and the measured ones), before it paces; a waiting swap takes
// as many again.
constexpr size_t kUnpaced = 1 + FramePacer::kProbeTurns;

class FrameLoopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder.write("game.config", "window\n{\n    width = 160\n    height = 120\n}\n");
    }
    // The window and its context, and the game started as the platform's
    // loop starts it; then the turns over the scripted world.
    void run(PacedGame& game, ScriptedWorld& world)
    {
        platform.reset();  // one engine window at a time
        platform.reset(Platform::create(&game));
        game.run();
        runFrameLoop(game, world);
    }

    TempFolder folder;
    std::unique_ptr<Platform> platform;
};

}  // namespace

// Where the swap returns at once the loop blocks until the next refresh
// each turn; where the swap itself waits a refresh, the loop never waits
// on its own. Either way each frame is an update, then a render, then a
// swap, as before.
TEST_F(FrameLoopTest, BlocksUntilEachRefreshWhenTheSwapReturnsAtOnceAndNeverWhenItWaits)
{
    struct Case {
        const char* name;
        bool swapWaits;
    } cases[] = {
        {"swap returns at once", false},
        {"swap waits for the display", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedWorld world;
        world.swapWaits = c.swapWaits;
        PacedGame game(world);
        game.framesToRun = 40;
        run(game, world);

        ASSERT_EQ(game.updates.size(), 40u);
        ASSERT_EQ(world.swaps.size(), 40u);
        if (!c.swapWaits) {
            // once the swap is measured, frames start a refresh apart (the
            // first a refresh after the last swap measured), one wait a
            // turn, each to the refresh deadline; none after the last frame
            for (size_t i = kUnpaced + 1; i < game.updates.size(); ++i)
                EXPECT_NEAR(game.updates[i] - game.updates[i - 1], kRefresh, 1e-9) << "frame " << i;
            EXPECT_EQ(world.waits.size(), game.updates.size() - kUnpaced);
            for (size_t i = 1; i < world.waits.size(); ++i)
                EXPECT_NEAR(world.waits[i], kRefresh - world.drawMs - world.swapMs, 1e-9) << "wait " << i;
        } else {
            // the swaps keep the display's pace all along, and once the
            // swap is measured the loop waits no more on its own
            for (size_t i = 1; i < world.swaps.size(); ++i)
                EXPECT_NEAR(world.swaps[i] - world.swaps[i - 1], kRefresh, 1e-9) << "swap " << i;
            EXPECT_LE(world.waits.size(), (size_t)FramePacer::kProbeTurns);
        }
        // update, render, and between them never a wait or a second frame
        std::vector<std::string> frames;
        for (const std::string& call : game.calls) {
            if (call == "update" || call == "render" || call == "wait")
                frames.push_back(call);
        }
        for (size_t i = 1; i < frames.size(); ++i) {
            if (frames[i] == "render") {
                ASSERT_EQ(frames[i - 1], "update") << i;
            } else if (frames[i] == "update") {
                ASSERT_NE(frames[i - 1], "update") << i;
            }
        }
        EXPECT_EQ(game.calls.front(), "initialize");
    }
}

// Input that arrives during the wait goes to the game at once, in that
// turn, before its next frame; the frame still comes at the refresh.
TEST_F(FrameLoopTest, AKeyPressDuringTheWaitReachesTheGameAtOnce)
{
    // without the key, to know where the paced frames fall
    ScriptedWorld world;
    PacedGame game(world);
    game.framesToRun = kUnpaced + 6;
    run(game, world);
    ASSERT_EQ(game.updates.size(), kUnpaced + 6);
    const double pressed = world.swaps[kUnpaced + 1] + 7;  // amid a paced wait

    ScriptedWorld again;
    PacedGame keyed(again);
    keyed.framesToRun = kUnpaced + 6;
    again.arrivals.push_back({pressed, WaitResult::Ready, {keyPress(XK_a, "a")}});
    run(keyed, again);

    ASSERT_EQ(keyed.keys.size(), 1u);
    EXPECT_EQ(keyed.keys[0], pressed) << "the key waited for the next frame";
    EXPECT_EQ(keyed.updates, game.updates) << "the frames did not keep their times";
    // handed on within the wait: after that frame's render, before the
    // next update
    const auto key = std::find(keyed.calls.begin(), keyed.calls.end(), "key 0 97");
    ASSERT_NE(key, keyed.calls.end());
    const auto render = std::find(std::make_reverse_iterator(key), keyed.calls.rend(), "render").base();
    EXPECT_NE(std::find(render, key, "wait"), key);
    const auto update = std::find(key, keyed.calls.end(), "update");
    EXPECT_EQ(std::find(key, update, "render"), update);
}

// With nothing to draw the loop blocks a long while between frames; a
// wake-up, input or an exposure brings the next frame within a refresh of
// the last, and what wakes the connection without any event does not.
TEST_F(FrameLoopTest, WithNothingToDrawFramesComeSeldomAndAtOnceAfterAWakeOrInput)
{
    ScriptedWorld world;
    PacedGame game(world);
    game.nothingToDraw = true;
    game.framesToRun = 8;
    // the first frame swaps at 3, and every frame costs 3
    PlatformEvent exposure;
    exposure.type = PlatformEvent::EXPOSE;
    const double woken = 3 + kSeldom + 3 + 100;  // a wake-up from another thread
    const double traffic = woken + 3 + 120;  // the connection stirs without an event
    const double moved = traffic + 30;       // the pointer moves over the window
    const double exposed = moved + 3 + 200;  // a window above it went away
    world.arrivals = {{woken, WaitResult::Woken, {}},
                      {traffic, WaitResult::Ready, {}},
                      {moved, WaitResult::Ready, {motion(5, 6)}},
                      {exposed, WaitResult::Ready, {exposure}}};
    run(game, world);

    ASSERT_EQ(game.updates.size(), 8u);
    const std::vector<double> expected = {0, 3 + kSeldom, woken, moved, exposed, exposed + 3 + kSeldom};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(game.updates[i], expected[i], 1e-9) << "frame " << i;
    // the move reached the game in the wait, before its frame
    EXPECT_NE(std::find(game.calls.begin(), game.calls.end(), "mouse 7 5 6 0"), game.calls.end());
    for (double wait : world.waits)
        EXPECT_GT(wait, 0.0);
}

// Input soon after a frame, with nothing to draw, still waits for a
// refresh since that frame: a stream of moves cannot drive the loop faster
// than the display.
TEST_F(FrameLoopTest, WithNothingToDrawInputBringsNoFrameSoonerThanARefreshAfterTheLast)
{
    ScriptedWorld world;
    PacedGame game(world);
    game.nothingToDraw = true;
    game.framesToRun = 4;
    // the first frame swaps at 3: moves at 5, 9 and 13
    world.arrivals = {{5, WaitResult::Ready, {motion(1, 1)}},
                      {9, WaitResult::Ready, {motion(2, 2)}},
                      {13, WaitResult::Ready, {motion(3, 3)}}};
    run(game, world);
    ASSERT_EQ(game.updates.size(), 4u);
    EXPECT_NEAR(game.updates[1], 3 + kRefresh, 1e-9);
    EXPECT_NEAR(game.updates[2], 3 + kRefresh + 3 + kSeldom, 1e-9) << "the moves were all taken before";
    EXPECT_EQ(std::count_if(game.calls.begin(), game.calls.end(),
                            [](const std::string& call) { return call.rfind("mouse 7", 0) == 0; }),
              3);
}
