// Waiting for what another thread or process brings about, by its state and
// never by a time: a loaded machine takes longer for everything, and a test
// that gives it a fixed while fails there for nothing.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <sys/types.h>

// Far beyond what a loaded machine takes for anything a test waits on: only
// a wait that would never end reaches it.
inline constexpr std::chrono::seconds kWaitBound{30};

// Polls `done` until it holds; false when it still did not at `bound`.
inline bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = kWaitBound,
                      std::chrono::milliseconds every = std::chrono::milliseconds(10))
{
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return done();
        std::this_thread::sleep_for(every);
    }
    return true;
}

// The processes this one (any of its threads) started and has not reaped.
inline int unreapedChildren()
{
    int count = 0;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream in(task.path() / "children");
        for (pid_t pid; in >> pid;)
            ++count;
    }
    return count;
}

// Waits until every program this process started has ended and been
// reaped, but for the `kept` it holds on purpose (an X server of its own):
// what one of them was to leave behind (a file it writes) is then there, or
// it never will be. For checks that a program did not start.
inline bool noChildLeft(int kept = 0)
{
    return waitUntil([kept] { return unreapedChildren() <= kept; });
}
