/*
 * Tests the os layer's helpers for files, paths, listings, processes and the clock. Relative paths
 * in these tests land in the TempFolder, as the checks through tmp.read and tmp.path show. Writing
 * in text mode turns LF into CRLF, and lookups fall back from backslashes and letter case to what
 * is on disk. The race test swaps a file out through a step hook inside a child process, so a
 * blocking open fails instead of hanging. The rest cover Windows-style wildcards, case-blind
 * sorted listings, detached spawning with an argument vector and a working folder, and twelve-hour
 * clock text.
 */
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "os/os.h"
#include "support/InChild.h"
#include "support/TempFolder.h"
#include "support/Wait.h"

namespace {

// Folders get a trailing slash, so one vector comparison checks both name and kind.
std::vector<std::string> names(const std::vector<os::DirEntry>& entries)
{
    std::vector<std::string> out;
    for (const auto& e : entries)
        out.push_back(e.name + (e.isFolder ? "/" : ""));
    return out;
}

// ASSERTs here return only from this helper. fclose is checked because buffered writes may fail
// only when flushed.
void writeWith(const char* path, const char* mode, const char* text)
{
    std::FILE* f = os::openFile(path, mode);
    ASSERT_NE(f, nullptr) << mode;
    std::fputs(text, f);
    ASSERT_EQ(std::fclose(f), 0);
}

// Waits (bounded) for a file another process writes.
std::string awaitFile(const TempFolder& tmp, const std::string& name)
{
    std::string text;
    // waitUntil polls this lambda. On timeout the result is empty, so the caller's comparison
    // fails instead of hanging.
    const bool whole = waitUntil([&] {
        text = tmp.read(name);
        return !text.empty() && text.back() == '\n';
    });
    return whole ? text : std::string();
}

}  // namespace

TEST(OsFiles, TextModeWritesCrLfAndBinaryModeDoesNot)
{
    TempFolder tmp;
    // Three newlines become three CRLFs; the empty line shows that a lone newline is translated
    // too.
    writeWith("text.txt", "wt", "one\ntwo\n\n");
    writeWith("binary.txt", "wb", "one\ntwo\n");
    EXPECT_EQ(tmp.read("text.txt"), "one\r\ntwo\r\n\r\n");
    EXPECT_EQ(tmp.read("binary.txt"), "one\ntwo\n");

    // Appending in text mode translates too, and reading never does.
    writeWith("text.txt", "at", "three\n");
    EXPECT_EQ(tmp.read("text.txt"), "one\r\ntwo\r\n\r\nthree\r\n");
    std::FILE* f = os::openFile("text.txt", "rt");
    ASSERT_NE(f, nullptr);
    char buffer[64] = {};
    // The 19 stored bytes fit the 64-byte buffer, so one fread returns them all, carriage returns
    // included.
    EXPECT_EQ(std::string(buffer, std::fread(buffer, 1, sizeof buffer, f)), "one\r\ntwo\r\n\r\nthree\r\n");
    std::fclose(f);
}

TEST(OsFiles, TextModeReportsAFailedWriteAtClose)
{
    // Every write to /dev/full fails with ENOSPC; the buffered line only reaches it at fclose.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    std::FILE* f = os::openFile("/dev/full", "wt");
    ASSERT_NE(f, nullptr);
    std::fputs("line\n", f);
    EXPECT_NE(std::fclose(f), 0);
}

TEST(OsFiles, BackslashesAndLetterCaseFallBack)
{
    TempFolder tmp;
    tmp.write("Scenes/Bank Robbery/Scene.xml", "<Scene/>");
    tmp.write("Scenes/Bank Robbery/Hall-ZoneInfo.bin", "zones");
    EXPECT_TRUE(os::isFile("Scenes\\Bank Robbery\\Scene.xml"));
    EXPECT_TRUE(os::isFile("scenes/bank robbery/SCENE.XML"));
    EXPECT_TRUE(os::isFolder("SCENES"));
    // A folder found through the case fallback is still not a file.
    EXPECT_FALSE(os::isFile("scenes/bank robbery"));
    const struct {
        const char* asked;
        const char* found;
    } lookups[] = {
        {"scenes\\BANK ROBBERY\\scene.xml", "Scenes/Bank Robbery/Scene.xml"},
        // Both ends of the alphabet fold.
        {"SCENES/bank robbery/hall-zoneinfo.BIN", "Scenes/Bank Robbery/Hall-ZoneInfo.bin"},
        {"scenes/Bank Robbery/HALL-zONEiNFO.bin", "Scenes/Bank Robbery/Hall-ZoneInfo.bin"},
        // What matches nothing stays as given, so new files are made as named.
        {"scenes/New/Scene.xml", "Scenes/New/Scene.xml"},
    };
    // Each matching component takes its on-disk spelling. In the last case "scenes" becomes
    // "Scenes", while "New" and what follows it match nothing and stay as given.
    for (const auto& lookup : lookups)
        EXPECT_EQ(os::resolvePath(lookup.asked), lookup.found) << lookup.asked;

    // Writing through a differently cased name replaces the existing file.
    writeWith("SCENES/bank robbery/scene.xml", "wb", "new");
    EXPECT_EQ(tmp.read("Scenes/Bank Robbery/Scene.xml"), "new");
    // The write reached the existing file; no SCENES folder was made beside it.
    EXPECT_FALSE(std::filesystem::exists(tmp.path() / "SCENES"));
}

TEST(OsFiles, ExactNameWinsOverCaseFallBack)
{
    TempFolder tmp;
    tmp.write("a.txt", "lower");
    tmp.write("A.txt", "upper");
    // With both spellings present, an exact match is taken before any case-folded one.
    EXPECT_EQ(os::resolvePath("A.txt"), "A.txt");
    EXPECT_EQ(os::resolvePath("a.txt"), "a.txt");
}

TEST(OsFiles, DirectoriesAreNotFiles)
{
    TempFolder tmp;
    std::filesystem::create_directory("folder");
    // A folder is refused for reading and for removal, and it survives.
    EXPECT_EQ(os::openFile("folder", "rb"), nullptr);
    EXPECT_FALSE(os::removeFile("folder"));
    EXPECT_TRUE(std::filesystem::exists("folder"));
}

TEST(OsFiles, SameFileComparesFilesNotSpellings)
{
    TempFolder tmp;
    tmp.write("dir/clip.ogv", "x");
    tmp.write("other.ogv", "x");
    std::filesystem::create_symlink(tmp.path() / "dir/clip.ogv", "link.ogv");
    // sameFile compares what the paths reach: dot segments, backslashes with other letter case,
    // and a symlink all resolve to one file. A missing path matches nothing.
    EXPECT_TRUE(os::sameFile("dir/clip.ogv", "dir/../dir/./clip.ogv"));
    EXPECT_TRUE(os::sameFile("dir\\CLIP.ogv", "link.ogv"));
    EXPECT_FALSE(os::sameFile("dir/clip.ogv", "other.ogv"));
    EXPECT_FALSE(os::sameFile("dir/clip.ogv", "missing.ogv"));
}

// What takes a file's place between the look and the open is refused by
// the second look, and the open never waits on it: a pipe that no one
// writes to, swapped in, would hold a reading open for good. In a child,
// so that waiting fails the test instead of stopping it.
TEST(OsFiles, WhatTakesAFilesPlaceAfterTheLookIsRefusedWithoutWaiting)
{
    // swapIn replaces settings.ini at the hook's "open" step; kind and error are what openRegular
    // must report for that replacement.
    struct Case {
        const char* what;
        std::function<bool()> swapIn;
        os::FileKind kind;
        int error;
    } cases[] = {
        {"a named pipe", [] { return ::unlink("settings.ini") == 0 && ::mkfifo("settings.ini", 0666) == 0; },
         os::FileKind::Pipe, EINVAL},
        {"a folder", [] { return ::unlink("settings.ini") == 0 && ::mkdir("settings.ini", 0777) == 0; },
         os::FileKind::Folder, EISDIR},
        {"a device", [] { return ::unlink("settings.ini") == 0 && ::symlink("/dev/null", "settings.ini") == 0; },
         os::FileKind::Device, EINVAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder tmp;
        tmp.write("settings.ini", "a = 1\n");
        const int result = runInChild([&c] {
            bool swapped = false;
            // The hook fires at named steps, and at "open" it puts the replacement in place
            // between the look and the open. Without the swap, code 10 marks the case as not
            // exercised.
            os::setFileStepHook([&](std::string_view step, const std::string&) {
                if (step == "open")
                    swapped = c.swapIn();
            });
            os::FileKind found = os::FileKind::File;
            const int fd = os::openRegular("settings.ini", found);
            // errno is saved at once, before any later call can overwrite it.
            const int error = errno;
            if (!swapped)
                return 10;
            if (fd >= 0)
                return 11;
            // Success needs both the reported kind and errno: EINVAL for the pipe, EISDIR for the
            // folder, EINVAL for /dev/null reached through a symlink.
            return found == c.kind && error == c.error ? 0 : 12;
        });
        // The messages read -1 from runInChild as the child having waited on what was swapped in.
        EXPECT_EQ(result, 0) << (result == -1   ? "the open waited on what was swapped in"
                                 : result == 10 ? "nothing was swapped in"
                                 : result == 11 ? "what was swapped in was opened"
                                                : "refused for another reason");
    }
}

TEST(OsWildcards, WindowsRules)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.*", "Scenes", true},      {"*.*", "a.b.c", true},      {"*", "noext", true},
        {"*.ini", "English.INI", true}, {"*.ini", "English.ini.bak", false}, {"*.ini", "ini", false},
        {"?.txt", "a.txt", true},     {"?.txt", "ab.txt", false},  {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},   {"*Zone*", "clip-zoneinfo.xml", true}, {"", "", true},
        // A "*" in the pattern is a wildcard also where the name holds a "*".
        {"*.ini", "*x.ini", true},    {"a*c", "a*bc", true},
    };
    // "*.*" matches dotless names, as on Windows. Case is ignored, "*.ini" must reach the end of
    // the name, "?" takes exactly one character, and an empty pattern matches only an empty name.
    for (const auto& c : cases)
        EXPECT_EQ(os::wildcardMatch(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
}

TEST(OsListings, StarDotStarListsDotlessNamesSortedWithoutCase)
{
    TempFolder tmp;
    for (const char* f : {"b.ini", "C.ini", "a.INI", "notes.txt"})
        tmp.write(std::string("lang/") + f, "");
    for (const char* d : {"Zulu", "alpha", "Bravo"})
        std::filesystem::create_directories(tmp.path() / "lang" / d);

    std::vector<os::DirEntry> all;
    ASSERT_TRUE(os::listMatching("LANG/*.*", all));
    // The folder is found despite its case, "*.*" takes dotless names, and the order ignores case
    // across files and folders alike.
    EXPECT_EQ(names(all), (std::vector<std::string>{"a.INI", "alpha/", "b.ini", "Bravo/", "C.ini", "notes.txt", "Zulu/"}));

    std::vector<os::DirEntry> ini;
    ASSERT_TRUE(os::listMatching("lang\\*.ini", ini));
    EXPECT_EQ(names(ini), (std::vector<std::string>{"a.INI", "b.ini", "C.ini"}));

    std::vector<os::DirEntry> none;
    // No match and a missing folder both give false, and the output stays empty.
    EXPECT_FALSE(os::listMatching("lang/*.xml", none));
    EXPECT_FALSE(os::listMatching("missing/*.*", none));
    EXPECT_TRUE(none.empty());
}

TEST(OsProcesses, StartsWithArgumentVectorInWorkingFolder)
{
    TempFolder tmp;
    const std::string out = (tmp.path() / "record.txt").string();
    // The script writes the working folder and each argument in brackets to a .part file, then
    // renames it, so the record appears whole.
    tmp.write("bin/record.sh", "#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"[$a]\"; done; } > \"" + out + ".part\"\nmv \"" + out + ".part\" \"" + out + "\"\n");
    ::chmod((tmp.path() / "bin/record.sh").c_str(), 0755);
    std::filesystem::create_directory("work");

    // Words with shell syntax arrive as they are: nothing is interpreted.
    ASSERT_TRUE(os::spawnDetached("bin/record.sh", {"-check", "a b", "$(touch pwned)", ";"}, "work"));
    const std::string record = awaitFile(tmp, "record.txt");
    EXPECT_EQ(record, (tmp.path() / "work").string() + "\n[-check]\n[a b]\n[$(touch pwned)]\n[;]\n");
    // No "pwned" file shows that no shell read the words.
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    EXPECT_FALSE(std::filesystem::exists("work/pwned"));
}

TEST(OsProcesses, FailureToStartIsReported)
{
    TempFolder tmp;
    tmp.write("not-executable.sh", "#!/bin/sh\n");
    tmp.write("ok.sh", "#!/bin/sh\nexit 0\n");
    ::chmod((tmp.path() / "ok.sh").c_str(), 0755);
    // Each of these failures comes back to the caller as false: no program, a missing one, one
    // without the execute bit, and a missing working folder.
    EXPECT_FALSE(os::spawnDetached("", {}, ""));
    EXPECT_FALSE(os::spawnDetached("missing.sh", {}, ""));
    EXPECT_FALSE(os::spawnDetached("not-executable.sh", {}, ""));
    EXPECT_FALSE(os::spawnDetached("ok.sh", {}, "no-such-folder"));
    EXPECT_TRUE(os::spawnDetached("ok.sh", {}, ""));
}

TEST(OsTime, TwelveHourClockText)
{
    const std::string text = os::localTimeText();
    // "hh:mm:ss AM" is 11 characters, with a two-digit hour from 1 to 12.
    ASSERT_EQ(text.size(), 11u) << text;
    const int hours = std::stoi(text.substr(0, 2));
    EXPECT_GE(hours, 1);
    EXPECT_LE(hours, 12);
    EXPECT_EQ(text[2], ':');
    EXPECT_EQ(text[5], ':');
    EXPECT_TRUE(text.substr(8) == " AM" || text.substr(8) == " PM") << text;
}
