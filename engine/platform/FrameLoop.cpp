#include "platform/FrameLoop.h"

#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>

#include "game/Game.h"
#include "os/EndSignals.h"
#include "platform/FramePacer.h"
#include "platform/Platform.h"

namespace gameplay {

namespace {

// The wake-up: a counter other threads (and signal handlers) add to, which
// the loop's wait watches beside the window system's connection. Made once,
// before main, and kept for the life of the process, so a wake-up from
// another thread never meets a closed descriptor; -1 when none can be made.
int wakeDescriptor()
{
    static const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return fd;
}
[[maybe_unused]] const int wakeMadeBeforeMain = wakeDescriptor();

enum class Delivered { Nothing, Something, Closed };

Delivered deliverEvents(FrameLoopIO& io, std::vector<PlatformEvent>& events)
{
    events.clear();
    io.readEvents(events);
    mergeMoves(events);
    for (const PlatformEvent& event : events) {
        if (event.type == PlatformEvent::CLOSE)
            return Delivered::Closed;
        deliverPlatformEvent(event);
    }
    return events.empty() ? Delivered::Nothing : Delivered::Something;
}

}  // namespace

void Platform::wake()
{
    const int fd = wakeDescriptor();
    if (fd < 0)
        return;
    const uint64_t one = 1;
    // only write(), so a signal handler may wake the loop too; a full
    // counter already wakes it
    [[maybe_unused]] const ssize_t written = write(fd, &one, sizeof one);
}

WaitResult waitForInputOrWake(int fd, double timeoutMs)
{
    // an end signal (os/EndSignals) wakes the wait too
    pollfd descriptors[3] = {{fd, POLLIN, 0}, {wakeDescriptor(), POLLIN, 0}, {os::endSignalDescriptor(), POLLIN, 0}};
    timespec limit{};
    if (timeoutMs >= 0) {
        const double seconds = std::floor(timeoutMs / 1000.0);
        limit.tv_sec = (time_t)seconds;
        limit.tv_nsec = (long)((timeoutMs - seconds * 1000.0) * 1e6);
        if (limit.tv_nsec > 999999999)
            limit.tv_nsec = 999999999;
    }
    const int ready = ppoll(descriptors, 3, timeoutMs >= 0 ? &limit : nullptr, nullptr);
    if (ready < 0)
        return errno == EINTR ? WaitResult::Interrupted : WaitResult::Timeout;
    if (descriptors[2].revents & POLLIN)
        return WaitResult::Interrupted;
    if (descriptors[1].revents & POLLIN) {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t taken = read(descriptors[1].fd, &count, sizeof count);
        return WaitResult::Woken;
    }
    if (descriptors[0].revents)
        return WaitResult::Ready;
    return WaitResult::Timeout;
}

void runFrameLoop(Game& game, FrameLoopIO& io)
{
    FramePacer pacer(io.refreshRate());
    Platform::setNothingToDraw(false);
    std::vector<PlatformEvent> events;
    // Hands on what has arrived; false when the loop is to end (the window
    // was closed, or an input handler ended the game).
    const auto takeEvents = [&] {
        switch (deliverEvents(io, events)) {
        case Delivered::Closed:
            game.shutdown();
            return false;
        case Delivered::Something:
            pacer.woken();
            break;
        case Delivered::Nothing:
            break;
        }
        return game.getState() != Game::UNINITIALIZED;
    };
    const auto ended = [&] { return game.getState() == Game::UNINITIALIZED || io.interrupted(); };

    while (!ended()) {
        if (!takeEvents())
            return;
        game.frame();
        io.swap();
        pacer.setNothingToDraw(Platform::isNothingToDraw());
        pacer.frameSwapped(io.now());
        // Until the next frame is due, input goes to the game as it comes.
        while (!ended()) {
            const double wait = pacer.timeToNextFrame(io.now());
            if (wait <= 0)
                break;
            const WaitResult result = io.wait(wait);
            if (result == WaitResult::Timeout)
                break;
            if (result == WaitResult::Woken)
                pacer.woken();
            if (!takeEvents())
                return;
        }
    }
}

}  // namespace gameplay
