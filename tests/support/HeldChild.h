// A piece of a test run in a forked child that stops at the first step of
// its file code (os::fileStep) that the test picks, and stays there until
// the test lets it go: for what another process sees, or may do, while one
// is in the middle of something (a save that holds its files' lock).
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "os/FolderLock.h"
#include "os/os.h"
#include "support/InChild.h"
#include "support/Wait.h"

class HeldChild {
public:
    using StopAt = std::function<bool(std::string_view step, const std::string& path)>;

    HeldChild(const StopAt& stopAt, const std::function<int()>& work)
    {
        // Down a socket, so that a word to a child that has ended raises no
        // signal; it is sent, not left to an end of file, because children
        // forked later hold copies of this process's descriptors.
        int up[2], down[2];
        if (::pipe2(up, O_CLOEXEC) != 0)
            return;
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, down) != 0) {
            ::close(up[0]);
            ::close(up[1]);
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(up[0]);
            ::close(down[1]);
            bool stopped = false;
            os::setFileStepHook([&](std::string_view step, const std::string& path) {
                if (stopped || !stopAt(step, path))
                    return;
                stopped = true;
                const std::string line = std::string(step) + "\n";
                char go = 0;
                if (::write(up[1], line.data(), line.size()) == ssize_t(line.size()))
                    (void)!::read(down[0], &go, 1);  // until the test says go
            });
            ::_exit(work());
        }
        ::close(up[1]);
        ::close(down[0]);
        fromChild_ = up[0];
        toChild_ = down[1];
        if (pid_ < 0) {
            closeAll();
            pid_ = 0;
        }
    }
    ~HeldChild()
    {
        closeAll();
        if (pid_ > 0)
            reapChild(pid_, std::chrono::seconds(0));
    }
    HeldChild(const HeldChild&) = delete;
    HeldChild& operator=(const HeldChild&) = delete;

    pid_t pid() const { return pid_; }

    // Blocks until the child stands at its step and gives that step; ""
    // when it ended without getting there (or did not within kWaitBound).
    std::string waitUntilHeld()
    {
        std::string line;
        const auto end = std::chrono::steady_clock::now() + kWaitBound;
        while (fromChild_ >= 0 && !line.ends_with('\n')) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd ready{fromChild_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&ready, 1, int(left.count())) == 0)
                return {};
            char c = 0;
            const ssize_t n = ::read(fromChild_, &c, 1);
            if (n == 0)
                return {};
            if (n == 1)
                line += c;
        }
        return line.empty() ? line : line.substr(0, line.size() - 1);
    }

    // Lets the child go on and gives its result as reapChild does.
    int release(std::chrono::seconds bound = std::chrono::seconds(60))
    {
        const char go = 'g';
        if (toChild_ >= 0)
            (void)!::send(toChild_, &go, 1, MSG_NOSIGNAL);
        closeAll();
        const pid_t child = pid_;
        pid_ = 0;
        return child > 0 ? reapChild(child, bound) : -1;
    }

private:
    void closeAll()
    {
        for (int* fd : {&fromChild_, &toChild_})
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
    }

    pid_t pid_ = 0;
    int fromChild_ = -1;
    int toChild_ = -1;
};

// Whether the user a test's children become (becomeOtherUser) is given no
// lock on `folder`, as on a folder it may write in but not list.
inline bool otherUserGetsNoLockOn(const std::string& folder)
{
    return runInChild([&folder] {
               return becomeOtherUser() && os::FolderLock::take(folder, std::chrono::milliseconds(0)).state() ==
                                               os::FolderLock::State::Unavailable
                          ? 0
                          : 1;
           }) == 0;
}
