// Saving through a temporary file must not change what the file system and
// the rest of the process see besides the file's content: the permissions a
// user gave an existing file stay, a new file gets those of any new file, and
// the process's umask, which every thread's new files depend on, is never
// changed, not even for a moment. A link in the file's place stays a link,
// and what is no file there is left alone, whenever it came. Files that
// belong together are replaced together or not at all.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include <dlfcn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "File.h"
#include "FilesTogether.h"
#include "support/FileSizeLimit.h"
#include "support/InChild.h"
#include "support/InTheFilesPlace.h"
#include "support/TempFolder.h"

namespace {

std::atomic<int> umaskChanges{0};

mode_t modeOf(const char* path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path, &st), 0) << path;
    return st.st_mode & 07777;
}

}  // namespace

// Every umask call of this program passes through here; a call that sets a
// mask other than the one in force is counted.
extern "C" mode_t umask(mode_t mask)
{
    using Real = mode_t (*)(mode_t);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "umask"));
    const mode_t previous = real(mask);
    if (previous != mask)
        ++umaskChanges;
    return previous;
}

TEST(AtomicWrite, KeepsPermissionsAndLeavesTheUmaskAlone)
{
    TempFolder tmp;
    const mode_t saved = umask(027);
    umaskChanges = 0;

    tmp.write("private.ini", "old");
    ASSERT_EQ(::chmod("private.ini", 0600), 0);
    tmp.write("shared.ini", "old");
    ASSERT_EQ(::chmod("shared.ini", 0664), 0);

    ASSERT_TRUE(writeFileAtomically("private.ini", "new\n", true));
    ASSERT_TRUE(writeFileAtomically("shared.ini", "new\n", false));
    ASSERT_TRUE(writeFileAtomically("fresh.ini", "new\n", true));

    EXPECT_EQ(umaskChanges.load(), 0);
    EXPECT_EQ(modeOf("private.ini"), mode_t(0600));
    EXPECT_EQ(modeOf("shared.ini"), mode_t(0664));
    EXPECT_EQ(modeOf("fresh.ini"), mode_t(0640));  // 0666 under the umask 027
    EXPECT_EQ(tmp.read("private.ini"), "new\r\n");
    EXPECT_EQ(tmp.read("shared.ini"), "new\n");
    int entries = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator("."))
        ++entries;
    EXPECT_EQ(entries, 3);  // no temporary file left behind

    umask(saved);
}

namespace {


}  // namespace

// What stands in the file's place as it is written decides, whether it was
// there before the save began or came while the new file was written: a
// link stays a link and the file it names gets the new bytes; a named pipe,
// a socket or a link to a device is refused, named, left as it is and never
// opened (in a child, so that a save that waits fails the test instead of
// stopping it). No temporary file is left anywhere.
TEST(AtomicWrite, WhatStandsInTheFilesPlaceWhenItIsWrittenDecides)
{
    const std::string path = "place/file.txt", linked = "../elsewhere/named.txt";
    for (const bool whileWritten : {false, true}) {
        for (const StandCase& c : kStands) {
            SCOPED_TRACE(std::string(c.name) + (whileWritten ? ", put there while the new file is written" : ""));
            TempFolder tmp;
            tmp.write(path, "old");
            tmp.write("elsewhere/named.txt", "named old");
            if (!whileWritten) {
                ASSERT_TRUE(putInPlace(c.stand, path, linked));
            }

            const int result = runInChild(
                [&] {
                    // what stood there before the save is refused before anything is made
                    int made = 0;
                    if (whileWritten)
                        putInPlaceWhileTheNewFileIsWritten(c.stand, path, linked);
                    else
                        os::setFileStepHook([&made](std::string_view step, const std::string&) {
                            made += step == "create";
                        });
                    os::FileKind found = os::FileKind::File;
                    if (writeFileAtomically(path, "new\n", false, true, &found))
                        return 0;
                    if (made > 0)
                        return 2;
                    return errno == EINVAL ? 10 + int(found) : 1;
                },
                kWaitBound);
            ASSERT_NE(result, -1) << "the save waited on what stands in the file's place";
            const os::FileKind kind = c.stand == Stand::Pipe     ? os::FileKind::Pipe
                                      : c.stand == Stand::Socket ? os::FileKind::Socket
                                                                 : os::FileKind::Device;
            EXPECT_EQ(result, c.said ? 10 + int(kind) : 0);
            EXPECT_TRUE(standsInPlace(c.stand, path, linked));
            EXPECT_EQ(tmp.read("elsewhere/named.txt"), c.stand == Stand::Link ? "new\n" : "named old");
            EXPECT_EQ(namesIn("place"), std::vector<std::string>{"file.txt"});
            EXPECT_EQ(namesIn("elsewhere"), std::vector<std::string>{"named.txt"});
        }
    }
}

// A link that names another file each time the new file has been written
// beside the one it named: the save gives up after a few places, with the
// files as they were and nothing of its own left.
TEST(AtomicWrite, APlaceThatKeepsChangingHandsIsGivenUp)
{
    TempFolder tmp;
    tmp.write("elsewhere/a.txt", "a");
    tmp.write("elsewhere/b.txt", "b");
    std::filesystem::create_directory("place");
    std::filesystem::create_symlink("../elsewhere/a.txt", "place/file.txt");
    const int result = runInChild(
        [] {
            os::setFileStepHook([](std::string_view step, const std::string& file) {
                if (step != "write" || !file.ends_with(".tmp"))
                    return;
                const bool namesA = std::filesystem::read_symlink("place/file.txt") == "../elsewhere/a.txt";
                std::filesystem::remove("place/file.txt");
                std::filesystem::create_symlink(namesA ? "../elsewhere/b.txt" : "../elsewhere/a.txt", "place/file.txt");
            });
            if (writeFileAtomically("place/file.txt", "new", false))
                return 0;
            return errno == EAGAIN ? 2 : 1;
        },
        kWaitBound);
    ASSERT_NE(result, -1) << "the save never ended";
    EXPECT_EQ(result, 2);
    EXPECT_TRUE(std::filesystem::is_symlink("place/file.txt"));
    EXPECT_EQ(tmp.read("elsewhere/a.txt"), "a");
    EXPECT_EQ(tmp.read("elsewhere/b.txt"), "b");
    EXPECT_EQ(namesIn("elsewhere"), (std::vector<std::string>{"a.txt", "b.txt"}));
}

namespace {

struct Outcome {
    bool ok = false;
    size_t failed = 0;
    int error = 0;
};

// writeFilesTogether in a forked child whose files cannot grow past `limit`
// (a full disk that root cannot write past either).
Outcome writeTogetherInChild(const std::vector<FileWrite>& files, rlim_t limit)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        if (limit != RLIM_INFINITY && !limitFileSize(limit))
            ::_exit(1);
        Outcome outcome;
        outcome.ok = writeFilesTogether(files, outcome.failed);
        outcome.error = outcome.ok ? 0 : errno;
        ::_exit(::write(channel[1], &outcome, sizeof outcome) == ssize_t(sizeof outcome) ? 0 : 1);
    }
    ::close(channel[1]);
    Outcome outcome;
    const bool read = child > 0 && ::read(channel[0], &outcome, sizeof outcome) == ssize_t(sizeof outcome);
    ::close(channel[0]);
    int status = 0;
    if (child > 0)
        ::waitpid(child, &status, 0);
    EXPECT_TRUE(read && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child did not report";
    return outcome;
}

// Every entry below `folder` with its bytes ("<folder>" for a folder).
std::map<std::string, std::string> contentsOf(const std::filesystem::path& folder)
{
    std::map<std::string, std::string> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = std::filesystem::relative(entry.path(), folder).string();
        if (entry.is_directory()) {
            out[name] = "<folder>";
        } else {
            std::ifstream in(entry.path(), std::ios::binary);
            out[name] = std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return out;
}

}  // namespace

// Two files that belong together (a video's zone names and zone shapes) are
// replaced together or not at all: a failure while the new files are written,
// or when the second cannot take its place after the first has, leaves both
// old files and nothing else.
TEST(FilesWrittenTogether, AFailureAtEitherStepLeavesBothOldFilesAndNothingElse)
{
    const std::string newFirst = "new first\n";
    const std::string newSecond(64 * 1024, 's');
    struct Case {
        const char* name;
        bool smallDisk;       // on a 32 KiB file system, where this machine lets a test mount one
        rlim_t limit;         // files of the writing process cannot grow past this
        bool firstIsNew;      // no first file before
        bool secondIsFolder;  // a folder holding a file stands in the second file's place
        int error;            // 0: both are written
    };
    const Case cases[] = {
        {"room for both", false, RLIM_INFINITY, false, false, 0},
        {"the second over the file-size limit", false, 4096, false, false, EFBIG},
        {"the second on a full disk", true, RLIM_INFINITY, false, false, ENOSPC},
        {"the second's name taken by a folder", false, RLIM_INFINITY, false, true, EISDIR},
        {"the same, with no first file before", false, RLIM_INFINITY, true, true, EISDIR},
    };
    std::string notRun;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder tmp;
        const std::filesystem::path pair = tmp.path() / "pair";
        std::filesystem::create_directory(pair);
        if (c.smallDisk && ::mount("tremaven-test", pair.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=32k") != 0) {
            notRun += std::string(notRun.empty() ? "" : "; ") + c.name + ": no small file system to fill here (" +
                      std::strerror(errno) + ")";
            continue;
        }
        struct Unmount {
            std::filesystem::path at;
            bool mounted;
            ~Unmount()
            {
                if (mounted)
                    ::umount2(at.c_str(), MNT_DETACH);
            }
        } unmount{pair, c.smallDisk};

        std::map<std::string, std::string> before;
        if (!c.firstIsNew)
            before["first"] = "old first\r\n";
        if (c.secondIsFolder) {
            before["second"] = "<folder>";
            before["second/inside"] = "a file in the folder";
        } else {
            before["second"] = "old second";
        }
        for (const auto& [name, bytes] : before)
            if (bytes != "<folder>")
                tmp.write("pair/" + name, bytes);
        ASSERT_EQ(contentsOf(pair), before);

        const Outcome outcome =
            writeTogetherInChild({{"pair/first", newFirst, true}, {"pair/second", newSecond, false}}, c.limit);
        if (c.error == 0) {
            EXPECT_TRUE(outcome.ok);
            EXPECT_EQ(contentsOf(pair),
                      (std::map<std::string, std::string>{{"first", "new first\r\n"}, {"second", newSecond}}));
        } else {
            EXPECT_FALSE(outcome.ok);
            EXPECT_EQ(outcome.failed, 1u);
            EXPECT_EQ(outcome.error, c.error) << std::strerror(outcome.error);
            EXPECT_EQ(contentsOf(pair), before);
        }
    }
    // the other cases ran; the one that could not is not passed over unseen
    if (!notRun.empty())
        GTEST_SKIP() << notRun;
}
