// The engine's frame loop apart from the window system: each turn hands
// the waiting input to the forms and the game, runs the game's frame and
// swaps, then blocks until the next frame is due (FramePacer), handing on
// input as it arrives and waking early for a wake-up from another thread.
// Platform::runMessageLoop runs it over the X connection; tests run it over
// their own clock and events. Main thread only, except Platform::wake.
#pragma once

#include <vector>

#include "platform/PlatformEvent.h"

namespace gameplay {

class Game;

enum class WaitResult {
    Timeout,      // the time ran out
    Ready,        // the descriptor has something to read
    Woken,        // a wake-up was raised (and is now taken)
    Interrupted,  // a signal arrived, or an end signal was noted
};

// What the loop needs of the window system.
class FrameLoopIO {
public:
    virtual ~FrameLoopIO() = default;
    // Milliseconds on the clock the pacing uses.
    virtual double now() = 0;
    // The display's refresh rate in Hz; 0 when it is not known.
    virtual double refreshRate() = 0;
    // Appends the events that have arrived, without blocking.
    virtual void readEvents(std::vector<PlatformEvent>& events) = 0;
    // Blocks until events may have arrived, a wake-up is raised or
    // `timeoutMs` has passed.
    virtual WaitResult wait(double timeoutMs) = 0;
    virtual void swap() = 0;
    // A termination signal waits to be taken up: the loop ends.
    virtual bool interrupted() = 0;
};

// Runs a started game (Game::run done) until it quits, its window is
// closed (the game is shut down then) or `io` is interrupted.
void runFrameLoop(Game& game, FrameLoopIO& io);

// Blocks until `fd` (none when negative) can be read, a wake-up is raised
// (Platform::wake), an end signal is noted (os::endSignal) or `timeoutMs`
// has passed; a negative time waits without
// limit. A raised wake-up is taken, so the next wait blocks again.
WaitResult waitForInputOrWake(int fd, double timeoutMs);

}  // namespace gameplay
