// The two settings files the trainer writes at its end, when the user's
// file could not be read at start-up: the run goes on with the defaults, the
// file is named in Log.html with its bad line, and before the save replaces
// it the user's bytes are kept beside it under a free name the log gives
// (a second name of the same file); when they cannot be kept, the user's
// file is not written over. A link the user made stays a link, and
// anything but a file in the file's place is left as it is. A save that
// fails says why.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "SettingsFiles.h"
#include "services/GameSettings.h"
#include "services/Options.h"
#include "support/FileSizeLimit.h"
#include "support/InChild.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// One of the written files: the user's settings in it, a run from it that
// checks the defaults stand when the file is broken, changes what the scene
// list or the notice changes and saves, and what that save writes, and the
// message of a failed save.
struct WrittenFile {
    const char* path;
    std::string settings;
    std::function<bool()> runAndSave;
    std::string written;
    const char* failedSave;
};

const WrittenFile writtenFiles[] = {
    {"ProgramSettings.ini", "spacetostart = false\nzeta = 1\npauseonlastframe = false\n",
     [] {
         const auto settings = GameSettings::create("ProgramSettings.ini");
         EXPECT_TRUE(settings->getValues().empty()) << "the file's settings were used";
         EXPECT_TRUE(settings->getBool("spacetostart", true));
         settings->setBool("pauseonlastframe", true);  // the scene list's check box
         return settings->save();
     },
     "pauseonlastframe = true\r\n", "Unable to write game settings to file"},
    {"Options/SystemOptions.ini", "[Options]\nShowShots = false\nShowMouse = true\nShowNotification = false\n",
     [] {
         const auto options = Options::create();
         EXPECT_TRUE(options->ShowShots && !options->ShowMouse && options->ShowNotification)
             << "the file's options were used";
         options->ShowNotification = false;  // the notice's check box
         return options->save();
     },
     "[Options]\r\nShowShots = true\r\nShowMouse = false\r\nShowNotification = false\r\n",
     "Unable to write options file."},
};

// How a user's slip breaks the file: a line appended after its settings.
struct Slip {
    const char* what;
    std::string line;
    const char* cause;  // after "line N "
};

const Slip slips[] = {
    {"a line too long", "note = " + std::string(300, 'n') + "\n", "is longer than 199 characters"},
    // the reader's parser would take it for an empty line and the save drop it
    {"a line that holds a NUL byte", "\0 my note: keep this = important\n"s, "holds a NUL byte"},
};

std::string userFile(const WrittenFile& file, const Slip& slip) { return file.settings + slip.line; }

std::string badLineMessage(const WrittenFile& file, const Slip& slip)
{
    const auto lines = std::count(file.settings.begin(), file.settings.end(), '\n');
    return std::string("Unable to read ") + file.path + ": line " + std::to_string(lines + 1) + " " + slip.cause;
}

std::string keptMessage(const WrittenFile& file, const std::string& kept)
{
    return std::string(file.path) + " could not be read, so it is kept as " + kept + " before it is written anew";
}

TEST(UnreadSettings, TheUsersFileIsKeptBesideItBeforeTheEndWritesIt)
{
    for (const auto& file : writtenFiles) {
        for (const auto& slip : slips) {
            SCOPED_TRACE(std::string(file.path) + ", " + slip.what);
            TempFolder folder;
            startFreshLog();
            folder.write(file.path, userFile(file, slip));
            struct stat user {};
            ASSERT_EQ(::stat(file.path, &user), 0);

            ASSERT_TRUE(file.runAndSave());
            EXPECT_EQ(folder.read(file.path), file.written);
            const std::string kept = std::string(file.path) + ".unread";
            EXPECT_EQ(folder.read(kept), userFile(file, slip)) << "the user's bytes are gone";
            struct stat copy {};
            ASSERT_EQ(::stat(kept.c_str(), &copy), 0);
            EXPECT_EQ(copy.st_ino, user.st_ino) << "copied where the file could keep a second name";

            const std::string log = finishLog();
            EXPECT_EQ(countOf(log, badLineMessage(file, slip)), 1) << log;
            EXPECT_EQ(countOf(log, keptMessage(file, kept)), 1) << log;
        }
    }
}

TEST(UnreadSettings, AnEarlierKeptCopyIsNeverReplaced)
{
    for (const auto& file : writtenFiles) {
        SCOPED_TRACE(file.path);
        TempFolder folder;
        startFreshLog();
        const std::string kept = std::string(file.path) + ".unread";
        folder.write(file.path, userFile(file, slips[0]));
        folder.write(kept, "first kept\n");
        folder.write(kept + "-2", "second kept\n");

        ASSERT_TRUE(file.runAndSave());
        EXPECT_EQ(folder.read(kept), "first kept\n");
        EXPECT_EQ(folder.read(kept + "-2"), "second kept\n");
        EXPECT_EQ(folder.read(kept + "-3"), userFile(file, slips[0]));
        EXPECT_EQ(countOf(finishLog(), keptMessage(file, kept + "-3")), 1);
    }
}

// A second save of the same run writes over the trainer's own file: no
// further copy.
TEST(UnreadSettings, OnlyTheUsersFileIsKept)
{
    TempFolder folder;
    folder.write("ProgramSettings.ini", userFile(writtenFiles[0], slips[0]));
    const auto settings = GameSettings::create("ProgramSettings.ini");
    ASSERT_TRUE(settings->save());
    settings->setBool("spacetostart", false);
    ASSERT_TRUE(settings->save());
    EXPECT_EQ(folder.read("ProgramSettings.ini"), "spacetostart = false\r\n");
    EXPECT_EQ(namesBeside("ProgramSettings.ini"),
              (std::vector<std::string>{"ProgramSettings.ini", "ProgramSettings.ini.unread"}));
    takeLogText();
}

// Files that read, files that are missing and a broken file removed while
// the trainer ran: nothing of the user's is lost by the write, so nothing
// is kept.
TEST(UnreadSettings, NoCopyWhenNothingOfTheUsersWouldBeLost)
{
    struct Case {
        const char* what;
        std::string before;  // "" for no file
        bool removedMeanwhile;
    } cases[] = {
        {"a file that reads", "spacetostart = false\n[Options]\nShowShots = true\n", false},
        {"no file", "", false},
        {"a broken file removed since start-up", "spacetostart = false\n" + slips[0].line, true},
    };
    for (const auto& file : writtenFiles) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(file.path) + ": " + c.what);
            TempFolder folder;
            fs::create_directories("Options");
            if (!c.before.empty())
                folder.write(file.path, c.before);
            ASSERT_TRUE(startAndSave(file.path, [&] {
                if (c.removedMeanwhile)
                    fs::remove(file.path);
            }));
            EXPECT_TRUE(fs::is_regular_file(file.path));
            for (const auto& name : namesBeside(file.path))
                EXPECT_EQ(name.find(".unread"), std::string::npos) << name;
            takeLogText();
        }
    }
}

// The user's 60 KiB file belongs to another user (root), so it cannot be
// given a second name, and the disk is full: it cannot be copied either,
// though the few bytes of the new file would fit. Its bytes stay where
// they are.
TEST(UnreadSettings, AFileThatCannotBeKeptIsNotWrittenOver)
{
    if (!canBecomeOtherUser())
        GTEST_SKIP() << "needs a file of another user, and only root can run a child as one";
    const std::string padding = []() {
        std::string lines;
        while (lines.size() < 60000)
            lines += "; " + std::string(150, 'p') + "\n";
        return lines;
    }();
    for (const auto& file : writtenFiles) {
        SCOPED_TRACE(file.path);
        TempFolder folder;
        startFreshLog();
        const std::string user = userFile(file, slips[0]) + padding;
        folder.write(file.path, user);
        for (const char* writable : {".", "Options"})
            ASSERT_EQ(fs::exists(writable) ? ::chmod(writable, 0777) : 0, 0);
        const auto before = namesBeside(file.path);

        const int saved = runInChild([&] {
            if (!becomeOtherUser() || !limitFileSize(30000))
                return 100;
            const bool result = file.runAndSave();
            Log::releaseInstance();
            return result ? 1 : 0;
        });
        EXPECT_EQ(saved, 0) << "the save did not report its failure";
        EXPECT_EQ(folder.read(file.path), user) << "the user's file was written over";
        EXPECT_EQ(namesBeside(file.path), before) << "a part of a copy was left";

        const std::string log = finishLog();
        EXPECT_EQ(countOf(log, std::string("Unable to keep a copy of ") + file.path +
                                   " (File too large), so it is not written over"),
                  1)
            << log;
        EXPECT_EQ(countOf(log, std::string(file.failedSave) + " (File too large)"), 1) << log;
    }
}

// The disk is full when the new file is written: the save says so, after
// the words it always gave, and the old file stays.
TEST(UnreadSettings, AFailedSaveGivesTheSystemsReason)
{
    for (const auto& file : writtenFiles) {
        SCOPED_TRACE(file.path);
        TempFolder folder;
        startFreshLog();
        folder.write(file.path, file.settings);

        const int saved = runInChild([&] {
            if (!limitFileSize(16))
                return 100;
            const bool result = startAndSave(file.path, [] {});
            // room again for the log, which writes what waited at its end
            limitFileSize(RLIM_INFINITY);
            Log::releaseInstance();
            return result ? 1 : 0;
        });
        EXPECT_EQ(saved, 0) << "the save did not report its failure";
        EXPECT_EQ(folder.read(file.path), file.settings);
        const std::string log = folder.read("Log.html");
        EXPECT_EQ(countOf(log, std::string(file.failedSave) + " (File too large)"), 1) << log;
        finishLog();
    }
}

// What is no file in the file's place (a folder, a named pipe): named at
// start-up, not waited on, not kept, not written over. In a child, so that
// a reader or a copy that waits on the pipe fails the test instead of
// stopping it.
TEST(UnreadSettings, WhatIsNoFileInItsPlaceIsNamedAndLeftAlone)
{
    struct Case {
        const char* what;
        std::function<bool(const std::string&)> make;
        std::function<bool(const std::string&)> standsStill;
    } cases[] = {
        {"a folder stands in its place",
         [](const std::string& path) { return fs::create_directories(path + "/inside"); },
         [](const std::string& path) { return fs::is_directory(path + "/inside"); }},
        {"a named pipe stands in its place",
         [](const std::string& path) { return ::mkfifo(path.c_str(), 0666) == 0; },
         [](const std::string& path) { return fs::is_fifo(path); }},
    };
    for (const auto& file : writtenFiles) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(file.path) + ": " + c.what);
            TempFolder folder;
            fs::create_directories("Options");
            ASSERT_TRUE(c.make(file.path));
            const auto before = namesBeside(file.path);

            const int saved = runInChild([&] {
                Log::resetForTesting();
                const bool result = file.runAndSave();
                Log::releaseInstance();
                return result ? 1 : 0;
            });
            ASSERT_NE(saved, -1) << "it waited on what stands in the file's place";
            EXPECT_EQ(saved, 0) << "the save did not report its failure";
            EXPECT_TRUE(c.standsStill(file.path));
            EXPECT_EQ(namesBeside(file.path), before);
            const std::string log = folder.read("Log.html");
            for (const std::string& line : {
                     std::string("Unable to read ") + file.path + ": " + c.what,
                     std::string("Unable to keep a copy of ") + file.path + " (" + c.what + "), so it is not written over",
                     std::string(file.failedSave) + " (" + c.what + ")",
                 })
                EXPECT_EQ(countOf(log, line), 1) << line << "\n" << log;
        }
    }
}

// A settings file the user made a link to a file elsewhere stays that
// link: the file it names gets the new text, and the user's bytes are kept
// beside that file. A relative link is taken from its own folder, also at
// the second of two.
TEST(UnreadSettings, ALinkStaysALinkAndTheFileItNamesIsWrittenAndKept)
{
    for (const auto& file : writtenFiles) {
        const std::string up = fs::path(file.path).has_parent_path() ? "../" : "";
        struct Case {
            const char* what;
            std::string link;  // what the settings file's link holds
            std::string hop;   // "" or what "shared/hop.ini" holds
        } cases[] = {
            {"a relative link", up + "shared/real.ini", ""},
            {"an absolute link", "", ""},
            {"a link to a link", up + "shared/hop.ini", "real.ini"},
        };
        for (auto& c : cases) {
            SCOPED_TRACE(std::string(file.path) + ": " + c.what);
            TempFolder folder;
            startFreshLog();
            const fs::path real = folder.path() / "shared" / "real.ini";
            if (c.link.empty())
                c.link = real.string();
            folder.write("shared/real.ini", userFile(file, slips[0]));
            fs::create_directories("Options");
            fs::create_symlink(c.link, file.path);
            if (!c.hop.empty())
                fs::create_symlink(c.hop, "shared/hop.ini");
            struct stat user {};
            ASSERT_EQ(::stat(real.c_str(), &user), 0);

            ASSERT_TRUE(file.runAndSave());
            ASSERT_TRUE(fs::is_symlink(file.path));
            EXPECT_EQ(fs::read_symlink(file.path).string(), c.link);
            EXPECT_EQ(folder.read("shared/real.ini"), file.written);
            EXPECT_EQ(folder.read("shared/real.ini.unread"), userFile(file, slips[0]));
            struct stat kept {};
            ASSERT_EQ(::stat("shared/real.ini.unread", &kept), 0);
            EXPECT_EQ(kept.st_ino, user.st_ino);
            for (const auto& name : namesBeside(file.path))
                EXPECT_EQ(name.find(".unread"), std::string::npos) << name;
            EXPECT_EQ(countOf(finishLog(), "real.ini.unread before it is written anew"), 1);
        }
    }
    // a link to a file not made yet: the save makes it
    TempFolder folder;
    fs::create_directories("shared");
    fs::create_symlink("shared/new.ini", "ProgramSettings.ini");
    ASSERT_TRUE(writtenFiles[0].runAndSave());
    EXPECT_TRUE(fs::is_symlink("ProgramSettings.ini"));
    EXPECT_EQ(folder.read("shared/new.ini"), writtenFiles[0].written);
    takeLogText();
}

}  // namespace
