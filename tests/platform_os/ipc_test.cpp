/*
 * Tests a named single-instance lock and a named shared memory block. The lock tests point
 * XDG_RUNTIME_DIR at a temporary folder. They check that the lock file lands there, that a held
 * lock refuses a second holder both in this process and in a forked child, and that leaving the
 * holder's scope frees it. The shared memory tests check that the creator gets zeroed bytes and
 * that two openers share writes both ways. They also check that an existing object shorter than
 * asked is grown, and that bad names and a size of zero are refused.
 */
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "os/SharedMemory.h"
#include "os/SingleInstance.h"
#include "support/TempFolder.h"

namespace {

// A name no other test (or run) uses.
std::string uniqueName(const char* what)
{
    // The process id keeps concurrent runs from meeting on the same name.
    return std::string("tremaven-test-") + what + "-" + std::to_string(::getpid());
}

// Whether a fresh process could take the lock (a lock held by this process
// blocks other processes as well as a second open here).
bool childCanAcquire(const std::string& name)
{
    // _exit in the child skips the framework's atexit handlers and stdio flushing, so only the
    // exit code speaks.
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(os::InstanceLock::acquire(name) ? 0 : 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal is not WIFEXITED and so counts as unable to acquire.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(InstanceLock, OneHolderAtATimeAndFreedWhenReleased)
{
    TempFolder tmp;
    ::setenv("XDG_RUNTIME_DIR", tmp.path().c_str(), 1);
    const std::string name = uniqueName("lock");
    {
        // The block's end destroys this holder, which is what frees the lock checked after it.
        auto first = os::InstanceLock::acquire(name);
        ASSERT_TRUE(first);
        EXPECT_EQ(os::InstanceLock::pathFor(name), (tmp.path() / (name + ".lock")).string());
        EXPECT_FALSE(os::InstanceLock::acquire(name)) << "a second holder in the same process";
        EXPECT_FALSE(childCanAcquire(name)) << "a second process";
    }
    EXPECT_TRUE(childCanAcquire(name)) << "the released lock is free again";
    auto again = os::InstanceLock::acquire(name);
    EXPECT_TRUE(again);
}

TEST(InstanceLock, UnsafeNamesAreRefused)
{
    TempFolder tmp;
    ::setenv("XDG_RUNTIME_DIR", tmp.path().c_str(), 1);
    // The names cover empty, dot names, a path separator and whitespace.
    for (const char* name : {"", ".", "..", "a/b", "../x", "a b", "tab\t"})
        EXPECT_FALSE(os::InstanceLock::acquire(name)) << '"' << name << '"';
}

// Unlinking in the destructor removes the object even when an ASSERT leaves the test early.
struct ShmGuard {
    std::string name;
    ~ShmGuard() { os::SharedMemory::unlink(name); }
};

TEST(SharedMemory, CreatorGetsZeroedBlockAndOthersSeeWrites)
{
    ShmGuard guard{uniqueName("shm")};
    bool created = false;
    auto a = os::SharedMemory::openOrCreate(guard.name, 336, created);
    ASSERT_TRUE(a);
    EXPECT_TRUE(created);
    ASSERT_EQ(a->size(), 336u);
    // Every byte is checked, up to and including the last.
    for (size_t i = 0; i < a->size(); ++i)
        ASSERT_EQ(a->data()[i], 0) << i;
    // Index 335 is size minus one, so a write there proves the whole size is mapped.
    a->data()[335] = 0x5A;

    auto b = os::SharedMemory::openOrCreate(guard.name, 336, created);
    ASSERT_TRUE(b);
    EXPECT_FALSE(created);
    EXPECT_EQ(b->data()[335], 0x5A);
    // A write through either mapping shows in the other: both map one object.
    b->data()[0] = 7;
    EXPECT_EQ(a->data()[0], 7);
}

TEST(SharedMemory, AShortExistingBlockIsGrownNotTrustedAsIs)
{
    // Both sizes are short of the 336 asked for, and 0 is the empty extreme.
    for (off_t existing : {off_t(0), off_t(100)}) {
        ShmGuard guard{uniqueName("short") + "-" + std::to_string(existing)};
        // The slashed name is the same object openOrCreate reaches by the bare name; O_EXCL makes
        // sure this test made it fresh.
        const int fd = ::shm_open(("/" + guard.name).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, existing), 0);
        ::close(fd);

        // Starting at true means the expectation below proves the call cleared it.
        bool created = true;
        auto block = os::SharedMemory::openOrCreate(guard.name, 336, created);
        ASSERT_TRUE(block) << existing;
        EXPECT_FALSE(created);
        // past the old end: would raise SIGBUS on an ungrown object
        EXPECT_EQ(block->data()[335], 0);
        block->data()[335] = 1;
    }
}

TEST(SharedMemory, UnsafeNamesAndZeroSizeAreRefused)
{
    bool created = false;
    for (const char* name : {"", "..", "a/b"})
        EXPECT_FALSE(os::SharedMemory::openOrCreate(name, 16, created)) << '"' << name << '"';
    // A size of zero is refused even with a valid name.
    EXPECT_FALSE(os::SharedMemory::openOrCreate(uniqueName("zero"), 0, created));
}

}  // namespace
