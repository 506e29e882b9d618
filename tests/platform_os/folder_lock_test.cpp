// The lock on a folder that one writer at a time of its files holds:
// re-entrant in the thread that holds it, a second writer for every other
// thread and process, gone with its last holder or with the process.
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "os/FolderLock.h"
#include "os/os.h"
#include "support/InChild.h"
#include "support/TempFolder.h"
#include "support/Wait.h"

namespace {

using os::FolderLock;
using State = FolderLock::State;
constexpr std::chrono::milliseconds kNoWait{0};

// Another process, started before any lock is taken (one forked while a
// lock is held shares it): each look takes the lock without waiting, says
// what it found and lets it go.
class OtherProcess {
public:
    explicit OtherProcess(const std::string& folder)
    {
        int down[2], up[2];
        if (::pipe(down) != 0 || ::pipe(up) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(down[1]);
            ::close(up[0]);
            for (char c; ::read(down[0], &c, 1) == 1;) {
                c = char('0' + int(FolderLock::take(folder, kNoWait).state()));
                if (::write(up[1], &c, 1) != 1)
                    break;
            }
            ::_exit(0);
        }
        ::close(down[0]);
        ::close(up[1]);
        toChild_ = down[1];
        fromChild_ = up[0];
    }
    ~OtherProcess()
    {
        ::close(toChild_);
        ::close(fromChild_);
        if (pid_ > 0)
            reapChild(pid_, std::chrono::seconds(60));
    }
    State look()
    {
        char c = 'l';
        if (::write(toChild_, &c, 1) != 1 || ::read(fromChild_, &c, 1) != 1)
            return State(-1);
        return State(c - '0');
    }

private:
    pid_t pid_ = -1;
    int toChild_ = -1, fromChild_ = -1;
};

State stateInThread(const std::string& folder)
{
    State state = State::Unavailable;
    std::thread([&] { state = FolderLock::take(folder, kNoWait).state(); }).join();
    return state;
}

}  // namespace

TEST(FolderLock, TheHoldingThreadTakesItAgainAndEveryoneElseWaits)
{
    TempFolder folder;
    const std::string path = folder.path().string();
    OtherProcess other(path);
    {
        const FolderLock outer = FolderLock::take(path, kNoWait);
        ASSERT_EQ(outer.state(), State::Held);
        {
            // another spelling of the same folder is the same lock
            const FolderLock inner = FolderLock::take(path + "/.", kNoWait);
            EXPECT_EQ(inner.state(), State::Held);
            EXPECT_EQ(stateInThread(path), State::Taken);
            EXPECT_EQ(other.look(), State::Taken);
        }
        EXPECT_EQ(other.look(), State::Taken) << "the inner hold's end let the folder go";
        EXPECT_EQ(stateInThread(path), State::Taken);
    }
    EXPECT_EQ(other.look(), State::Held) << "the last hold's end kept the folder";
    EXPECT_EQ(stateInThread(path), State::Held);
}

// A lock moved to another thread and ended there counts for the thread that
// took it: the folder is held while another of that thread's holds lives,
// and let go (its descriptor closed) when the last one ends.
TEST(FolderLock, ALockEndedOnAnotherThreadStillLetsTheFolderGo)
{
    TempFolder folder;
    const std::string path = folder.path().string();
    OtherProcess other(path);
    FolderLock outer = FolderLock::take(path, kNoWait);
    FolderLock inner = FolderLock::take(path, kNoWait);
    ASSERT_EQ(outer.state(), State::Held);
    ASSERT_EQ(inner.state(), State::Held);
    const auto endOnAnotherThread = [](FolderLock& lock) {
        std::thread([moved = std::move(lock)]() mutable { const FolderLock ended = std::move(moved); }).join();
    };

    endOnAnotherThread(inner);
    EXPECT_EQ(other.look(), State::Taken) << "the folder went while the outer hold lives";
    endOnAnotherThread(outer);
    EXPECT_EQ(other.look(), State::Held) << "the folder stayed locked";
    EXPECT_EQ(stateInThread(path), State::Held);
}

// A holder that is killed lets the folder go; one waiting for it takes it
// as soon as it is free, having said through its step that it waits.
TEST(FolderLock, AWaitEndsWhenTheHolderEnds)
{
    TempFolder folder;
    const std::string path = folder.path().string();
    int toHolder[2], fromHolder[2];
    ASSERT_EQ(::pipe(toHolder), 0);
    ASSERT_EQ(::pipe(fromHolder), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        ::close(toHolder[1]);
        ::close(fromHolder[0]);
        const FolderLock lock = FolderLock::take(path, kNoWait);
        char c = lock.held() ? 'h' : 'n';
        (void)!::write(fromHolder[1], &c, 1);
        (void)!::read(toHolder[0], &c, 1);  // killed while it waits here
        ::_exit(0);
    }
    ::close(toHolder[0]);
    ::close(fromHolder[1]);
    char c = 0;
    ASSERT_EQ(::read(fromHolder[0], &c, 1), 1);
    ASSERT_EQ(c, 'h');

    std::string waited;
    os::setFileStepHook([&](std::string_view step, const std::string& at) {
        waited = std::string(step) + " " + at;
        ::kill(holder, SIGKILL);
    });
    const FolderLock lock = FolderLock::take(path, kWaitBound);
    os::setFileStepHook(nullptr);
    EXPECT_EQ(lock.state(), State::Held);
    EXPECT_EQ(waited, "wait for lock " + path);
    ::close(toHolder[1]);  // a holder never killed ends here
    EXPECT_EQ(reapChild(holder, std::chrono::seconds(60)), -2);
    ::close(fromHolder[0]);
}

TEST(FolderLock, AFolderThatCannotBeOpenedGivesNoLockAndSaysWhy)
{
    TempFolder folder;
    const FolderLock lock = FolderLock::take((folder.path() / "missing").string(), kNoWait);
    EXPECT_EQ(lock.state(), State::Unavailable);
    EXPECT_EQ(lock.error(), ENOENT);
}
