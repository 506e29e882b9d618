#include "platform/FramePacer.h"

#include <algorithm>
#include <cmath>

namespace gameplay {

namespace {

// Swaps that come back sooner than this share of a refresh apart, with
// nothing holding the loop back, do not wait for the display.
constexpr double kWaitingShare = 0.75;
// The hold of the second step, as a share of a refresh: a waiting swap
// absorbs it while drawing takes less than the rest of the refresh.
constexpr double kHoldShare = 0.5;
// A waiting swap comes back on the display's refreshes: the turns last
// whole refreshes, give or take this share of one (the wake-up's delay on a
// busy machine). Turns that take their own time fall anywhere between.
constexpr double kOnRefreshShare = 0.15;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// How far the typical interval lies from a whole number of refreshes, as a
// share of a refresh.
double offRefresh(const std::vector<double>& intervals, double period)
{
    std::vector<double> off;
    for (double interval : intervals)
        off.push_back(std::fabs(interval / period - std::round(interval / period)));
    return median(off);
}

}  // namespace

FramePacer::FramePacer(double refreshRate) : period_(1000.0 / (refreshRate > 0 ? refreshRate : 60.0)) {}

void FramePacer::setNothingToDraw(bool nothing)
{
    nothingToDraw_ = nothing;
    if (nothing && probe_ != Probe::Off) {
        // the turns are far apart now and tell nothing of the swap; measure
        // again from the start once there is something to draw
        probe_ = Probe::Off;
        intervals_.clear();
    }
}

void FramePacer::frameSwapped(double now)
{
    if (probe_ != Probe::Off) {
        intervals_.push_back(now - lastSwap_);
        if ((int)intervals_.size() == kProbeTurns)
            measured(now);
    } else if (!nothingToDraw_ && now >= nextProbe_) {
        // from this swap on the turns are measured
        probe_ = Probe::Free;
        intervals_.clear();
    }
    // The next deadline follows the last one by a refresh, so late wake-ups
    // do not add up; a frame that overran it starts at once, and one that
    // came early (not held back) sets the grid one refresh from now.
    deadline_ = swapped_ ? std::clamp(deadline_ + period_, now, now + period_) : now + period_;
    lastSwap_ = now;
    swapped_ = true;
    woken_ = false;
}

void FramePacer::measured(double now)
{
    const double typical = median(intervals_);
    if (probe_ == Probe::Free && typical >= kWaitingShare * period_) {
        // a waiting swap, or frames slow to draw: hold each turn back and see
        freeMedian_ = typical;
        probe_ = Probe::Held;
        intervals_.clear();
        return;
    }
    // The swap waits where holding the turns back did not lengthen them and
    // they still last whole refreshes.
    const bool waits = probe_ == Probe::Held && typical - freeMedian_ < kHoldShare * period_ / 2 &&
                       offRefresh(intervals_, period_) < kOnRefreshShare;
    swap_ = waits ? Swap::WaitsForDisplay : Swap::ReturnsAtOnce;
    probe_ = Probe::Off;
    intervals_.clear();
    nextProbe_ = now + kProbeAgainAfter;
}

double FramePacer::timeToNextFrame(double now) const
{
    if (!swapped_)
        return 0;
    double due;
    if (nothingToDraw_)
        due = lastSwap_ + (woken_ ? period_ : kNothingToDrawPeriod);
    else if (probe_ == Probe::Held)
        due = lastSwap_ + kHoldShare * period_;
    else if (probe_ == Probe::Free || swap_ != Swap::ReturnsAtOnce)
        return 0;
    else
        due = deadline_;
    return std::max(0.0, due - now);
}

}  // namespace gameplay
