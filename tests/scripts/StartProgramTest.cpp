// scripts/start-program as far as it goes without starting anything: the
// file through which the driver of a run without a display says it is
// ready goes with the script, however the script ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/wait.h>

#include "StandIns.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

// Here the script ends before it starts the trainer: the date that names
// the screenshots' folder cannot be read.
TEST(StartProgram, AnEndBeforeTheTrainerStartsLeavesNoTemporaryFile)
{
    TempFolder folder;
    writeProgram(folder, "bin/date", "exit 1\n");
    writeProgram(folder, "Tremaven", ": > '" + (folder.path() / "started").string() + "'\n");
    fs::create_directories(folder.path() / "tmp");
    fs::create_directories(folder.path() / "work/app/bin");

    const std::string command = "cd '" + (folder.path() / "work/app/bin").string() + "' && DISPLAY= TMPDIR='" +
                                (folder.path() / "tmp").string() + "' PATH='" + (folder.path() / "bin").string() +
                                ":/usr/bin:/bin' '" TREMAVEN_SOURCE_DIR "/scripts/start-program' '" +
                                (folder.path() / "Tremaven").string() + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_FALSE(fs::exists(folder.path() / "started"));
    EXPECT_TRUE(fs::is_empty(folder.path() / "tmp"));
}
