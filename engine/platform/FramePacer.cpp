#include "platform/FramePacer.h"

#include <algorithm>

namespace gameplay {

namespace {

// A swap that waits for the display returns about one refresh after the one
// before; one that does not returns as soon as the frame is drawn. Frames
// that take most of a refresh to draw gain little from a wait either way.
constexpr double kWaitingShare = 0.75;

}  // namespace

FramePacer::FramePacer(double refreshRate) : period_(1000.0 / (refreshRate > 0 ? refreshRate : 60.0)) {}

void FramePacer::setNothingToDraw(bool nothing)
{
    nothingToDraw_ = nothing;
    if (nothing && probing_) {
        // the turns are far apart now and tell nothing of the swap; measure
        // again once there is something to draw
        probing_ = false;
        intervals_.clear();
    }
}

void FramePacer::frameSwapped(double now)
{
    if (probing_) {
        intervals_.push_back(now - lastSwap_);
        if ((int)intervals_.size() == kProbeTurns)
            decide(now);
    }
    if (!probing_ && !nothingToDraw_ && now >= nextProbe_) {
        // the turns from this swap on are not held back, so the next swaps
        // return at the pace of the drawing and the swap alone
        probing_ = true;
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

void FramePacer::decide(double now)
{
    std::vector<double> sorted = intervals_;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    swap_ = median >= kWaitingShare * period_ ? Swap::WaitsForDisplay : Swap::ReturnsAtOnce;
    probing_ = false;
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
    else if (probing_ || swap_ != Swap::ReturnsAtOnce)
        return 0;
    else
        due = deadline_;
    return std::max(0.0, due - now);
}

}  // namespace gameplay
