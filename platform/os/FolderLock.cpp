/*
 * Takes an exclusive flock on a folder's own descriptor and keeps a process-wide table of holdings
 * keyed by device, inode and taking thread. take() opens and stats the folder, then under the
 * mutex either counts up a matching holding or, with the mutex released, retries the nonblocking
 * flock through lockWithin and records a new holding with count 1. release() counts down and
 * closes the descriptor at zero. A move hands the hold over and leaves the source Unavailable, so
 * one hold is released once.
 */
#include "FolderLock.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "os.h"

namespace os {
namespace {

// The folders this process's threads hold, each by one descriptor whose
// flock is the lock: a second descriptor of the same folder would conflict
// with the first, in this process as in any other.
struct Holding {
    dev_t device;
    ino_t inode;
    std::thread::id thread;
    int descriptor;
    int count;
};

std::mutex holdingsMutex;
std::vector<Holding> holdings;  // guarded by holdingsMutex

// The caller must hold holdingsMutex.
std::vector<Holding>::iterator holdingOf(dev_t device, ino_t inode, std::thread::id thread)
{
    return std::find_if(holdings.begin(), holdings.end(), [&](const Holding& h) {
        return h.device == device && h.inode == inode && h.thread == thread;
    });
}

}  // namespace

FolderLock FolderLock::take(const std::string& folder, std::chrono::milliseconds bound)
{
    FolderLock lock;
    // O_DIRECTORY makes a path that is no folder fail here, giving Unavailable with errno.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        lock.error_ = errno;
        if (fd >= 0)
            ::close(fd);
        return lock;
    }
    lock.device_ = st.st_dev;
    lock.inode_ = st.st_ino;
    lock.thread_ = std::this_thread::get_id();
    {
        // The mutex is held only for the lookup, not across the wait below, so other threads'
        // takes and releases are not stalled.
        const std::lock_guard<std::mutex> guard(holdingsMutex);
        const auto held = holdingOf(st.st_dev, st.st_ino, lock.thread_);
        if (held != holdings.end()) {
            ++held->count;
            ::close(fd);
            lock.state_ = State::Held;
            return lock;
        }
    }
    const int error = lockWithin(
        [fd] { return ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno; }, folder, bound);
    if (error != 0) {
        ::close(fd);
        // Still held by another at the bound gives Taken with error 0; any other failure gives
        // Unavailable with its errno.
        lock.state_ = error == EWOULDBLOCK ? State::Taken : State::Unavailable;
        lock.error_ = error == EWOULDBLOCK ? 0 : error;
        return lock;
    }
    const std::lock_guard<std::mutex> guard(holdingsMutex);
    holdings.push_back({st.st_dev, st.st_ino, lock.thread_, fd, 1});
    lock.state_ = State::Held;
    return lock;
}

FolderLock::FolderLock(FolderLock&& other) noexcept
    : state_(other.state_), error_(other.error_), device_(other.device_), inode_(other.inode_), thread_(other.thread_)
{
    // The source releases nothing when it ends; its error_ is left as it was.
    other.state_ = State::Unavailable;
}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept
{
    if (this != &other) {
        // Any hold this object had is given up before it takes the other's.
        release();
        state_ = other.state_;
        error_ = other.error_;
        device_ = other.device_;
        inode_ = other.inode_;
        thread_ = other.thread_;
        other.state_ = State::Unavailable;
    }
    return *this;
}

FolderLock::~FolderLock() { release(); }

void FolderLock::release()
{
    if (state_ != State::Held)
        return;
    // Cleared first, so a second release does nothing.
    state_ = State::Unavailable;
    const std::lock_guard<std::mutex> guard(holdingsMutex);
    // the hold is the taking thread's, wherever this one ends
    const auto held = holdingOf(device_, inode_, thread_);
    // E.g. three takes on one thread give count 3: the first two releases only count down, the
    // third closes the descriptor.
    if (held == holdings.end() || --held->count > 0)
        return;
    ::close(held->descriptor);  // the lock goes with its last descriptor
    holdings.erase(held);
}

}  // namespace os
