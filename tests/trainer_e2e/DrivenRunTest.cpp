// The run without a display, as scripts/run makes it: scripts/start-program
// starts the trainer under an X server of its own, and scripts/drive-trainer
// plays the sample scene through it and leaves through the list's Exit. In a
// user's folder the sample need not be the list's first row, and a scene
// that played without all it names puts a problem line into the list, which
// moves its buttons down; the run still plays the sample and ends with 0.
// A run that cannot take the scene through ends non-zero, and the driver's
// line names the step and the last error in Log.html.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/LogEntry.h"
#include "support/ScreenProbe.h"
#include "support/TempFolder.h"
#include "support/TrainerRun.h"

#include <cairo.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string kProgram = TREMAVEN_BINARY_DIR "/trainer/Tremaven";
const std::string kStartProgram = TREMAVEN_SOURCE_DIR "/scripts/start-program";

// A scene the trainer lists but cannot play: its one branch names a video
// that is not there. Were the driver to load it, the log would name it.
std::string unplayableScene(const std::string& name)
{
    return "<Scene>\n\t<Name>" + name +
           "</Name>\n\t<FirstBranch>Start</FirstBranch>\n\t<Branch>\n\t\t<ID>Start</ID>\n\t\t<Filename>Missing.ogv"
           "</Filename>\n\t</Branch>\n</Scene>\n";
}

struct DrivenCase {
    const char* name;
    std::vector<std::string> unplayable;  // scene files under Scenes/ the list shows, each unplayable
    std::vector<std::string> unlisted;    // files under Scenes/ that make folders the list does not show
    std::vector<std::string> removed;     // from the working folder
    std::vector<std::string> logged;      // lines Log.html must hold
};

void PrintTo(const DrivenCase& c, std::ostream* out) { *out << c.name; }

class DrivenRun : public ::testing::TestWithParam<DrivenCase> {};

// The number painted into the picture of a screenshot the driver saved
// (the game window fills the screen); -1 when none reads.
int frameShown(const fs::path& png)
{
    cairo_surface_t* surface = cairo_image_surface_create_from_png(png.c_str());
    int number = -1;
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        const screen::Pixels pixels{cairo_image_surface_get_data(surface), cairo_image_surface_get_width(surface),
                                    cairo_image_surface_get_height(surface), cairo_image_surface_get_stride(surface)};
        number = screen::frameNumber(pixels, screen::videoBox(pixels.width, pixels.height));
    }
    cairo_surface_destroy(surface);
    return number;
}

// scripts/start-program without a display in the working folder staged in
// `folder`, with stderr into folder/stderr.txt; its status, -1 when it did
// not end in time.
int driveSample(const TempFolder& folder)
{
    trainer_run::CameraRing ring(trainer_run::uniqueName("TremavenDriven"));
    if (!ring.ok())
        return -1;
    auto variables = trainer_run::runEnvironment(folder.path(), ring.name());
    variables.push_back({"DISPLAY", ""});
    ChildProcess script(kStartProgram, {kProgram}, folder.path() / "app" / "bin", variables,
                        folder.path() / "stderr.txt");
    return script.started() ? script.wait(240s) : -1;
}

TEST_P(DrivenRun, PlaysTheSampleByItsNameAndEndsThroughExit)
{
    const DrivenCase& c = GetParam();
    TempFolder folder;
    ASSERT_TRUE(trainer_run::stageWorkFolder(TREMAVEN_BINARY_DIR "/stage", folder.path(), TREMAVEN_SOURCE_DIR));
    const fs::path work = folder.path() / "app" / "bin";
    for (const std::string& scene : c.unplayable)
        folder.write("app/bin/Scenes/" + scene, unplayableScene(fs::path(scene).parent_path().string()));
    for (const std::string& file : c.unlisted)
        folder.write("app/bin/Scenes/" + file, file.ends_with("Replaced") ? "" : unplayableScene("Unlisted"));
    for (const std::string& file : c.removed)
        ASSERT_TRUE(fs::remove(work / file)) << file;

    EXPECT_EQ(driveSample(folder), 0) << folder.read("stderr.txt");

    const std::string log = folder.read("app/bin/Log.html");
    EXPECT_EQ(log.find("Missing.ogv"), std::string::npos) << "another scene was loaded\n" << log;
    for (const std::string& line : c.logged)
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;

    // the screenshot taken while the scene played shows one of the sample's
    // branches (Intro 0, Left 1000, Right 2000)
    std::vector<fs::path> runs;
    for (const auto& entry : fs::directory_iterator(folder.path() / "screenshots"))
        runs.push_back(entry.path());
    ASSERT_EQ(runs.size(), 1u);
    const int frame = frameShown(runs[0] / "04-playing-miss.png");
    EXPECT_GE(frame, 0) << "no frame of the sample on screen while it played";
    EXPECT_LT(frame, 3000);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, DrivenRun,
    ::testing::Values(
        DrivenCase{"ASceneBeforeTheSampleNamesAMissingVideo", {"Aardvark/Scene.xml"}, {}, {}, {}},
        // the sample's last branch has no video: it plays, and the list shows
        // its problem line when the driver comes back to it for Exit
        DrivenCase{"TheSampleLoadsWithAProblem",
                   {"Aardvark/Scene.xml"},
                   {},
                   {"Scenes/Sample/Right.ogv"},
                   {"Branch Right has no playable video"}},
        // more scenes before it than the list shows at once, in the list's
        // order (letters of either case alike, then bytes; hidden folders and
        // a scene file named in other letters count), among folders the list
        // does not show
        DrivenCase{"ManyScenesSortAroundTheSample",
                   [] {
                       std::vector<std::string> scenes = {".hidden/Scene.xml", "_first/Scene.xml",
                                                          "aardvark/scene.XML", "SAMPLE/Scene.xml",
                                                          "Samples/Scene.xml",  "Zulu/Scene.xml"};
                       for (int i = 0; i < 32; ++i)
                           scenes.push_back("Drill " + std::to_string(100 + i) + "/Scene.xml");
                       return scenes;
                   }(),
                   {"Notes/Notes.txt", "Old/Scene.xml", "Old/Replaced", "Ready/Scene.xml/Scene.xml"},
                   {},
                   {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailedCase {
    const char* name;
    const char* file;                              // in the working folder
    std::function<std::string(std::string)> edit;  // of that file's bytes
    std::string says;                              // the driver's line up to the log's part, a pattern
};

void PrintTo(const FailedCase& c, std::ostream* out) { *out << c.name; }

class DrivenRunFails : public ::testing::TestWithParam<FailedCase> {};

// The line of `text` that starts with `start`; empty when none does.
std::string lineStarting(const std::string& text, const std::string& start)
{
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(start, 0) == 0)
            return line;
    return {};
}

TEST_P(DrivenRunFails, EndsNonZeroNamingTheStepAndTheLastError)
{
    const FailedCase& c = GetParam();
    TempFolder folder;
    ASSERT_TRUE(trainer_run::stageWorkFolder(TREMAVEN_BINARY_DIR "/stage", folder.path(), TREMAVEN_SOURCE_DIR));
    const std::string file = std::string("app/bin/") + c.file;
    folder.write(file, c.edit(folder.read(file)));

    const int status = driveSample(folder);
    const std::string errors = folder.read("stderr.txt");
    EXPECT_NE(status, 0) << errors;
    EXPECT_NE(status, -1) << "the run did not end\n" << errors;

    // the line names the step and what went wrong, then the last error
    // entry of the page, or that there is none
    const std::string line = lineStarting(errors, "drive-trainer: at ");
    const size_t end = line.find("; ");
    ASSERT_NE(end, std::string::npos) << errors;
    EXPECT_THAT(line.substr(0, end), ::testing::MatchesRegex(c.says));
    const std::string named = line.substr(end + 2), lastError = "Log.html's last error: ";
    const std::string log = folder.read("app/bin/Log.html"), errorFont = "<FONT COLOR=#FF0000>";
    if (named.rfind(lastError, 0) == 0) {
        const size_t at = log.rfind(errorFont + errorEntry(named.substr(lastError.size())));
        ASSERT_NE(at, std::string::npos) << named << "\n" << log;
        EXPECT_EQ(log.rfind(errorFont + "Error: "), at) << "not the last error\n" << log;
    } else {
        EXPECT_EQ(named, "Log.html holds no error");
        EXPECT_EQ(log.find(errorFont + "Error: "), std::string::npos) << log;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Folders, DrivenRunFails,
    ::testing::Values(
        // the scene cannot start: the list goes and comes back (with the
        // upgrade notice first)
        FailedCase{"JunkReviewForm", "res/Dialogs/AAR.form",
                   [](std::string) { return trainer_run::junk(); },
                   "drive-trainer: at the start panel: the scene list showed again after Load Scene: the scene did "
                   "not play"},
        // a Load Scene button that takes no click: the list stays
        FailedCase{"ListStaysAfterLoadScene", "UI/English/LoadScene.xml",
                   [](std::string skin) {
                       const std::string button = "<Button name=\"ButtonLoadScene\"";
                       const size_t at = skin.find(button);
                       return at == std::string::npos ? skin
                                                      : skin.insert(at + button.size(), " enabled=\"false\"");
                   },
                   "drive-trainer: at Load Scene: the scene list did not go within [0-9]+ s"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
