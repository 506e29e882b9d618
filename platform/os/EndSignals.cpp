/*
 * Catches end signals with a handler that keeps the first signal's number in an atomic and writes
 * a byte to a nonblocking self-pipe, so a loop may poll endSignal() or wait on the pipe's read
 * end. The pipe is made once per process, by the constructor or by endSignalDescriptor(),
 * whichever runs first. The constructor saves each handler it replaces and the destructor puts
 * them back; forgetEndSignal() clears the number and drains the pipe.
 */
#include "os/EndSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <utility>
#include <vector>

namespace os {
namespace {

// 0 means no signal has been noted.
std::atomic<int> noted{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch lock-free state");
int pipeEnds[2] = {-1, -1};
std::once_flag pipeMade;

void makePipe()
{
    std::call_once(pipeMade, [] {
        int ends[2];
        // Nonblocking, so the handler's write never blocks on a full pipe; when pipe2 fails both
        // ends stay -1 and only `noted` records signals.
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
            pipeEnds[0] = ends[0];
            pipeEnds[1] = ends[1];
        }
    });
}

void noteSignal(int signal)
{
    // write may change errno under the interrupted code, so it is restored.
    const int savedErrno = errno;
    int none = 0;
    // The exchange only succeeds from 0, so later signals never replace the first.
    noted.compare_exchange_strong(none, signal);
    if (pipeEnds[1] >= 0) {
        // a full pipe already wakes its reader
        [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], "", 1);
    }
    errno = savedErrno;
}

}  // namespace

struct EndSignals::Saved {
    std::vector<std::pair<int, struct sigaction>> previous;
};

EndSignals::EndSignals() : EndSignals({SIGINT, SIGTERM, SIGHUP}) {}

EndSignals::EndSignals(std::initializer_list<int> signals) : saved_(new Saved)
{
    makePipe();
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes interrupted slow calls resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (int signal : signals) {
        struct sigaction previous {};
        // A signal whose sigaction fails is not saved and so is not restored later.
        if (::sigaction(signal, &action, &previous) == 0)
            saved_->previous.emplace_back(signal, previous);
    }
}

EndSignals::~EndSignals()
{
    // Reverse order, so a signal listed twice gets back the handler saved first, the one it had
    // before.
    for (auto it = saved_->previous.rbegin(); it != saved_->previous.rend(); ++it)
        ::sigaction(it->first, &it->second, nullptr);
    delete saved_;
}

int endSignal() { return noted.load(); }

void forgetEndSignal()
{
    noted.store(0);
    if (pipeEnds[0] < 0)
        return;
    char bytes[64];
    // The read end is nonblocking: the loop ends when the pipe is empty.
    while (::read(pipeEnds[0], bytes, sizeof bytes) > 0) {
    }
}

int endSignalDescriptor()
{
    makePipe();
    return pipeEnds[0];
}

void endBySignal(int signal)
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    // Unblocked so the raised signal is delivered now rather than left pending.
    sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    // a signal whose default action is not to end the process
    ::_exit(128 + signal);
}

}  // namespace os
