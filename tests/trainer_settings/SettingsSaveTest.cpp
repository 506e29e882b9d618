// The end's save of the two settings files the trainer writes, against what
// happens to the files while the trainer runs: what takes a file's place
// after start-up is looked at when the file is written, and what saves of
// it that were killed left beside it goes with the next save.
#include <filesystem>
#include <string>
#include <vector>

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "SettingsFiles.h"
#include "support/HeldChild.h"
#include "support/InChild.h"
#include "support/InTheFilesPlace.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

struct SavedFile {
    const char* path;
    std::string settings;  // the user's file at start-up
    std::string written;   // what the end's save writes from it
    const char* failedSave;
    const char* linked;  // a link to "shared/real.ini", from the file's folder
};

const SavedFile savedFiles[] = {
    {"ProgramSettings.ini", "spacetostart = false\nzeta = 1\n", "spacetostart = false\r\nzeta = 1\r\n",
     "Unable to write game settings to file", "shared/real.ini"},
    {"Options/SystemOptions.ini", "[Options]\nShowShots = false\n",
     "[Options]\r\nShowShots = false\r\nShowMouse = false\r\nShowNotification = true\r\n",
     "Unable to write options file.", "../shared/real.ini"},
};

// What the user puts in the file's place after the trainer has read it, or
// what comes there while the end's save writes its new file, is what the
// save goes by: a link stays a link and the file it names gets the
// settings; a named pipe, a socket or a link to a device is named in the
// save's line, left as it is and never waited on (the run is a child, so
// that waiting fails the test instead of stopping it). No temporary file
// is left.
TEST(SettingsSave, WhatTakesTheFilesPlaceWhileTheTrainerRunsIsWrittenThroughOrRefused)
{
    for (const SavedFile& file : savedFiles) {
        for (const bool whileWritten : {false, true}) {
            for (const StandCase& c : kStands) {
                SCOPED_TRACE(std::string(file.path) + ": " + c.name +
                             (whileWritten ? ", put there while the new file is written" : ""));
                TempFolder folder;
                folder.write(file.path, file.settings);
                folder.write("shared/real.ini", "the linked file's own\n");
                const auto before = namesBeside(file.path);

                const int result = runInChild(
                    [&] {
                        Log::resetForTesting();
                        const bool saved = startAndSave(file.path, [&] {
                            if (whileWritten)
                                putInPlaceWhileTheNewFileIsWritten(c.stand, file.path, file.linked);
                            else
                                putInPlace(c.stand, file.path, file.linked);
                        });
                        Log::releaseInstance();
                        return saved ? 1 : 0;
                    },
                    kWaitBound);
                ASSERT_NE(result, -1) << "the save waited on what stands in the file's place";
                const std::string log = folder.read("Log.html");
                EXPECT_TRUE(standsInPlace(c.stand, file.path, file.linked));
                EXPECT_EQ(namesBeside(file.path), before);
                EXPECT_EQ(namesBeside("shared/real.ini"), std::vector<std::string>{"real.ini"});
                if (!c.said) {
                    EXPECT_EQ(result, 1) << log;
                    EXPECT_EQ(folder.read("shared/real.ini"), file.written);
                } else {
                    EXPECT_EQ(result, 0) << "the save did not report its failure";
                    EXPECT_EQ(countOf(log, std::string(file.failedSave) + " (" + c.said + ")"), 1) << log;
                    EXPECT_EQ(folder.read("shared/real.ini"), "the linked file's own\n");
                }
            }
        }
    }
}

// The temporary files beside `path` that the process `pid` made.
std::vector<std::string> temporariesOf(const std::string& path, pid_t pid)
{
    const std::string prefix = fs::path(path).filename().string() + "." + std::to_string(pid) + "-";
    std::vector<std::string> names;
    for (const std::string& name : namesBeside(path))
        if (name.starts_with(prefix) && name.ends_with(".tmp"))
            names.push_back(name);
    return names;
}

// A save killed at a step of its new file (made and empty, written, flushed
// and whole) leaves that file beside the settings file; the next save
// removes it, and only it: the new file of a save that a running process is
// still at, and the user's own files with names like it, stay. Once that
// process is gone, the save after removes its file too.
TEST(SettingsSave, ASaveRemovesWhatKilledSavesOfTheFileLeft)
{
    for (const SavedFile& file : savedFiles) {
        SCOPED_TRACE(file.path);
        TempFolder folder;
        folder.write(file.path, file.settings);
        const std::string name = fs::path(file.path).filename().string();
        const std::string beside = fs::path(file.path).has_parent_path()
                                       ? fs::path(file.path).parent_path().string() + "/"
                                       : std::string();
        const std::string gone = idOfNoProcess();
        const std::vector<std::string> users = {
            name + ".bak",
            name + "." + gone + "-x.tmp",
            name + "." + gone + "-1.tmp.mine",
            "Other.ini." + gone + "-2.tmp",
        };
        for (const std::string& user : users)
            folder.write(beside + user, "the user's own: " + user);
        // a save that a running process is still at, its new file whole
        HeldChild running([](std::string_view step, const std::string&) { return step == "rename"; },
                          [&] { return startAndSave(file.path, [] {}) ? 0 : 1; });
        ASSERT_EQ(running.waitUntilHeld(), "rename");
        const std::vector<std::string> live = temporariesOf(file.path, running.pid());
        ASSERT_EQ(live.size(), 1u);
        std::vector<std::string> expected = users;
        expected.push_back(name);
        expected.push_back(live[0]);
        std::sort(expected.begin(), expected.end());

        for (const char* step : {"write", "flush", "rename"}) {
            SCOPED_TRACE(std::string("killed before its ") + step);
            const int result = runInChild([step, &file] {
                os::setFileStepHook([step](std::string_view taken, const std::string&) {
                    if (taken == step)
                        ::raise(SIGKILL);
                });
                return startAndSave(file.path, [] {}) ? 0 : 1;
            });
            ASSERT_EQ(result, -2) << "the save was not killed";
            ASSERT_EQ(namesBeside(file.path).size(), expected.size() + 1) << "the killed save left nothing";

            ASSERT_TRUE(startAndSave(file.path, [] {}));
            EXPECT_EQ(namesBeside(file.path), expected);
            EXPECT_EQ(folder.read(file.path), file.written);
        }
        for (const std::string& user : users)
            EXPECT_EQ(folder.read(beside + user), "the user's own: " + user);

        ::kill(running.pid(), SIGKILL);
        running.release();
        ASSERT_TRUE(startAndSave(file.path, [] {}));
        std::erase(expected, live[0]);
        EXPECT_EQ(namesBeside(file.path), expected);
        takeLogText();
    }
}

}  // namespace
