// scripts/start-program without a display, with stand-ins for the X server
// and the driver: the file through which the driver says it is ready goes
// with the script, however the script ends, and never outlives it in the
// TMPDIR the script is given.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/wait.h>

#include "StandIns.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/Wait.h"

namespace fs = std::filesystem;

namespace {

// The id a file in `folder` holds once the driver has written it there.
bool driverReady(const fs::path& folder)
{
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::ifstream in(entry.path());
        std::string id;
        if (std::getline(in, id) && !id.empty() && id.find_first_not_of("0123456789") == std::string::npos)
            return true;
    }
    return false;
}

struct SignalCase {
    const char* name;
    int signal;   // sent to the script
    int endedBy;  // the signal the script ends by
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

class StartProgramEndedBy : public ::testing::TestWithParam<SignalCase> {};

}  // namespace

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

// A signal sent to the script while the driven trainer runs: the script
// passes it on to the driver, which ends as the trainer it passes the
// signal to ends (by that signal), and the script ends by the same signal,
// with nothing of its own left in its TMPDIR.
TEST_P(StartProgramEndedBy, ASignalLeavesNothingInTmpdir)
{
    const SignalCase& c = GetParam();
    TempFolder folder;
    const fs::path scripts = copyScripts(folder, "checkout");
    // xvfb-run runs the driver as its child; both stand-ins go when the
    // script goes, however it ends
    writeProgram(folder, "bin/xvfb-run", "shift 3  # past -a -s \"-screen ...\"\nSCRIPT=$PPID \"$@\"\nexit $?\n");
    writeProgram(folder, "checkout/scripts/drive-trainer",
                 "trap 'exit 143' TERM\n"
                 "trap 'exit 129' HUP\n"
                 "echo $$ > \"$TREMAVEN_DRIVER_ID_FILE\"\n"
                 "while kill -0 \"$SCRIPT\" 2>/dev/null; do sleep 0.05; done\n");
    const fs::path tmp = folder.path() / "tmp";
    fs::create_directories(tmp);
    fs::create_directories(folder.path() / "work/app/bin");
    const char* path = std::getenv("PATH");

    ChildProcess script((scripts / "start-program").string(), {(folder.path() / "Tremaven").string()},
                        folder.path() / "work/app/bin",
                        {{"DISPLAY", ""},
                         {"TMPDIR", tmp.string()},
                         {"PATH", (folder.path() / "bin").string() + ":" + (path ? path : "/usr/bin:/bin")}},
                        folder.path() / "stderr.txt");
    ASSERT_TRUE(script.started());
    ASSERT_TRUE(waitUntil([&] { return driverReady(tmp) || !script.running(); }))
        << "the driver did not start\n" << folder.read("stderr.txt");
    ASSERT_TRUE(script.running()) << folder.read("stderr.txt");

    ASSERT_EQ(::kill(script.pid(), c.signal), 0);
    EXPECT_EQ(script.wait(kWaitBound), -2) << "the script did not end by a signal\n" << folder.read("stderr.txt");
    EXPECT_EQ(script.endedBySignal(), c.endedBy);
    EXPECT_EQ(namesIn(tmp), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Signals, StartProgramEndedBy,
                         ::testing::Values(SignalCase{"Term", SIGTERM, SIGTERM}, SignalCase{"Hup", SIGHUP, SIGHUP},
                                           // the driver cannot catch INT: it is given TERM
                                           SignalCase{"Int", SIGINT, SIGTERM}),
                         [](const auto& info) { return std::string(info.param.name); });
