// How the real trainer ends when it is not through its own buttons: a
// signal from outside (a logout, a kill, Ctrl-C; also one sent to the script
// that started it), a start that fails and a fatal engine error. What it must
// leave is on disk: the settings saved, the log with the reason; and a start
// that fails says so with its status and on stderr. And the windows the user
// answers before a run are owned by the game window, so no window manager can
// put them behind it.
#include <gtest/gtest.h>

#include "support/LogEntry.h"
#include "support/PrivateXServer.h"
#include "support/TempFolder.h"
#include "support/TrainerRun.h"
#include "support/Wait.h"

// Last: Xlib's macros (None, Status...) must not meet the headers above.
#include "support/XDriver.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string kProgram = TREMAVEN_BINARY_DIR "/trainer/Tremaven";
const std::string kStartProgram = TREMAVEN_SOURCE_DIR "/scripts/start-program";
const std::string kLogEnd = "<FONT COLOR=#00FF00>Logging ended</FONT><BR></BODY></HTML>\r\n";

using Variables = std::vector<std::pair<std::string, std::string>>;

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// What the trainer itself says on stderr (the sanitizers and the engine
// write there too).
std::vector<std::string> trainerLines(const std::string& errors)
{
    std::vector<std::string> ours;
    for (const std::string& line : linesOf(errors))
        if (line.rfind("Tremaven", 0) == 0)
            ours.push_back(line);
    return ours;
}

// A process as /proc shows it: its id with its start time, so that an id
// passed on to another process is not taken for it.
struct Process {
    pid_t pid;
    unsigned long long started;
};

struct ProcessStat {
    pid_t parent;
    char state;
    unsigned long long started;
};

std::optional<ProcessStat> statOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t name = text.rfind(')');
    if (name == std::string::npos)
        return std::nullopt;
    std::istringstream fields(text.substr(name + 1));
    ProcessStat stat{};
    std::string skip;
    fields >> stat.state >> stat.parent;
    for (int i = 0; i < 16; ++i)  // from the process group to the nice value
        fields >> skip;
    fields >> stat.started;
    if (!fields)
        return std::nullopt;
    return stat;
}

// Every process below `root`, at this moment.
std::vector<Process> descendantsOf(pid_t root)
{
    std::vector<std::pair<pid_t, ProcessStat>> all;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        if (const auto stat = statOf(pid_t(std::stol(name))))
            all.emplace_back(pid_t(std::stol(name)), *stat);
    }
    std::vector<Process> found;
    std::vector<pid_t> parents{root};
    while (!parents.empty()) {
        const pid_t parent = parents.back();
        parents.pop_back();
        for (const auto& [pid, stat] : all)
            if (stat.parent == parent) {
                found.push_back({pid, stat.started});
                parents.push_back(pid);
            }
    }
    return found;
}

bool stillRunning(const Process& process)
{
    const auto stat = statOf(process.pid);
    return stat && stat->started == process.started && stat->state != 'Z' && stat->state != 'X';
}

std::string programOf(const Process& process)
{
    std::error_code error;
    return fs::read_symlink("/proc/" + std::to_string(process.pid) + "/exe", error).string();
}

// Processes a test saw started under its own: whatever still runs when the
// test ends (it failed) is killed, so nothing outlives it.
class ProcessTree {
public:
    explicit ProcessTree(std::vector<Process> processes) : processes_(std::move(processes)) {}
    ~ProcessTree()
    {
        for (const Process& process : processes_)
            if (stillRunning(process))
                ::kill(process.pid, SIGKILL);
    }
    ProcessTree(const ProcessTree&) = delete;
    ProcessTree& operator=(const ProcessTree&) = delete;

    const std::vector<Process>& processes() const { return processes_; }

    // Those still running once `limit` has passed, or as soon as none is.
    std::vector<std::string> runningAfter(std::chrono::seconds limit) const
    {
        std::vector<std::string> running;
        waitUntil(
            [&] {
                running.clear();
                for (const Process& process : processes_)
                    if (stillRunning(process))
                        running.push_back(std::to_string(process.pid) + " " + programOf(process));
                return running.empty();
            },
            limit, std::chrono::milliseconds(50));
        return running;
    }

private:
    std::vector<Process> processes_;
};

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

    // The trainer, or `program` given the trainer as its first word; its
    // stderr into `errors` when named.
    std::unique_ptr<ChildProcess> start(Variables more = {}, const fs::path& errors = {},
                                        const std::string& program = kProgram)
    {
        auto variables = environment;
        for (const auto& variable : more) {
            std::erase_if(variables, [&](const auto& given) { return given.first == variable.first; });
            variables.push_back(variable);
        }
        std::vector<std::string> words;
        if (program != kProgram)
            words.push_back(kProgram);
        return std::make_unique<ChildProcess>(program, words, work(), variables, errors);
    }

    fs::path work() const { return folder.path() / "app" / "bin"; }

    // Waits (bounded) until the log holds `text`.
    bool logShows(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(60))
    {
        return waitUntil([&] { return read("Log.html").find(text) != std::string::npos; }, limit,
                         std::chrono::milliseconds(50));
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

// No sound device is fatal for the engine; found while the trainer starts,
// it ends the start as any failed start ends: 1 and its one line. The
// trainer's log says why, and scripts/run tells the user how to run without
// one.
TEST_F(TrainerEnd, NoSoundDeviceEndsItWithTheReasonInItsLog)
{
    auto trainer = start({{"ALSOFT_DRIVERS", "no-such-driver"}}, folder.path() / "stderr.txt");
    ASSERT_TRUE(trainer->started());
    EXPECT_EQ(trainer->wait(60s), 1);
    EXPECT_EQ(folder.read("stderr.txt"),
              "Tremaven did not start: gameplay::AudioController::initialize -- Unable to open OpenAL device; Unable "
              "to initialize platform; see " +
                  (fs::canonical(work()) / "Log.html").string() + "\n");
    const std::string log = read("Log.html");
    EXPECT_NE(log.find("<FONT COLOR=#FF0000>Error: gameplay::AudioController::initialize -- Unable to open OpenAL "
                       "device.</FONT><BR>"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.substr(log.size() - std::min(log.size(), kLogEnd.size())), kLogEnd) << log;

    const fs::path work = folder.path() / "app" / "bin";
    EXPECT_NE(whyEnded(work, 1).find("ALSOFT_DRIVERS=null scripts/run TestMode"), std::string::npos);
    EXPECT_EQ(whyEnded(work, 0), "") << "a trainer that ended well is not explained";
}

// How a start is made to fail, as a user's machine or files make it fail.
enum class Breakage { GuiFontIsCff, File, CameraBlockIsAFolder, NoDisplay };

struct StartFailure {
    const char* name;
    Breakage breakage;
    std::vector<std::string> reasons;  // the log's error lines, in order ("{block}": the camera block's name)
    std::string said;                  // the stderr line's words for them
    bool pastSettings;                 // ProgramSettings.ini has been read
    const char* file = nullptr;        // Breakage::File: the file, below app/bin
    const char* contents = nullptr;    // what it then holds; null: it is removed
    bool noticeOff = false;            // the upgrade notice is turned off
};

void PrintTo(const StartFailure& c, std::ostream* out) { *out << c.name; }

class TrainerStartFails : public TrainerEnd, public ::testing::WithParamInterface<StartFailure> {
protected:
    ~TrainerStartFails() override
    {
        std::error_code error;
        if (!cameraFolder.empty())
            fs::remove(cameraFolder, error);
    }

    // Breaks what the case names; the variables the trainer is to be given.
    Variables breakIt(const StartFailure& c)
    {
        if (c.noticeOff)
            folder.write("app/bin/Options/SystemOptions.ini", "[Options]\nShowNotification = false\n");
        switch (c.breakage) {
        case Breakage::GuiFontIsCff: {
            const std::string font = read("GUI/English.ttf");
            EXPECT_GT(font.size(), 1000u);
            folder.write("app/bin/GUI/English.ttf", "OTTO" + font.substr(4));  // as a font of CFF outlines begins
            return {};
        }
        case Breakage::File:
            EXPECT_TRUE(fs::is_regular_file(work() / c.file)) << c.file << " is not shipped";
            fs::remove(work() / c.file);
            if (c.contents)
                folder.write("app/bin/" + std::string(c.file), c.contents);
            return {};
        case Breakage::CameraBlockIsAFolder: {
            // a folder where the shared block would be made
            cameraFolder = fs::path("/dev/shm") / trainer_run::uniqueName("TremavenNoBlock");
            fs::create_directory(cameraFolder);
            return {{"TREMAVEN_CAMERA_BLOCK", cameraFolder.filename().string()}};
        }
        case Breakage::NoDisplay:
            return {{"DISPLAY", ":65531"}};
        }
        return {};
    }

    // `text` with the camera block's name in its place
    std::string withBlock(std::string text) const
    {
        const std::string mark = "{block}";
        if (const size_t at = text.find(mark); at != std::string::npos)
            text.replace(at, mark.size(), cameraFolder.filename().string());
        return text;
    }

    fs::path cameraFolder;  // the camera block's place, its name the block's
};

// Whatever step or window of the start fails, the trainer ends with 1 and
// one line on stderr, and nothing else there: what that step or window
// logged (not what earlier steps logged and ran past), and where the log
// is; the log has the same lines and is ended. scripts/run then points to
// the log.
TEST_P(TrainerStartFails, EndsWithOneAndItsReasonsOnStderrAndInTheLog)
{
    const StartFailure& c = GetParam();
    // a settings file it runs past: named in the log, but not why it ended
    folder.write("app/bin/ProgramSettings.ini", "note = " + std::string(300, 'n') + "\n");
    const Variables variables = breakIt(c);
    const fs::path errors = folder.path() / "stderr.txt";
    auto trainer = start(variables, errors);
    ASSERT_TRUE(trainer->started());
    EXPECT_EQ(trainer->wait(60s), 1);

    const std::string log = read("Log.html");
    size_t at = 0;
    for (const std::string& reason : c.reasons) {
        const std::string line = withBlock(reason);
        const size_t found = log.find(errorEntry(line), at);
        EXPECT_NE(found, std::string::npos) << line << "\n" << log;
        at = found == std::string::npos ? at : found;
    }
    EXPECT_EQ(log.substr(log.size() - std::min(log.size(), kLogEnd.size())), kLogEnd) << log;
    EXPECT_EQ(log.find("Unable to read ProgramSettings.ini") != std::string::npos, c.pastSettings) << log;

    EXPECT_EQ(folder.read("stderr.txt"), "Tremaven did not start: " + withBlock(c.said) + "; see " +
                                             (fs::canonical(work()) / "Log.html").string() + "\n");

    const std::string explained = whyEnded(work(), 1);
    EXPECT_NE(explained.find("the trainer could not start; the line above says why, Log.html in"),
              std::string::npos)
        << explained;
}

// A GUI file the start cannot do without, missing.
StartFailure noGuiFile(const char* name, const char* file, const char* line)
{
    return {name, Breakage::File, {line, "Unable to initialize system"}, std::string(line) + "; Unable to initialize system",
            true, file};
}

// A window of the scene list's thread that cannot be made.
StartFailure noWindow(const char* name, const char* file, const char* contents, bool noticeOff, const char* line)
{
    return {name, Breakage::File, {line}, line, true, file, contents, noticeOff};
}

INSTANTIATE_TEST_SUITE_P(
    Steps, TrainerStartFails,
    ::testing::Values(
        StartFailure{"RefusedGuiFont",
                     Breakage::GuiFontIsCff,
                     {"Unable to load GUI font GUI/English.ttf: its outlines are CFF, not TrueType",
                      "Unable to initialize system"},
                     "Unable to load GUI font GUI/English.ttf: its outlines are CFF, not TrueType; Unable to "
                     "initialize system",
                     true},
        StartFailure{"NoOptionsFile",
                     Breakage::File,
                     {"Unable to read Options/Options.ini: No such file or directory", "Unable to load settings.",
                      "Unable to initialize system"},
                     "Unable to read Options/Options.ini: No such file or directory; Unable to load settings; Unable "
                     "to initialize system",
                     false,
                     "Options/Options.ini"},
        StartFailure{"NoCameraBlock",
                     Breakage::CameraBlockIsAFolder,
                     {"Unable to open the camera block \"{block}\" (a folder stands in its place)",
                      "Unable to create camera interface.", "Unable to initialize system"},
                     "Unable to open the camera block \"{block}\" (a folder stands in its place); Unable to create "
                     "camera interface; Unable to initialize system",
                     false},
        noGuiFile("NoButtonsAtlas", "GUI/Buttons.xml", "Unable to load GUI atlas GUI/Buttons.xml: No such file or directory"),
        noGuiFile("NoDialogAtlas", "GUI/Dialog.xml", "Unable to load GUI atlas GUI/Dialog.xml: No such file or directory"),
        noGuiFile("NoEditAtlas", "GUI/Edit.xml", "Unable to load GUI atlas GUI/Edit.xml: No such file or directory"),
        noGuiFile("NoButtonsImage", "GUI/Buttons.png", "Unable to load GUI image GUI/Buttons.png: No such file or directory"),
        noGuiFile("NoDialogImage", "GUI/Dialog.png", "Unable to load GUI image GUI/Dialog.png: No such file or directory"),
        noGuiFile("NoEditImage", "GUI/Edit.png", "Unable to load GUI image GUI/Edit.png: No such file or directory"),
        noGuiFile("NoGuiFont", "GUI/English.ttf", "Unable to load GUI font GUI/English.ttf: there is no such file"),
        noGuiFile("NoClickSound", "GUI/UI_Click.wav",
                  "Unable to load GUI sound GUI/UI_Click.wav: No such file or directory"),
        noWindow("NoNoticeSkin", "UI/English/UpgradeAvailable.xml", nullptr, false,
                 "Unable to create window UpgradeAvailableWindow: UI/English/UpgradeAvailable.xml: No such file or "
                 "directory"),
        noWindow("NoListSkin", "UI/English/LoadScene.xml", nullptr, true,
                 "Unable to create window LoadSceneWindow: UI/English/LoadScene.xml: No such file or directory"),
        noWindow("RefusedListSkin", "UI/English/LoadScene.xml", "<Window size=\"520,700\"><Gadget/></Window>\n", true,
                 "Unable to create window LoadSceneWindow: UI/English/LoadScene.xml:1: unknown control <Gadget>"),
        StartFailure{"NoDisplay",
                     Breakage::NoDisplay,
                     {"gameplay::Platform::create -- Failed to open the X display.",
                      "Unable to initialize platform"},
                     "gameplay::Platform::create -- Failed to open the X display; Unable to initialize platform",
                     false}),
    [](const auto& info) { return std::string(info.param.name); });

// One trainer at a time, and a second start ends with 1 saying nothing: no
// line on stderr, the first one's log left alone, nothing for scripts/run to
// explain. The first then ends in order through its buttons: 0, and nothing
// said either.
TEST_F(TrainerEnd, ASecondTrainerEndsWithOneAndSaysNothing)
{
    auto first = start({}, folder.path() / "first.txt");
    ASSERT_TRUE(first->started());
    const Window notice = x.waitFor("UpgradeAvailableWindow", 60);
    ASSERT_NE(notice, 0u) << "no upgrade notice";
    const std::string firstLog = read("Log.html");

    auto second = start({}, folder.path() / "second.txt");
    ASSERT_TRUE(second->started());
    EXPECT_EQ(second->wait(60s), 1);
    EXPECT_EQ(folder.read("second.txt"), "");
    EXPECT_EQ(read("Log.html"), firstLog);
    EXPECT_EQ(whyEnded(work(), 1), "");

    clickControl(notice, "UpgradeAvailable.xml", L"ButtonClose");
    const Window list = x.waitFor("LoadSceneWindow", 60);
    ASSERT_NE(list, 0u) << "no scene list";
    clickControl(list, "LoadScene.xml", L"ButtonExit");
    EXPECT_EQ(first->wait(60s), 0);
    EXPECT_EQ(trainerLines(folder.read("first.txt")), std::vector<std::string>{}) << folder.read("first.txt");
}

// scripts/run ends in scripts/start-program, run here as scripts/run runs it
// but with this build's trainer. The trainer's status is the script's, and a
// start that fails is explained after the trainer's own line.
TEST_F(TrainerEnd, StartProgramEndsWithTheTrainersStatus)
{
    fs::remove(work() / "Options" / "Options.ini");
    auto script = start({}, folder.path() / "stderr.txt", kStartProgram);
    ASSERT_TRUE(script->started());
    EXPECT_EQ(script->wait(60s), 1);
    const auto said = linesOf(folder.read("stderr.txt"));
    ASSERT_GE(said.size(), 2u) << folder.read("stderr.txt");
    EXPECT_EQ(said[said.size() - 2].rfind("Tremaven did not start: ", 0), 0u) << folder.read("stderr.txt");
    EXPECT_EQ(said.back().rfind("scripts/run: the trainer could not start;", 0), 0u) << folder.read("stderr.txt");
}

struct ScriptSignalCase {
    const char* name;
    int signal;
    bool atList;                     // past the notice, at the scene list
    bool display;                    // else under an X server of the script's own, driven
    int endedBy;                     // the signal the script ends by
    const char* checkout = nullptr;  // a folder the scripts are copied into; else the source tree's
};

void PrintTo(const ScriptSignalCase& c, std::ostream* out) { *out << c.name; }

class StartProgramBySignal : public TrainerEnd, public ::testing::WithParamInterface<ScriptSignalCase> {};

// The scripts as a clone in `checkout` (below the test's folder) holds them;
// its start-program.
std::string copyScripts(const TempFolder& folder, const std::string& checkout)
{
    const fs::path scripts = folder.path() / checkout / "scripts";
    fs::create_directories(scripts.parent_path());
    fs::copy(TREMAVEN_SOURCE_DIR "/scripts", scripts, fs::copy_options::recursive);
    return (scripts / "start-program").string();
}

// A signal sent to the script alone (a launcher, a service manager ending
// it) reaches the trainer, which ends in order (settings saved, log ended);
// the script waits for it and ends as it ended, and nothing it started is
// left running. Without a display the signal goes through the driver, and
// the X server of the script's own goes too; wherever the checkout lies.
TEST_P(StartProgramBySignal, ReachesTheTrainerAndNothingIsLeftRunning)
{
    const ScriptSignalCase& c = GetParam();
    Variables variables;
    if (!c.display)
        variables.push_back({"DISPLAY", ""});
    const std::string program = c.checkout ? copyScripts(folder, c.checkout) : kStartProgram;
    auto script = start(variables, folder.path() / "stderr.txt", program);
    ASSERT_TRUE(script->started());
    if (c.display) {
        const Window notice = x.waitFor("UpgradeAvailableWindow", 60);
        ASSERT_NE(notice, 0u) << "no upgrade notice";
        if (c.atList) {
            clickControl(notice, "UpgradeAvailable.xml", L"ButtonClose");
            ASSERT_NE(x.waitFor("LoadSceneWindow", 60), 0u) << "no scene list";
        }
    } else {
        // the driver passes a signal on at once: it is sent once the driver
        // has seen the notice (it saves its screenshot), so that the trainer
        // has set itself up and has settings to save
        const auto noticeSeen = [&] {
            std::error_code error;
            for (const auto& run : fs::directory_iterator(folder.path() / "screenshots", error))
                if (fs::exists(run.path() / "01-notice.png", error))
                    return true;
            return false;
        };
        ASSERT_TRUE(waitUntil(noticeSeen, 120s, 100ms)) << "no upgrade notice\n" << folder.read("stderr.txt");
    }
    // the trainer catches end signals before it starts its log
    ASSERT_TRUE(logShows("Logging started")) << "the trainer did not start";
    const ProcessTree tree(descendantsOf(script->pid()));
    bool trainerSeen = false;
    for (const Process& process : tree.processes())
        trainerSeen = trainerSeen || programOf(process) == fs::canonical(kProgram).string();
    ASSERT_TRUE(trainerSeen) << "no trainer under the script";

    ASSERT_EQ(::kill(script->pid(), c.signal), 0);
    EXPECT_EQ(script->wait(120s), -2) << "the script did not end by a signal\n" << folder.read("stderr.txt");
    EXPECT_EQ(script->endedBySignal(), c.endedBy);

    EXPECT_EQ(tree.runningAfter(30s), std::vector<std::string>{});
    EXPECT_EQ(read("ProgramSettings.ini"), "spacetostart = true\r\nzeta = Last One\r\n");
    const std::string log = read("Log.html");
    ASSERT_GE(log.size(), kLogEnd.size()) << log;
    EXPECT_EQ(log.substr(log.size() - kLogEnd.size()), kLogEnd) << log;
    EXPECT_EQ(log.find("Error: "), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Signals, StartProgramBySignal,
    ::testing::Values(ScriptSignalCase{"TermAtNotice", SIGTERM, false, true, SIGTERM},
                      ScriptSignalCase{"HupAtList", SIGHUP, true, true, SIGHUP},
                      ScriptSignalCase{"IntAtList", SIGINT, true, true, SIGINT},
                      ScriptSignalCase{"HupWithoutDisplay", SIGHUP, false, false, SIGHUP},
                      // the driver cannot catch INT: it is given TERM
                      ScriptSignalCase{"IntWithoutDisplay", SIGINT, false, false, SIGTERM},
                      // a path no pattern matches as it reads
                      ScriptSignalCase{"TermWithoutDisplayFromACopy", SIGTERM, false, false, SIGTERM, "c++ (copy)"}),
    [](const auto& info) { return std::string(info.param.name); });

// The processes whose working folder is `folder`, at this moment.
std::vector<std::string> runningIn(const fs::path& folder)
{
    const fs::path wanted = fs::canonical(folder);
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code error;
        if (fs::read_symlink(entry.path() / "cwd", error) == wanted && !error) {
            const auto stat = statOf(pid_t(std::stol(name)));
            if (stat && stat->state != 'Z' && stat->state != 'X')
                found.push_back(name + " " + programOf({pid_t(std::stol(name)), stat->started}));
        }
    }
    return found;
}

// A signal that comes while the script is still starting the program, before
// it first waits for it (here while it names the screenshots' folder), is
// passed on once the program runs, not held until the program has ended by
// itself: the driven run stops, the script ends by the signal, and nothing
// it started runs on. Run from a checkout whose path no pattern matches.
TEST_F(TrainerEnd, StartProgramPassesOnASignalThatCameBeforeItsFirstWait)
{
    const std::string program = copyScripts(folder, "c++ (copy)");
    // date(1) stands in: it holds the script there until the test says go
    const fs::path asked = folder.path() / "asked", go = folder.path() / "go";
    folder.write("bin/date", "#!/bin/sh\n: > '" + asked.string() + "'\nfor i in $(seq 1200); do\n  [ -e '" +
                                 go.string() + "' ] && exec /bin/date \"$@\"\n  sleep 0.05\ndone\nexit 1\n");
    fs::permissions(folder.path() / "bin" / "date", fs::perms::owner_all, fs::perm_options::add);
    const char* path = std::getenv("PATH");
    auto script = start({{"DISPLAY", ""}, {"PATH", (folder.path() / "bin").string() + ":" + (path ? path : "")}},
                        folder.path() / "stderr.txt", program);
    ASSERT_TRUE(script->started());
    waitUntil([&] { return fs::exists(asked) || !script->running(); }, 60s, 20ms);
    ASSERT_TRUE(fs::exists(asked)) << "the script did not name its screenshots' folder\n" << folder.read("stderr.txt");

    ASSERT_EQ(::kill(script->pid(), SIGTERM), 0);
    folder.write("go", "");
    EXPECT_EQ(script->wait(120s), -2) << "the script did not end by a signal\n" << folder.read("stderr.txt");
    EXPECT_EQ(script->endedBySignal(), SIGTERM);

    std::vector<std::string> running;
    waitUntil([&] { return (running = runningIn(work())).empty(); }, 30s, 50ms);
    EXPECT_EQ(running, std::vector<std::string>{});
    std::error_code error;
    for (const auto& run : fs::directory_iterator(folder.path() / "screenshots", error))
        EXPECT_FALSE(fs::exists(run.path() / "03-start-panel.png")) << "the run went on: " << run.path();
}

}  // namespace
