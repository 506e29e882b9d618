// When the frame loop draws its next frame. Where the buffer swap waits for
// the display, the swap paces the loop and nothing else need wait. Where it
// returns at once (a virtual X server, many virtual machines and remote
// desktops, drivers that ignore the swap interval), the loop would redraw
// the same picture as fast as it can; the pacer then gives deadlines one
// display refresh apart to block on.
//
// Whether the swap waits is measured, not read from the swap-interval
// setting, at the start and again every few seconds. First a few turns go
// without any wait of the pacer's own: swaps that come back much sooner
// than a refresh apart do not wait. Otherwise either the swap waits or the
// frames are slow, and a few more turns each wait half a refresh before
// drawing: a waiting swap still comes back on the display's refreshes, a
// swap that does not comes back that much later, and anywhere between
// refreshes. Taking a waiting swap for one that does not costs little (the
// deadlines then fall in with the swaps); the other way round the loop
// would redraw as fast as it can.
//
// While the game has nothing to draw, frames come twice a second (so that
// timers such as the cursor's hiding still run), and one refresh after the
// last when input or a wake-up comes.
//
// Times are milliseconds on one clock, given by the caller; no clock is read
// here. Main thread only.
#pragma once

#include <vector>

namespace gameplay {

class FramePacer {
public:
    enum class Swap { Unknown, WaitsForDisplay, ReturnsAtOnce };

    // Frames while there is nothing to draw come this far apart.
    static constexpr double kNothingToDrawPeriod = 500.0;
    // Turns measured in a row for each step of the measurement.
    static constexpr int kProbeTurns = 8;
    // How long a finding holds before the swap is measured again.
    static constexpr double kProbeAgainAfter = 10000.0;

    // The display's refresh rate in Hz; 0 or less when unknown (60 Hz then).
    explicit FramePacer(double refreshRate);

    double refreshPeriod() const { return period_; }
    Swap swap() const { return swap_; }

    // The game has nothing to draw until input or a wake-up comes.
    void setNothingToDraw(bool nothing);

    // Input, an exposure or a wake-up arrived since the last frame.
    void woken() { woken_ = true; }

    // The frame's swap returned at `now`.
    void frameSwapped(double now);

    // How long the loop may block before its next frame; 0: draw now.
    double timeToNextFrame(double now) const;

private:
    enum class Probe { Off, Free, Held };

    void measured(double now);

    double period_;
    Swap swap_ = Swap::Unknown;
    bool nothingToDraw_ = false;
    bool woken_ = false;
    bool swapped_ = false;
    double lastSwap_ = 0;
    double deadline_ = 0;
    Probe probe_ = Probe::Off;
    double nextProbe_ = 0;
    double freeMedian_ = 0;
    std::vector<double> intervals_;
};

}  // namespace gameplay
