// One writer at a time of the files in a folder: an advisory lock (flock)
// on the folder itself, so no name is added beside the files, and the lock
// ends with whoever holds it (its end, a kill, a crash, a power cut). Only
// those who take it are held off.
//
// Who holds it, and for how long: a FolderLock from its making to its end.
// Within one thread it is re-entrant: a thread that holds a folder's lock
// takes it again at once, and the folder is free again when the last of its
// FolderLocks in that thread ends. Any other thread, of this process or of
// another, waits as a second writer does. A FolderLock may be moved to, and
// end on, another thread: its end still counts for the thread that took it.
// The descriptor is close-on-exec: a program started while it is held does
// not hold it; a process forked meanwhile shares it.
#pragma once

#include <chrono>
#include <string>
#include <thread>
#include <sys/types.h>

namespace os {

class FolderLock {
public:
    enum class State {
        Held,         // this thread holds the folder's lock
        Taken,        // another held it through the whole wait
        Unavailable,  // the folder gives no lock (error() says why)
    };

    // Takes the lock of `folder` ("" the working folder), waiting up to
    // `bound` while another holds it: by blocking sleeps between tries, the
    // first of which is an os::fileStep "wait for lock" on the folder (the
    // time spent in a test's hook does not count against the bound).
    static FolderLock take(const std::string& folder, std::chrono::milliseconds bound);

    FolderLock() = default;
    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&& other) noexcept;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();

    State state() const { return state_; }
    bool held() const { return state_ == State::Held; }
    // The system's reason where the lock is Unavailable, else 0.
    int error() const { return error_; }

private:
    void release();

    State state_ = State::Unavailable;
    int error_ = 0;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    std::thread::id thread_;  // the thread that took it
};

}  // namespace os
