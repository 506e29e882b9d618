// A piece of a test run in a forked child: for what may hang (a reader that
// waits on a pipe for good must fail the test, not stop it), and for what
// changes the whole process (a file-size limit, another user). The child's
// working folder and files are the test's.
#pragma once

#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>

#include <grp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/Wait.h"

// The user the children of permission tests become: not root, so file modes
// and ownership count for it.
constexpr uid_t kOtherUser = 65534;

// Whether a child can become kOtherUser: only root may change its user. A
// test that needs a second user skips, saying so, where it cannot.
inline bool canBecomeOtherUser() { return ::geteuid() == 0; }

// Makes the calling process (a child) the user kOtherUser, with no groups
// but its own; a process that is not root meets the modes already. False
// when the system refused.
inline bool becomeOtherUser()
{
    if (::geteuid() != 0)
        return true;
    if (::setgroups(0, nullptr) != 0 || ::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0)
        return false;
    ::prctl(PR_SET_DUMPABLE, 1);  // the sanitizers still read /proc/self
    return true;
}

// An id that no process has (above the largest the system gives), for the
// names a killed writer leaves.
inline std::string idOfNoProcess()
{
    long largest = 4194304;
    std::ifstream("/proc/sys/kernel/pid_max") >> largest;
    return std::to_string(largest + 1);
}

// Reaps `child`, a forked child of this process, and gives its result (0
// to 255), -1 when it did not end within `bound` (it is killed then), -2
// when a signal ended it.
inline int reapChild(pid_t child, std::chrono::seconds bound)
{
    int status = 0;
    pid_t ended = 0;
    waitUntil(
        [&] {
            ended = ::waitpid(child, &status, WNOHANG);
            return ended != 0 && !(ended < 0 && errno == EINTR);
        },
        bound);
    if (ended != child) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

// Runs `work` in a forked child and gives its result as reapChild does, -1
// also when it could not start.
inline int runInChild(const std::function<int()>& work, std::chrono::seconds bound = std::chrono::seconds(60))
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(work());
    return child < 0 ? -1 : reapChild(child, bound);
}
