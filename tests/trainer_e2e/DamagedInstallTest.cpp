// The real trainer with one file of its installation cut short, filled with
// junk or missing, found where it is found. At the start the trainer ends
// as every start that fails: 1, one line on stderr naming the file, the log
// with the reason, the sound device closed (OpenAL, whose errors are
// printed, would say so at exit). At a scene's start a file it cannot open,
// or a file of the review's form that lacks what the review uses, is named
// on the scene list's line and in the log, not blamed on the scene, and
// nothing reaches stderr; one the engine cannot decode ends the program as
// the engine ends it (-1, its own line), the file and reason in the log and
// no library's stray lines on stderr. Each case starts one trainer in a copy of the staged
// installation without the scenes' videos (none is played), on an X server
// of its own: the trainer looks for its window by class and title, and on a
// shared server it can find another case's, gone a moment later, whose X
// error would reach stderr.
#include <gtest/gtest.h>

#include "support/LogEntry.h"
#include "support/PrivateXServer.h"
#include "support/TempFolder.h"
#include "support/TrainerRun.h"
#include "support/Wait.h"

// Last: Xlib's macros (None, Status...) must not meet the headers above.
#include "support/XDriver.h"
#include "support/SceneListLine.h"

#include <chrono>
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
const std::string kJunk = trainer_run::junk();

// NameDeleted: the first "name = value" line's name deleted, as a slip in
// an editor leaves it.
enum class Damage { Cut, Junk, Missing, NameDeleted };

class Installation : public ::testing::Test {
protected:
    Installation() : ring(trainer_run::uniqueName("TremavenInstall")) {}

    void SetUp() override
    {
        ASSERT_TRUE(ring.ok()) << "camera block " << ring.name();
        ASSERT_TRUE(trainer_run::copyInstallation(TREMAVEN_BINARY_DIR "/stage", folder.path()));
        // straight to the scene list
        folder.write("app/bin/Options/SystemOptions.ini", "[Options]\nShowNotification = false\n");
        environment = trainer_run::runEnvironment(folder.path(), ring.name());
        // OpenAL says its errors, among them a device left open at exit
        environment.push_back({"ALSOFT_LOGLEVEL", "1"});
    }

    fs::path work() const { return folder.path() / "app" / "bin"; }
    std::string read(const std::string& relative) const { return folder.read("app/bin/" + relative); }
    std::string errors() const { return folder.read("stderr.txt"); }

    void damage(const std::string& file, Damage how)
    {
        const fs::path path = work() / file;
        ASSERT_TRUE(fs::is_regular_file(path)) << file << " is not installed";
        const std::string bytes = read(file);
        fs::remove(path);
        if (how == Damage::Cut)
            folder.write("app/bin/" + file, bytes.substr(0, bytes.size() / 2));
        else if (how == Damage::Junk)
            folder.write("app/bin/" + file, kJunk);
        else if (how == Damage::NameDeleted) {
            const size_t equals = bytes.find(" = ");
            ASSERT_NE(equals, std::string::npos) << file << " holds no named value";
            const size_t name = bytes.find_first_not_of(" \t", bytes.rfind('\n', equals) + 1);
            folder.write("app/bin/" + file, bytes.substr(0, name) + bytes.substr(equals + 1));
        }
    }

    std::unique_ptr<ChildProcess> start()
    {
        return std::make_unique<ChildProcess>(kProgram, std::vector<std::string>{}, work(), environment,
                                              folder.path() / "stderr.txt");
    }

    // Each line an error entry of the log, in this order.
    void expectLogged(const std::vector<std::string>& lines)
    {
        const std::string log = read("Log.html");
        size_t at = 0;
        for (const std::string& line : lines) {
            const size_t found = log.find(errorEntry(line), at);
            EXPECT_NE(found, std::string::npos) << line << "\n" << log;
            at = found == std::string::npos ? at : found;
        }
    }

    // The log was ended as the program went, whichever way it went.
    void expectLogEnded()
    {
        const std::string log = read("Log.html");
        EXPECT_EQ(log.substr(log.size() - std::min(log.size(), kLogEnd.size())), kLogEnd) << log;
    }

    PrivateXServer server;
    TempFolder folder;
    trainer_run::CameraRing ring;
    std::vector<std::pair<std::string, std::string>> environment;
};

// ------------------------------------------------------------ at the start

struct StartCase {
    const char* name;
    const char* file;
    Damage damage;
    std::vector<std::string> logged;  // the log's error lines, in order
    std::string said;                 // the stderr line's words for them
};

void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }

// A GUI image cut short: libpng stops reading it.
StartCase cutImage(const char* name, const char* file)
{
    const std::string reason = std::string("Failed to set up error handling for reading PNG file '") + file + "'";
    return {name,
            file,
            Damage::Cut,
            {"gameplay::Image::create -- " + reason + ".", "libpng: Error reading PNG. The file is cut short.",
             std::string("Unable to load GUI image ") + file, "Unable to initialize system"},
            "gameplay::Image::create -- " + reason + "; libpng: Error reading PNG. The file is cut short; Unable to load GUI "
                "image " + file + "; Unable to initialize system"};
}

// A GUI image of junk: it does not begin as a PNG does.
StartCase junkImage(const char* name, const char* file)
{
    const std::string reason = std::string("Failed to load file '") + file + "'; not a valid PNG";
    return {name,
            file,
            Damage::Junk,
            {"gameplay::Image::create -- " + reason + ".", std::string("Unable to load GUI image ") + file,
             "Unable to initialize system"},
            "gameplay::Image::create -- " + reason + "; Unable to load GUI image " + file +
                "; Unable to initialize system"};
}

class StartWithDamagedFile : public Installation, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartWithDamagedFile, EndsWithOneAndOneLineNamingTheFile)
{
    const StartCase& c = GetParam();
    damage(c.file, c.damage);
    auto trainer = start();
    ASSERT_TRUE(trainer->started());
    EXPECT_EQ(trainer->wait(90s), 1);

    EXPECT_EQ(errors(), "Tremaven did not start: " + c.said + "; see " + (fs::canonical(work()) / "Log.html").string() +
                            "\n");
    expectLogged(c.logged);
    expectLogEnded();
}

INSTANTIATE_TEST_SUITE_P(
    Files, StartWithDamagedFile,
    ::testing::Values(
        cutImage("ButtonsImageCut", "GUI/Buttons.png"), junkImage("ButtonsImageJunk", "GUI/Buttons.png"),
        cutImage("DialogImageCut", "GUI/Dialog.png"), junkImage("DialogImageJunk", "GUI/Dialog.png"),
        cutImage("EditImageCut", "GUI/Edit.png"), junkImage("EditImageJunk", "GUI/Edit.png"),
        // the engine's words for a sound cut short do not name it
        StartCase{"ClickSoundCut",
                  "GUI/UI_Click.wav",
                  Damage::Cut,
                  {"gameplay::AudioBuffer::loadWav -- Failed to load wave file; file is missing data.",
                   "Unable to load GUI sound GUI/UI_Click.wav", "Unable to initialize system"},
                  "gameplay::AudioBuffer::loadWav -- Failed to load wave file; file is missing data; Unable to load "
                  "GUI sound GUI/UI_Click.wav; Unable to initialize system"},
        StartCase{"ClickSoundJunk",
                  "GUI/UI_Click.wav",
                  Damage::Junk,
                  {"gameplay::AudioBuffer::create -- Unsupported audio file: GUI/UI_Click.wav",
                   "Unable to load GUI sound GUI/UI_Click.wav", "Unable to initialize system"},
                  "gameplay::AudioBuffer::create -- Unsupported audio file: GUI/UI_Click.wav; Unable to load GUI "
                  "sound GUI/UI_Click.wav; Unable to initialize system"},
        // read as the game is made, before the platform
        StartCase{"ConfigNameDeleted",
                  "game.config",
                  Damage::NameDeleted,
                  {"gameplay::Properties::readProperties -- Error parsing properties file: attribute without name.",
                   "Unable to load game.config", "Unable to create main menu interface"},
                  "gameplay::Properties::readProperties -- Error parsing properties file: attribute without name; "
                  "Unable to load game.config; Unable to create main menu interface"},
        StartCase{"NoSpriteShader",
                  "res/shaders/sprite.frag",
                  Damage::Missing,
                  {"gameplay::Effect::createFromFile -- Failed to read fragment shader from file "
                   "'res/shaders/sprite.frag'.",
                   "res/shaders/sprite.frag: No such file or directory", "Unable to initialize system"},
                  "gameplay::Effect::createFromFile -- Failed to read fragment shader from file "
                  "'res/shaders/sprite.frag'; res/shaders/sprite.frag: No such file or directory; Unable to "
                  "initialize system"}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------- at a scene's start

// The scene list, driven on the case's X server.
class SceneStart : public Installation {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Installation::SetUp());
        ASSERT_TRUE(x.ok()) << "no X display";
        DuiLib::headless::use();
    }

    // The trainer started with `file` damaged, and Load Scene pressed in its
    // list.
    void loadSceneWith(const char* file, Damage how)
    {
        ASSERT_NO_FATAL_FAILURE(damage(file, how));
        trainer = start();
        ASSERT_TRUE(trainer->started());
        const Window list = x.waitFor("LoadSceneWindow", 60);
        ASSERT_NE(list, 0u) << "no scene list\n" << errors();
        ASSERT_TRUE(clickControl(x, list, "LoadScene.xml", L"ButtonLoadScene"));
    }

    XDriver x;
    std::unique_ptr<ChildProcess> trainer;
};

struct FileCase {
    const char* name;
    const char* file;
    Damage damage;
    const char* reason;               // why it is named; null: the parser's words
    std::vector<std::string> callers;  // the fixed lines that follow, in order
};

void PrintTo(const FileCase& c, std::ostream* out) { *out << c.name; }

class SceneStartWithoutFile : public SceneStart, public ::testing::WithParamInterface<FileCase> {};

// Every scene needs the file: the list comes back naming it, not the scene,
// and the log names it with why it could not be loaded, before the lines of
// the step it stopped.
TEST_P(SceneStartWithoutFile, NamesTheFileInTheListAndTheLog)
{
    const FileCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(loadSceneWith(c.file, c.damage));
    const std::string last = c.callers.back();
    ASSERT_TRUE(waitUntil([&] { return read("Log.html").find(errorEntry(last)) != std::string::npos; }, 60s, 50ms))
        << "the run was not refused\n" << read("Log.html");
    const std::string named = std::string("Unable to load ") + c.file + ": ";
    std::vector<std::string> lines = c.callers;
    if (c.reason) {
        lines.insert(lines.begin(), named + c.reason);
    } else {
        const std::string log = read("Log.html");
        const size_t at = log.find("Error: " + named);
        ASSERT_NE(at, std::string::npos) << log;
        const size_t end = log.find("</FONT>", at);
        lines.insert(lines.begin(), log.substr(at + 7, end - at - 7));
        EXPECT_GT(end - at - 7, named.size()) << "no reason given\n" << log;
    }
    expectLogged(lines);

    const Window list = x.waitFor("LoadSceneWindow", 60);
    ASSERT_NE(list, 0u) << "the list did not come back";
    const DuiLib::Rect window = x.geometry(list);
    DuiLib::Rect where;
    const auto wanted = drawnLine({window.width(), window.height()},
                                  std::string("The installation is damaged (see Log.html): ") + c.file, where);
    ASSERT_FALSE(wanted.empty()) << "the line does not fit the list";
    const auto blamingScene =
        drawnLine({window.width(), window.height()}, "The scene could not be opened (see Log.html for the reason): Sample",
                  where);
    ASSERT_NE(wanted, blamingScene) << "the two lines cannot be told apart";
    std::vector<uint32_t> shown;
    EXPECT_TRUE(waitUntil([&] { return (shown = shownLine(x, list, where)) == wanted; }, 30s, 50ms))
        << (shown == blamingScene ? "the line blames the scene" : "the line is not the file's");

    // the line moves the buttons down
    ASSERT_TRUE(clickControl(x, list, "LoadScene.xml", L"ButtonExit", L"LoadError"));
    EXPECT_EQ(trainer->wait(60s), 0);
    // the engine was never given the file, and no library said a word
    EXPECT_EQ(errors(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Files, SceneStartWithoutFile,
    ::testing::Values(
        FileCase{"NoReviewLayout",
                 "GUI/AARDialog.xml",
                 Damage::Missing,
                 "No such file or directory",
                 {"Unable to load AAR dialog", "Unable to load AAR dialog", "Unable to load forms"}},
        FileCase{"JunkReviewLayout",
                 "GUI/AARDialog.xml",
                 Damage::Junk,
                 nullptr,
                 {"Unable to load AAR dialog", "Unable to load AAR dialog", "Unable to load forms"}},
        FileCase{"NoTransitionLayout",
                 "GUI/Transition.xml",
                 Damage::Missing,
                 "No such file or directory",
                 {"Unable to create GUI dialog", "Unable to load transition dialog", "Unable to load forms"}},
        FileCase{"JunkTransitionLayout",
                 "GUI/Transition.xml",
                 Damage::Junk,
                 nullptr,
                 {"Unable to create GUI dialog", "Unable to load transition dialog", "Unable to load forms"}},
        FileCase{"NoShotSound",
                 "res/Sounds/Shot.wav",
                 Damage::Missing,
                 "No such file or directory",
                 {"Unable to load shot sound", "Unable to load sounds"}},
        FileCase{"NoShotTexture",
                 "res/Textures/Shot.png",
                 Damage::Missing,
                 "No such file or directory",
                 {"Unable to load shot texture", "Unable to load textures"}},
        FileCase{"NoReviewForm",
                 "res/Dialogs/AAR.form",
                 Damage::Missing,
                 "No such file or directory",
                 {"Unable to load AAR form", "Unable to load forms"}},
        // the review form's own files: what it names, and what the review uses of them
        FileCase{"JunkReviewForm",
                 "res/Dialogs/AAR.form",
                 Damage::Junk,
                 "it holds no form",
                 {"Unable to load AAR form", "Unable to load forms"}},
        FileCase{"CutReviewForm",
                 "res/Dialogs/AAR.form",
                 Damage::Cut,
                 "it has no slider \"videoPosition\"",
                 {"Unable to load AAR form", "Unable to load forms"}},
        FileCase{"NoPlayIcon",
                 "res/Dialogs/play.png",
                 Damage::Missing,
                 "No such file or directory",
                 {"Unable to load AAR form", "Unable to load forms"}},
        FileCase{"NoPauseIcon",
                 "res/Dialogs/pause.png",
                 Damage::Missing,
                 "No such file or directory",
                 {"Unable to load AAR form", "Unable to load forms"}},
        FileCase{"NoReviewTheme",
                 "res/Dialogs/aar.theme",
                 Damage::Missing,
                 "No such file or directory",
                 {"Unable to load AAR form", "Unable to load forms"}},
        FileCase{"JunkReviewTheme",
                 "res/Dialogs/aar.theme",
                 Damage::Junk,
                 "it holds no theme",
                 {"Unable to load AAR form", "Unable to load forms"}},
        FileCase{"CutReviewTheme",
                 "res/Dialogs/aar.theme",
                 Damage::Cut,
                 "it has no style \"Form\"",
                 {"Unable to load AAR form", "Unable to load forms"}},
        FileCase{"NoReviewAtlas",
                 "res/Dialogs/aar.png",
                 Damage::Missing,
                 "No such file or directory",
                 {"Unable to load AAR form", "Unable to load forms"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct FatalCase {
    const char* name;
    const char* file;
    Damage damage;
    std::string engineLine;           // the engine's own, on stderr
    std::vector<std::string> logged;  // the log's error lines, in order
};

void PrintTo(const FatalCase& c, std::ostream* out) { *out << c.name; }

class SceneStartWithBrokenFile : public SceneStart, public ::testing::WithParamInterface<FatalCase> {};

// What the engine's loaders cannot decode ends the program as the engine
// ends it, with its line the only one on stderr; the log has the file and
// the reason.
TEST_P(SceneStartWithBrokenFile, EndsAsTheEngineEndsWithTheReasonInTheLog)
{
    const FatalCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(loadSceneWith(c.file, c.damage));
    EXPECT_EQ(trainer->wait(90s), 255);
    EXPECT_EQ(errors(), c.engineLine + "\n");
    expectLogged(c.logged);
    expectLogEnded();
}

INSTANTIATE_TEST_SUITE_P(
    Files, SceneStartWithBrokenFile,
    ::testing::Values(
        FatalCase{"JunkPlayIcon",
                  "res/Dialogs/play.png",
                  Damage::Junk,
                  "gameplay::Image::create -- Failed to load file 'res/Dialogs/play.png'; not a valid PNG.",
                  {"gameplay::Image::create -- Failed to load file 'res/Dialogs/play.png'; not a valid PNG.",
                   "Unable to load res/Dialogs/AAR.form"}},
        FatalCase{"CutShotTexture",
                  "res/Textures/Shot.png",
                  Damage::Cut,
                  "gameplay::Image::create -- Failed to set up error handling for reading PNG file "
                  "'res/Textures/Shot.png'.",
                  {"gameplay::Image::create -- Failed to set up error handling for reading PNG file "
                   "'res/Textures/Shot.png'.",
                   "libpng: Error reading PNG. The file is cut short.", "Unable to load res/Textures/Shot.png"}},
        // a line of the review's theme the engine cannot parse: the theme named, and the form it was read for
        FatalCase{"ReviewThemeNameDeleted",
                  "res/Dialogs/aar.theme",
                  Damage::NameDeleted,
                  "gameplay::Properties::readProperties -- Error parsing properties file: attribute without name.",
                  {"gameplay::Properties::readProperties -- Error parsing properties file: attribute without name.",
                   "Unable to load res/Dialogs/aar.theme", "Unable to load res/Dialogs/AAR.form"}},
        FatalCase{"CutShotSound",
                  "res/Sounds/Shot.wav",
                  Damage::Cut,
                  "gameplay::AudioBuffer::loadWav -- Failed to load wave file; file is missing data.",
                  {"gameplay::AudioBuffer::loadWav -- Failed to load wave file; file is missing data.",
                   "Unable to load res/Sounds/Shot.wav"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
