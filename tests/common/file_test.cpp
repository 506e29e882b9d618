#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "File.h"
#include "FilesTogether.h"
#include "support/FileSizeLimit.h"
#include "support/InChild.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

TEST(File, WriteStringStoresNulOnlyInBinaryMode)
{
    TempFolder tmp;
    auto file = File::create();
    ASSERT_TRUE(file->open("text", "wt"));
    EXPECT_TRUE(file->writeString("abc"));
    EXPECT_TRUE(file->writeString(""));
    EXPECT_TRUE(file->close());
    ASSERT_TRUE(file->open("binary", "wb"));
    EXPECT_TRUE(file->writeString("abc"));
    EXPECT_TRUE(file->writeString(""));
    EXPECT_TRUE(file->writeU32(0x01020304));
    EXPECT_TRUE(file->close());
    EXPECT_EQ(tmp.read("text"), "abc");
    EXPECT_EQ(tmp.read("binary"), std::string("abc\0\x04\x03\x02\x01", 8));
}

TEST(File, UseWithoutStreamLogsEachTime)
{
    TempFolder tmp;
    startFreshLog();
    auto file = File::create();
    char byte;
    char* buffer = nullptr;
    EXPECT_FALSE(file->read(&byte, 1));
    EXPECT_FALSE(file->readBuffer(buffer, 16));
    EXPECT_EQ(buffer, nullptr);
    EXPECT_FALSE(file->writeString("x"));
    EXPECT_EQ(file->getSize(), 0);
    EXPECT_FALSE(file->open("missing", "rb"));
    EXPECT_TRUE(file->close());
    EXPECT_EQ(countOf(finishLog(), "Error: FILE handle is invalid"), 4);
}

TEST(File, ReadsAndSizeKeepThePosition)
{
    TempFolder tmp;
    tmp.write("data", "0123456789");
    auto file = File::create();
    ASSERT_TRUE(file->open("data", "rb"));
    char head[3];
    ASSERT_TRUE(file->read(head, 3));
    EXPECT_EQ(file->getSize(), 10);
    char* rest = nullptr;
    ASSERT_TRUE(file->readBuffer(rest, 7));
    EXPECT_EQ(std::string(rest, 7), "3456789");
    delete[] rest;
    EXPECT_FALSE(file->read(head, 1));  // short read at the end
}

TEST(File, SizeAboveIntMaxIsRefused)
{
    TempFolder tmp;
    {
        std::ofstream sparse("big", std::ios::binary);
    }
    std::filesystem::resize_file("big", std::uintmax_t(INT_MAX) + 2);
    auto file = File::create();
    ASSERT_TRUE(file->open("big", "rb"));
    EXPECT_EQ(file->getSize(), -1);
}

TEST(File, PathHelpers)
{
    struct Case {
        std::string path, separatorAdded, name, nameAndExtension, folder;
    } cases[] = {
        {"C:\\Videos\\clip.ogv", "C:\\Videos\\clip.ogv\\", "clip", "clip.ogv", "C:\\Videos\\"},
        {"C:\\Videos\\", "C:\\Videos\\", "", "", "C:\\Videos\\"},
        {"C:\\Videos", "C:\\Videos\\", "Videos", "Videos", "C:\\"},
        {"Scenes/Bank", "Scenes/Bank/", "Bank", "Bank", "Scenes/"},
        {"Scenes/Ba\\nk", "Scenes/Ba\\nk\\", "nk", "nk", "Scenes/Ba\\"},
        {"clip.tar.ogv", "clip.tar.ogv/", "clip.tar", "clip.tar.ogv", ""},
        {"", "/", "", "", ""},
        {"/home/u/a.b/c", "/home/u/a.b/c/", "c", "c", "/home/u/a.b/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(File::addTrailingSeparator(c.path), c.separatorAdded);
        EXPECT_EQ(File::getFileName(c.path), c.name);
        EXPECT_EQ(File::getFileNameAndExtension(c.path), c.nameAndExtension);
        EXPECT_EQ(File::getFolder(c.path), c.folder);
    }
    const std::string current = File::getCurrentFolder();
    EXPECT_EQ(current, std::filesystem::current_path().string() + "/");
}

TEST(File, ListingsAreSortedAndKeepTheirContract)
{
    TempFolder tmp;
    tmp.write("Scenes/zeta/Scene.xml", "");
    tmp.write("Scenes/Alpha/Scene.xml", "");
    tmp.write("Scenes/beta.ini", "");
    tmp.write("Scenes/Gamma.INI", "");
    std::vector<std::string> folders{"kept"};
    ASSERT_TRUE(File::listFolders("Scenes", folders));
    ASSERT_TRUE(File::listFolders("Scenes/", folders));
    EXPECT_EQ(folders, (std::vector<std::string>{"kept", "Alpha", "zeta", "Alpha", "zeta"}));

    std::vector<std::string> files{"stale"};
    ASSERT_TRUE(File::listFiles("Scenes/*.ini", files));
    EXPECT_EQ(files, (std::vector<std::string>{"beta.ini", "Gamma.INI"}));
    EXPECT_FALSE(File::listFiles("Scenes/*.xml", files));
    EXPECT_TRUE(files.empty());

    std::filesystem::create_directory("Empty");
    std::vector<std::string> none;
    EXPECT_TRUE(File::listFolders("Empty", none));
    EXPECT_FALSE(File::listFolders("Missing", none));
    EXPECT_TRUE(none.empty());
}

TEST(File, AtomicWriteReplacesWholeOrNothing)
{
    TempFolder tmp;
    tmp.write("Scenes/a/Scene.xml", "old");
    ASSERT_TRUE(writeFileAtomically("Scenes/a/Scene.xml", "<Scene>\n</Scene>\n", true));
    EXPECT_EQ(tmp.read("Scenes/a/Scene.xml"), "<Scene>\r\n</Scene>\r\n");
    ASSERT_TRUE(writeFileAtomically("Scenes/a/zone.bin", std::string("\n\0", 2), false));
    EXPECT_EQ(tmp.read("Scenes/a/zone.bin"), std::string("\n\0", 2));

    // A rename that cannot happen (the target is a folder) leaves the old
    // entry and no temporary file behind.
    std::filesystem::create_directories("Scenes/a/Folder.xml/inside");
    EXPECT_FALSE(writeFileAtomically("Scenes/a/Folder.xml", "new", true));
    EXPECT_TRUE(std::filesystem::is_directory("Scenes/a/Folder.xml/inside"));
    EXPECT_FALSE(writeFileAtomically("Missing/Scene.xml", "new", true));
    int entries = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator("Scenes/a"))
        ++entries;
    EXPECT_EQ(entries, 3);
}

TEST(File, LocalizedSkinFileFallsBackToEnglish)
{
    TempFolder tmp;
    struct Restore {
        ~Restore() { languageName = "English"; }
    } restore;
    EXPECT_EQ(getSkinFolder(), L"UI/");

    languageName = "German";
    EXPECT_EQ(getLocalizedSkinFile("BranchList.xml"), L"English/BranchList.xml");  // neither exists
    std::filesystem::create_directories("UI/German");
    EXPECT_EQ(getLocalizedSkinFile("BranchList.xml"), L"English/BranchList.xml");  // folder only
    tmp.write("UI/German/BranchList.xml", "<Window/>");
    EXPECT_EQ(getLocalizedSkinFile("BranchList.xml"), L"German/BranchList.xml");
    std::filesystem::create_directories("UI/German/Folder.xml");
    EXPECT_EQ(getLocalizedSkinFile("Folder.xml"), L"English/Folder.xml");  // a folder is no skin

    // The language names a folder: it may not climb out of "UI/".
    tmp.write("secret/BranchList.xml", "<Window/>");
    languageName = "../secret";
    EXPECT_EQ(getLocalizedSkinFile("BranchList.xml"), L"English/BranchList.xml");
}

// ---- keeping a user's file beside itself ---------------------------------

namespace {

struct stat statOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

// A file of 4 MiB that is mostly holes: 100 KiB of bytes, a hole of 1 MiB,
// 70 KiB more, a hole to the end. No 64 KiB of it repeat, so that a byte
// written at a wrong place shows.
void writeSparseFile(const std::string& path, mode_t mode = 0640)
{
    const auto part = [](size_t size, unsigned seed) {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i)
            bytes[i] = char((i * 131 + (i >> 8) * 7 + seed) % 251 + 1);
        return bytes;
    };
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    ASSERT_GE(fd, 0);
    const std::string first = part(100 << 10, 1), second = part(70 << 10, 2);
    ASSERT_EQ(::pwrite(fd, first.data(), first.size(), 0), ssize_t(first.size()));
    ASSERT_EQ(::pwrite(fd, second.data(), second.size(), (100 << 10) + (1 << 20)), ssize_t(second.size()));
    ASSERT_EQ(::ftruncate(fd, 4 << 20), 0);
    ::close(fd);
}

// Where two files' bytes first differ (their sizes count), or npos: a
// mismatch of megabytes reads as one number.
size_t firstDifference(const std::string& a, const std::string& b)
{
    const auto [left, right] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return left == a.end() && right == b.end() ? std::string::npos : size_t(left - a.begin());
}

}  // namespace

// The kept name is a second name of the user's file: no byte is copied, and
// once the new file is renamed over the path, the kept name holds the old
// bytes. A name taken, by a file or anything else, is never replaced.
TEST(KeepBeside, GivesTheFileASecondNameUnderTheFirstFreeOne)
{
    struct Case {
        std::vector<std::string> taken;
        std::string kept;
    } cases[] = {
        {{}, "user.ini.unread"},
        {{"user.ini.unread"}, "user.ini.unread-2"},
        {{"user.ini.unread", "user.ini.unread-2"}, "user.ini.unread-3"},
        {{"user.ini.unread-2"}, "user.ini.unread"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kept);
        TempFolder tmp;
        tmp.write("user.ini", "mine = 1\n");
        for (const auto& name : c.taken)
            tmp.write(name, "taken by " + name);
        const auto user = statOf("user.ini");

        EXPECT_EQ(keepBeside("user.ini", "unread"), c.kept);
        const auto kept = statOf(c.kept);
        EXPECT_EQ(kept.st_ino, user.st_ino) << "a copy where a link could be made";
        for (const auto& name : c.taken)
            EXPECT_EQ(tmp.read(name), "taken by " + name);

        ASSERT_TRUE(writeFileAtomically("user.ini", "new = 2\n", true));
        EXPECT_EQ(tmp.read(c.kept), "mine = 1\n");
        EXPECT_EQ(tmp.read("user.ini"), "new = 2\r\n");
    }
}

// Where no link can be made, the bytes are copied: the same bytes at the
// same places, and the holes stay holes, so a file that is mostly hole
// costs the disk no more than it did.
TEST(KeepBeside, CopyKeepsEveryByteAndEveryHole)
{
    TempFolder tmp;
    writeSparseFile("sparse.ini");
    const auto original = statOf("sparse.ini");
    ASSERT_LT(original.st_blocks * 512, 1 << 20) << "the file system keeps no holes";

    EXPECT_EQ(copyIntoNewFile("sparse.ini", "copy.ini"), 0);
    EXPECT_EQ(firstDifference(tmp.read("copy.ini"), tmp.read("sparse.ini")), std::string::npos);
    const auto copy = statOf("copy.ini");
    EXPECT_EQ(copy.st_size, original.st_size);
    EXPECT_LT(copy.st_blocks * 512, 1 << 20) << "the holes were filled";
    EXPECT_EQ(copy.st_mode & 0777, 0640u);
    EXPECT_NE(copy.st_ino, original.st_ino);

    // an existing name is left alone, and so is a folder in the file's place
    tmp.write("taken.ini", "taken");
    EXPECT_EQ(copyIntoNewFile("sparse.ini", "taken.ini"), EEXIST);
    EXPECT_EQ(tmp.read("taken.ini"), "taken");
    std::filesystem::create_directory("folder.ini");
    os::FileKind found = os::FileKind::File;
    EXPECT_EQ(copyIntoNewFile("folder.ini", "folder-copy.ini", &found), EISDIR);
    EXPECT_EQ(found, os::FileKind::Folder);
    EXPECT_FALSE(std::filesystem::exists("folder-copy.ini"));
}

namespace {

// The system's guard against links to others' files, without which a keep
// never has to copy.
void expectLinksToOthersFilesRefused()
{
    std::ifstream guard("/proc/sys/fs/protected_hardlinks");
    int protectedLinks = 0;
    guard >> protectedLinks;
    ASSERT_EQ(protectedLinks, 1) << "links to others' files are allowed here: the copy cannot be reached";
}

}  // namespace

// A file the user does not own may not be linked to (the system's guard
// against links to others' files): it is copied instead. The user here is
// another than root, in a child.
TEST(KeepBeside, CopiesAFileTheUserMayNotLink)
{
    if (!canBecomeOtherUser())
        GTEST_SKIP() << "needs a file of another user, and only root can run a child as one";
    ASSERT_NO_FATAL_FAILURE(expectLinksToOthersFilesRefused());
    TempFolder tmp;
    ASSERT_EQ(::chmod(tmp.path().c_str(), 0777), 0);
    writeSparseFile("user.ini", 0644);  // the other user may read it, not write it
    const auto user = statOf("user.ini");

    const int result = runInChild([] {
        if (!becomeOtherUser())
            return 100;
        return keepBeside("user.ini", "unread") == "user.ini.unread" ? 0 : 1;
    });
    ASSERT_EQ(result, 0);
    const auto kept = statOf("user.ini.unread");
    EXPECT_NE(kept.st_ino, user.st_ino);
    EXPECT_EQ(kept.st_uid, kOtherUser);
    EXPECT_EQ(firstDifference(tmp.read("user.ini.unread"), tmp.read("user.ini")), std::string::npos);
    EXPECT_LT(kept.st_blocks * 512, 1 << 20) << "the holes were filled";
}

// A pipe in the file's place is not waited on, nor linked, nor copied. In a
// child, so that a copy that waits fails the test instead of stopping it.
TEST(KeepBeside, RefusesAPipeAtOnce)
{
    TempFolder tmp;
    ASSERT_EQ(::mkfifo("pipe.ini", 0666), 0);
    const int result = runInChild([] {
        os::FileKind kept = os::FileKind::File, copied = os::FileKind::File;
        const bool refused = keepBeside("pipe.ini", "unread", &kept).empty() && errno == EINVAL &&
                             copyIntoNewFile("pipe.ini", "copy.ini", &copied) == EINVAL;
        return refused && kept == os::FileKind::Pipe && copied == os::FileKind::Pipe ? 0 : 1;
    });
    EXPECT_EQ(result, 0) << (result < 0 ? "it waited on the pipe" : "the pipe was not refused");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"pipe.ini"});
    EXPECT_EQ(describeFileError(EINVAL, os::FileKind::Pipe), "a named pipe stands in its place");
}

// The kept name is linked to the file by its name after the file was
// opened: should another file take that name in between, the link would
// name the newcomer. It is looked at, and the file that was opened is copied
// instead; the newcomer is left as it is.
TEST(KeepBeside, AFileSwappedInBeforeTheLinkIsNotKeptInsteadOfTheUsers)
{
    TempFolder tmp;
    tmp.write("user.ini", "mine = 1\n");
    tmp.write("newcomer.ini", "someone else's = 2\n");
    os::setFileStepHook([](std::string_view step, const std::string&) {
        if (step == "link")
            ::rename("newcomer.ini", "user.ini");
    });
    const std::string kept = keepBeside("user.ini", "unread");
    os::setFileStepHook(nullptr);

    EXPECT_EQ(kept, "user.ini.unread");
    EXPECT_EQ(tmp.read("user.ini.unread"), "mine = 1\n");
    EXPECT_EQ(tmp.read("user.ini"), "someone else's = 2\n");
    EXPECT_NE(statOf("user.ini.unread").st_ino, statOf("user.ini").st_ino);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"user.ini", "user.ini.unread"}));
}

// A copy that runs out of room (a full disk: the copying child's files
// cannot grow past 16 KiB) is removed, so no part of a file ever passes for
// a kept copy.
TEST(KeepBeside, ACopyThatRunsOutOfRoomIsRemoved)
{
    TempFolder tmp;
    std::string bytes(256 << 10, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char('a' + i % 23);
    tmp.write("big.ini", bytes);
    const int result = runInChild([] {
        if (!limitFileSize(16 << 10))
            return 100;
        return copyIntoNewFile("big.ini", "copy.ini");
    });
    EXPECT_EQ(result, EFBIG) << std::strerror(result);
    EXPECT_FALSE(std::filesystem::exists("copy.ini"));
    EXPECT_EQ(tmp.read("big.ini"), bytes);
}

namespace {

// Keeps "user.ini" in a child: as another user, who may not link to the
// root's file, with `otherUser`; with a file swapped into its place at the
// first link (so that the link names that newcomer and is dropped) with
// `swap`. Each step's name goes down `report` (-1 none), and the child is
// killed at step `killAt` (from 1; 0 never). Its result as runInChild.
int keepInChild(bool otherUser, bool swap, int killAt, int report)
{
    return runInChild([=] {
        if (otherUser && !becomeOtherUser())
            return 100;
        int taken = 0;
        bool swapped = false;
        os::setFileStepHook([&](std::string_view step, const std::string&) {
            if (swap && step == "link" && !std::exchange(swapped, true))
                ::rename("newcomer.ini", "user.ini");
            const std::string line = std::string(step) + "\n";
            if (report >= 0 && ::write(report, line.data(), line.size()) != ssize_t(line.size()))
                ::_exit(101);
            if (++taken == killAt)
                ::raise(SIGKILL);
        });
        return keepBeside("user.ini", "unread") == "user.ini.unread" ? 0 : 1;
    });
}

// A kill at any step of keeping a file whose bytes must be copied leaves
// the kept name holding the user's whole file or not there at all, and the
// next save of the file (clearKilledSaves) leaves nothing else of it: never
// a cut copy, nor another file, under a name Log.html gives as the user's.
void killEveryStepOfACopiedKeep(bool otherUser, bool swap)
{
    TempFolder tmp;
    ASSERT_EQ(::chmod(tmp.path().c_str(), 0777), 0);
    std::string mine = "mine = 1\n";
    for (int i = 0; mine.size() < (100 << 10); ++i)
        mine += "line" + std::to_string(i) + " = " + std::to_string(i * 7919) + "\n";
    const auto setUp = [&] {
        for (const auto& entry : std::filesystem::directory_iterator("."))
            std::filesystem::remove(entry.path());
        tmp.write("user.ini", mine);
        ASSERT_EQ(::chmod("user.ini", 0644), 0);
        if (swap)
            tmp.write("newcomer.ini", "someone else's = 2\n");
    };

    // the steps of a whole keep, the copy's among them
    setUp();
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    ASSERT_EQ(keepInChild(otherUser, swap, 0, report[1]), 0);
    ::close(report[1]);
    std::vector<std::string> steps;
    std::string line;
    for (char c; ::read(report[0], &c, 1) == 1;) {
        if (c != '\n')
            line += c;
        else
            steps.push_back(std::exchange(line, {}));
    }
    ::close(report[0]);
    ASSERT_NE(std::find(steps.begin(), steps.end(), "write"), steps.end()) << "the bytes were not copied";
    EXPECT_EQ(tmp.read("user.ini.unread"), mine);
    EXPECT_NE(statOf("user.ini.unread").st_ino, statOf("user.ini").st_ino);

    for (size_t at = 0; at < steps.size(); ++at) {
        SCOPED_TRACE("killed before its " + steps[at] + " (step " + std::to_string(at + 1) + ")");
        setUp();
        ASSERT_EQ(keepInChild(otherUser, swap, int(at) + 1, -1), -2) << "the keep was not killed";
        clearKilledSaves({"user.ini"});
        for (const auto& entry : std::filesystem::directory_iterator(".")) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "user.ini" || name == "newcomer.ini" || name == "user.ini.unread") << name;
        }
        if (std::filesystem::exists("user.ini.unread")) {
            EXPECT_EQ(tmp.read("user.ini.unread"), mine) << "a kept name holds what is not the user's whole file";
        }
    }
}

}  // namespace

TEST(KeepBeside, AKillAtAnyStepOfACopyLeavesTheKeptNameWholeOrAbsent)
{
    killEveryStepOfACopiedKeep(false, true);
}

TEST(KeepBeside, AKillAtAnyStepOfACopyOfAFileTheUserMayNotLinkLeavesTheKeptNameWholeOrAbsent)
{
    if (!canBecomeOtherUser())
        GTEST_SKIP() << "needs a file of another user, and only root can run a child as one";
    ASSERT_NO_FATAL_FAILURE(expectLinksToOthersFilesRefused());
    killEveryStepOfACopiedKeep(true, false);
}
