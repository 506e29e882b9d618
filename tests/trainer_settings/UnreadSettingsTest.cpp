// The two settings files the trainer writes at its end, when the user's
// file could not be read at start-up: the run goes on with the defaults, the
// file is named in Log.html with its bad line, and before the save replaces
// it the user's bytes are kept beside it under a free name the log gives;
// when no copy can be made, the user's file is not written over.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "services/GameSettings.h"
#include "services/Options.h"
#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

const std::string longLine = "note = " + std::string(300, 'n');

// One of the written files: what the user's broken file holds (three
// settings, then a 300-character line), a run from it that checks the
// defaults stand, changes what the scene list or the notice changes and
// saves, and what that save writes.
struct WrittenFile {
    const char* path;
    std::string userFile;
    int longLineNumber;
    std::function<bool()> runAndSave;
    std::string written;
};

const WrittenFile writtenFiles[] = {
    {"ProgramSettings.ini", "spacetostart = false\nzeta = 1\npauseonlastframe = false\n" + longLine + "\n", 4,
     [] {
         const auto settings = GameSettings::create("ProgramSettings.ini");
         EXPECT_TRUE(settings->getValues().empty()) << "the file's settings were used";
         EXPECT_TRUE(settings->getBool("spacetostart", true));
         settings->setBool("pauseonlastframe", true);  // the scene list's check box
         return settings->save();
     },
     "pauseonlastframe = true\r\n"},
    {"Options/SystemOptions.ini", "[Options]\nShowShots = false\nShowMouse = true\nShowNotification = false\n" + longLine + "\n",
     5, [] {
         const auto options = Options::create();
         EXPECT_TRUE(options->ShowShots && !options->ShowMouse && options->ShowNotification)
             << "the file's options were used";
         options->ShowNotification = false;  // the notice's check box
         return options->save();
     },
     "[Options]\r\nShowShots = true\r\nShowMouse = false\r\nShowNotification = false\r\n"},
};

std::string badLineMessage(const WrittenFile& file)
{
    return std::string("Unable to read ") + file.path + ": line " + std::to_string(file.longLineNumber) +
           " is longer than 199 characters";
}

std::string keptMessage(const WrittenFile& file, const std::string& kept)
{
    return std::string(file.path) + " could not be read, so it is kept as " + kept + " before it is written anew";
}

// The files of the folder that holds `path`, by name.
std::vector<std::string> namesBeside(const std::string& path)
{
    std::vector<std::string> names;
    const fs::path folder = fs::path(path).parent_path().empty() ? fs::path(".") : fs::path(path).parent_path();
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename() != "Log.html")
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(UnreadSettings, TheUsersFileIsKeptBesideItBeforeTheEndWritesIt)
{
    for (const auto& file : writtenFiles) {
        SCOPED_TRACE(file.path);
        TempFolder folder;
        startFreshLog();
        folder.write(file.path, file.userFile);

        ASSERT_TRUE(file.runAndSave());
        EXPECT_EQ(folder.read(file.path), file.written);
        const std::string kept = std::string(file.path) + ".unread";
        EXPECT_EQ(folder.read(kept), file.userFile) << "the user's bytes are gone";

        const std::string log = finishLog();
        EXPECT_EQ(countOf(log, badLineMessage(file)), 1) << log;
        EXPECT_EQ(countOf(log, keptMessage(file, kept)), 1) << log;
    }
}

TEST(UnreadSettings, AnEarlierKeptCopyIsNeverReplaced)
{
    for (const auto& file : writtenFiles) {
        SCOPED_TRACE(file.path);
        TempFolder folder;
        startFreshLog();
        const std::string kept = std::string(file.path) + ".unread";
        folder.write(file.path, file.userFile);
        folder.write(kept, "first kept\n");
        folder.write(kept + "-2", "second kept\n");

        ASSERT_TRUE(file.runAndSave());
        EXPECT_EQ(folder.read(kept), "first kept\n");
        EXPECT_EQ(folder.read(kept + "-2"), "second kept\n");
        EXPECT_EQ(folder.read(kept + "-3"), file.userFile);
        EXPECT_EQ(countOf(finishLog(), keptMessage(file, kept + "-3")), 1);
    }
}

// A second save of the same run writes over the trainer's own file: no
// further copy.
TEST(UnreadSettings, OnlyTheUsersFileIsKept)
{
    TempFolder folder;
    folder.write("ProgramSettings.ini", writtenFiles[0].userFile);
    const auto settings = GameSettings::create("ProgramSettings.ini");
    ASSERT_TRUE(settings->save());
    settings->setBool("spacetostart", false);
    ASSERT_TRUE(settings->save());
    EXPECT_EQ(folder.read("ProgramSettings.ini"), "spacetostart = false\r\n");
    EXPECT_EQ(namesBeside("ProgramSettings.ini"),
              (std::vector<std::string>{"ProgramSettings.ini", "ProgramSettings.ini.unread"}));
    takeLogText();
}

// Starts the run's object for `path` from the file as it stands; then
// `meanwhile` happens and the object saves.
bool startAndSave(const std::string& path, const std::function<void()>& meanwhile)
{
    if (path == "ProgramSettings.ini") {
        const auto settings = GameSettings::create(path);
        meanwhile();
        return settings->save();
    }
    const auto options = Options::create();
    meanwhile();
    return options->save();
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
        {"a broken file removed since start-up", "spacetostart = false\n" + longLine + "\n", true},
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

// Runs `work` in a forked child whose files cannot grow past `bytes`
// (writes fail as on a full disk, also for root); its exit code.
int inChildWithFileSizeLimit(rlim_t bytes, const std::function<int()>& work)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (!limitFileSize(bytes))
            ::_exit(100);
        ::_exit(work());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The disk is full: the user's 60 KiB file cannot be copied, and the few
// bytes of the new file would fit. Its bytes stay where they are.
TEST(UnreadSettings, AFileThatCannotBeKeptIsNotWrittenOver)
{
    const std::string padding = []() {
        std::string lines;
        while (lines.size() < 60000)
            lines += "; " + std::string(150, 'p') + "\n";
        return lines;
    }();
    const char* messages[] = {"Unable to write game settings to file", "Unable to write options file."};
    for (size_t i = 0; i < std::size(writtenFiles); ++i) {
        const WrittenFile& file = writtenFiles[i];
        SCOPED_TRACE(file.path);
        TempFolder folder;
        startFreshLog();
        const std::string userFile = file.userFile + padding;
        folder.write(file.path, userFile);
        const auto before = namesBeside(file.path);

        const int saved = inChildWithFileSizeLimit(30000, [&] {
            const bool result = file.runAndSave();
            Log::releaseInstance();
            return result ? 1 : 0;
        });
        EXPECT_EQ(saved, 0) << "the save did not report its failure";
        EXPECT_EQ(folder.read(file.path), userFile) << "the user's file was written over";
        EXPECT_EQ(namesBeside(file.path), before) << "a part of a copy was left";

        const std::string log = finishLog();
        EXPECT_EQ(countOf(log, std::string("Unable to keep a copy of ") + file.path +
                                   " (File too large), so it is not written over"),
                  1)
            << log;
        EXPECT_EQ(countOf(log, messages[i]), 1) << log;
    }
}

// A folder in the file's place: named at start-up, and not made into a copy.
TEST(UnreadSettings, AFolderInThePlaceOfTheFileIsNamedAndLeftAlone)
{
    for (const auto& file : writtenFiles) {
        SCOPED_TRACE(file.path);
        TempFolder folder;
        startFreshLog();
        fs::create_directories(std::string(file.path) + "/inside");
        EXPECT_FALSE(file.runAndSave());
        EXPECT_TRUE(fs::is_directory(std::string(file.path) + "/inside"));
        const std::string log = finishLog();
        EXPECT_EQ(countOf(log, std::string("Unable to read ") + file.path + ": a folder stands in its place"), 1)
            << log;
        EXPECT_EQ(countOf(log, std::string("Unable to keep a copy of ") + file.path + " (Is a directory)"), 1) << log;
    }
}

}  // namespace
