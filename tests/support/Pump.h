// Runs the toolkit on the calling thread until nothing is left for a pass
// to take. One pass leaves what its handlers post (a close, the next
// message) for the next pass, so a check right after it cannot see a close
// posted by mistake; tests that look at what a handler did or did not post
// pump with this instead.
#pragma once

#include "duilib/UIThread.h"
#include "duilib/WindowImplBase.h"

#include <gtest/gtest.h>

// Bounded in passes, never in time: work that renews itself fails the test
// instead of holding it. Stops before a Quit, which only a loop can take.
// A timer that falls due while a pass runs (the clock moves on X11) is not
// waited for.
inline void pumpUntilIdle(int maxPasses = 100)
{
    for (int pass = 0; pass < maxPasses; ++pass) {
        const uint64_t start = DuiLib::detail::backend().now();
        DuiLib::processPendingMessages();
        if (!DuiLib::detail::workPending(start))
            return;
    }
    ADD_FAILURE() << "the toolkit still had work after " << maxPasses << " passes";
}
