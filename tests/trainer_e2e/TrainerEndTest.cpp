// How the real trainer ends when it is not through its own buttons: a
// signal from outside (a logout, a kill, Ctrl-C) and a fatal engine error.
// What it must leave is on disk: the settings saved, the log with the
// reason. And the windows the user answers before a run are owned by the
// game window, so no window manager can put them behind it.
#include <gtest/gtest.h>

#include "support/PrivateXServer.h"
#include "support/TempFolder.h"
#include "support/TrainerRun.h"

// Last: Xlib's macros (None, Status...) must not meet the headers above.
#include "support/XDriver.h"

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string kProgram = TREMAVEN_BINARY_DIR "/trainer/Tremaven";
const std::string kLogEnd = "<FONT COLOR=#00FF00>Logging ended</FONT><BR></BODY></HTML>\r\n";

class TrainerEnd : public ::testing::Test {
protected:
    TrainerEnd() : ring(trainer_run::uniqueName("TremavenEnd")) {}

    void SetUp() override
    {
        ASSERT_TRUE(x.ok()) << "no X display";
        ASSERT_TRUE(ring.ok()) << "camera block " << ring.name();
        DuiLib::headless::use();
        ASSERT_TRUE(trainer_run::stageWorkFolder(TREMAVEN_BINARY_DIR "/stage", folder.path(), TREMAVEN_SOURCE_DIR));
        // the scene list's own entry written without blanks, and another
        folder.write("app/bin/ProgramSettings.ini", "Zeta = Last One\nspacetostart=true\n");
        fs::remove(folder.path() / "app" / "bin" / "Options" / "SystemOptions.ini");
        environment = trainer_run::runEnvironment(folder.path(), ring.name());
    }

    std::unique_ptr<ChildProcess> start(std::vector<std::pair<std::string, std::string>> more = {})
    {
        auto variables = environment;
        variables.insert(variables.end(), more.begin(), more.end());
        return std::make_unique<ChildProcess>(kProgram, std::vector<std::string>{}, folder.path() / "app" / "bin",
                                              variables);
    }

    // Clicks the centre of a control of a toolkit window laid out from its skin.
    void clickControl(Window w, const std::string& skin, const wchar_t* name)
    {
        ASSERT_TRUE(::clickControl(x, w, skin, name)) << DuiLib::toUtf8(name);
    }

    std::string read(const std::string& relative) { return folder.read("app/bin/" + relative); }

    PrivateXServer server;
    XDriver x;
    TempFolder folder;
    trainer_run::CameraRing ring;
    std::vector<std::pair<std::string, std::string>> environment;
};

// Settings files the user broke with a line too long for the reader: the
// trainer runs on its defaults and names each file and its line in its log;
// at its end it writes its defaults with the run's check boxes, and the
// user's files stay beside them under the names the log gives.
TEST_F(TrainerEnd, SettingsFilesItCannotReadAreKeptBesideThoseItWrites)
{
    const std::string longLine = "note = " + std::string(300, 'n') + "\n";
    const std::string userSettings = "spacetostart = false\nzeta = Last One\npauseonlastframe = false\n" + longLine;
    const std::string userOptions = "[Options]\nShowShots = false\nShowMouse = true\n" + longLine;
    folder.write("app/bin/ProgramSettings.ini", userSettings);
    folder.write("app/bin/Options/SystemOptions.ini", userOptions);

    auto trainer = start();
    ASSERT_TRUE(trainer->started());
    const Window notice = x.waitFor("UpgradeAvailableWindow", 60);
    ASSERT_NE(notice, 0u) << "no upgrade notice";
    clickControl(notice, "UpgradeAvailable.xml", L"CheckDisable");
    clickControl(notice, "UpgradeAvailable.xml", L"ButtonClose");
    const Window list = x.waitFor("LoadSceneWindow", 60);
    ASSERT_NE(list, 0u) << "no scene list";
    clickControl(list, "LoadScene.xml", L"CheckPauseOnLastFrame");
    clickControl(list, "LoadScene.xml", L"ButtonExit");
    EXPECT_EQ(trainer->wait(60s), 0);

    EXPECT_EQ(read("ProgramSettings.ini"), "pauseonlastframe = true\r\n");
    EXPECT_EQ(read("Options/SystemOptions.ini"),
              "[Options]\r\nShowShots = true\r\nShowMouse = false\r\nShowNotification = false\r\n");
    EXPECT_EQ(read("ProgramSettings.ini.unread"), userSettings);
    EXPECT_EQ(read("Options/SystemOptions.ini.unread"), userOptions);
    const std::string log = read("Log.html");
    for (const char* line : {
             "Unable to read ProgramSettings.ini: line 4 is longer than 199 characters",
             "Unable to read Options/SystemOptions.ini: line 4 is longer than 199 characters",
             "ProgramSettings.ini could not be read, so it is kept as ProgramSettings.ini.unread before it is "
             "written anew",
             "Options/SystemOptions.ini could not be read, so it is kept as Options/SystemOptions.ini.unread before "
             "it is written anew",
         })
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

// A named pipe in the place of the program settings: the trainer does not
// wait on it for a writer, names it in its log, runs on its defaults and at
// its end leaves the pipe as it was, saying why it saved nothing there.
TEST_F(TrainerEnd, APipeInThePlaceOfItsSettingsIsNamedAndLeftAlone)
{
    const fs::path settings = folder.path() / "app" / "bin" / "ProgramSettings.ini";
    fs::remove(settings);
    ASSERT_EQ(::mkfifo(settings.c_str(), 0666), 0);

    auto trainer = start();
    ASSERT_TRUE(trainer->started());
    const Window notice = x.waitFor("UpgradeAvailableWindow", 60);
    ASSERT_NE(notice, 0u) << "no upgrade notice: the trainer waits on the pipe";
    clickControl(notice, "UpgradeAvailable.xml", L"ButtonClose");
    const Window list = x.waitFor("LoadSceneWindow", 60);
    ASSERT_NE(list, 0u) << "no scene list";
    clickControl(list, "LoadScene.xml", L"ButtonExit");
    EXPECT_EQ(trainer->wait(60s), 0) << "the trainer waits on the pipe at its end";

    EXPECT_TRUE(fs::is_fifo(settings));
    EXPECT_FALSE(fs::exists(settings.string() + ".unread"));
    const std::string log = read("Log.html");
    for (const char* line : {
             "Unable to read ProgramSettings.ini: a named pipe stands in its place",
             "Unable to keep a copy of ProgramSettings.ini (a named pipe stands in its place), so it is not written "
             "over",
             "Unable to write game settings to file (a named pipe stands in its place)",
         })
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

struct SignalCase {
    const char* name;
    int signal;
    bool atList;  // past the notice, at the scene list
    bool burst;   // sent again and again until the trainer has gone
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

class TrainerEndBySignal : public TrainerEnd, public ::testing::WithParamInterface<SignalCase> {};

// Whatever the screen, the signal ends the trainer as its exit button does:
// settings and options saved, the log ended; then the parent sees the
// signal. Signals that keep coming while it ends (a held Ctrl-C, a session
// manager that repeats itself) change nothing of that.
TEST_P(TrainerEndBySignal, SavesWhatItsExitSavesAndEndsByTheSignal)
{
    const SignalCase& c = GetParam();
    auto trainer = start();
    ASSERT_TRUE(trainer->started());
    const Window notice = x.waitFor("UpgradeAvailableWindow", 60);
    ASSERT_NE(notice, 0u) << "no upgrade notice";
    if (c.atList) {
        clickControl(notice, "UpgradeAvailable.xml", L"ButtonClose");
        ASSERT_NE(x.waitFor("LoadSceneWindow", 60), 0u) << "no scene list";
    }
    if (c.burst)
        EXPECT_GT(trainer->signalUntilEnded(c.signal, 50us), 1);
    else
        ASSERT_EQ(::kill(trainer->pid(), c.signal), 0);
    EXPECT_EQ(trainer->wait(60s), -2) << "the trainer did not end by a signal";
    EXPECT_EQ(trainer->endedBySignal(), c.signal);

    EXPECT_EQ(read("ProgramSettings.ini"), "spacetostart = true\r\nzeta = Last One\r\n");
    EXPECT_EQ(read("Options/SystemOptions.ini"),
              "[Options]\r\nShowShots = true\r\nShowMouse = false\r\nShowNotification = true\r\n");
    const std::string log = read("Log.html");
    ASSERT_GE(log.size(), kLogEnd.size()) << log;
    EXPECT_EQ(log.substr(log.size() - kLogEnd.size()), kLogEnd) << log;
    EXPECT_EQ(log.find("Error: "), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Signals, TrainerEndBySignal,
                         ::testing::Values(SignalCase{"TermAtNotice", SIGTERM, false, false},
                                           SignalCase{"IntAtList", SIGINT, true, false},
                                           SignalCase{"HupAtList", SIGHUP, true, false},
                                           SignalCase{"IntBurstAtNotice", SIGINT, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrainerEnd, NoticeAndSceneListAreOwnedByTheGameWindow)
{
    auto trainer = start();
    ASSERT_TRUE(trainer->started());
    const Window notice = x.waitFor("UpgradeAvailableWindow", 60);
    ASSERT_NE(notice, 0u) << "no upgrade notice";
    const Window game = x.find("gameplay");
    ASSERT_NE(game, 0u) << "no game window";
    EXPECT_EQ(x.owner(notice), game) << "the notice is not owned by the game window";
    clickControl(notice, "UpgradeAvailable.xml", L"ButtonClose");
    const Window list = x.waitFor("LoadSceneWindow", 60);
    ASSERT_NE(list, 0u) << "no scene list";
    EXPECT_EQ(x.owner(list), game) << "the scene list is not owned by the game window";
    clickControl(list, "LoadScene.xml", L"ButtonExit");
    EXPECT_EQ(trainer->wait(60s), 0);
}

// What scripts/why-ended prints, run as scripts/run runs it in the trainer's
// working folder after the trainer ended with `status`.
std::string whyEnded(const fs::path& work, int status)
{
    const std::string command = "cd '" + work.string() + "' && '" TREMAVEN_SOURCE_DIR "/scripts/why-ended' " +
                                std::to_string(status) + " TestMode 2>&1";
    std::string said;
    if (FILE* out = ::popen(command.c_str(), "r")) {
        char buffer[512];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;)
            said.append(buffer, n);
        ::pclose(out);
    }
    return said;
}

// No sound device is fatal for the engine; the trainer's log says why, and
// scripts/run tells the user how to run without one.
TEST_F(TrainerEnd, NoSoundDeviceEndsItWithTheReasonInItsLog)
{
    auto trainer = start({{"ALSOFT_DRIVERS", "no-such-driver"}});
    ASSERT_TRUE(trainer->started());
    EXPECT_EQ(trainer->wait(60s), 255);
    const std::string log = read("Log.html");
    EXPECT_NE(log.find("<FONT COLOR=#FF0000>Error: gameplay::AudioController::initialize -- Unable to open OpenAL "
                       "device.</FONT><BR>"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.substr(log.size() - std::min(log.size(), kLogEnd.size())), kLogEnd) << log;

    const fs::path work = folder.path() / "app" / "bin";
    EXPECT_NE(whyEnded(work, 255).find("ALSOFT_DRIVERS=null scripts/run TestMode"), std::string::npos);
    EXPECT_EQ(whyEnded(work, 0), "") << "a trainer that ended well is not explained";
}

// A GUI font the trainer refuses ends it at start-up, as every failed
// start-up does (exit code 0, nothing on the terminal): its log is all the
// user has, and it names the file and the reason before the start-up's
// own line.
TEST_F(TrainerEnd, ARefusedGuiFontEndsItNamingTheFileAndWhy)
{
    const std::string font = read("GUI/English.ttf");
    ASSERT_GT(font.size(), 1000u);
    folder.write("app/bin/GUI/English.ttf", "OTTO" + font.substr(4));  // as a font of CFF outlines begins
    auto trainer = start();
    ASSERT_TRUE(trainer->started());
    EXPECT_EQ(trainer->wait(60s), 0);
    const std::string log = read("Log.html");
    const size_t reason =
        log.find("Error: Unable to load GUI font GUI/English.ttf: its outlines are CFF, not TrueType</FONT>");
    const size_t line = log.find("Error: Unable to initialize system</FONT>");
    EXPECT_NE(reason, std::string::npos) << log;
    EXPECT_NE(line, std::string::npos) << log;
    EXPECT_LT(reason, line) << log;
    EXPECT_EQ(log.substr(log.size() - std::min(log.size(), kLogEnd.size())), kLogEnd) << log;
}

}  // namespace
