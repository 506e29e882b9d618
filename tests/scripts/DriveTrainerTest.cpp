// scripts/drive-trainer with a trainer that ends before it shows a window:
// the driver ends with the trainer's status (1 when that was 0: a driven
// run that never reached Exit did not succeed) and one line naming the step,
// the status and the last error of Log.html as the page's reader sees it.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "StandIns.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/Wait.h"

namespace fs = std::filesystem;

namespace {

// One entry of the page as the trainer's log writes it.
std::string entry(const std::string& level, const std::string& text)
{
    const std::string font = level == "Error" ? "<FONT COLOR=#FF0000>Error: "
                             : level == "Warning" ? "<FONT COLOR=#FFFF00>Warning: "
                                                  : "<FONT COLOR=#00FF00>";
    return "<FONT COLOR=#FFFFFF>[03:58:20 PM]</FONT> " + font + text + "</FONT><BR>";
}

std::string page(const std::string& entries)
{
    return "<HTML><HEAD><TITLE>Log Output</TITLE></HEAD><BODY BGCOLOR=#00001F>" + entries + "</BODY></HTML>\r\n";
}

struct EndCase {
    const char* name;
    std::string log;   // Log.html in the working folder; empty: none
    int status;        // the trainer's
    int driverStatus;  // the driver's
    std::string says;  // after "the trainer ended with status N; "
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

class DriveTrainerEnded : public ::testing::TestWithParam<EndCase> {};

}  // namespace

TEST_P(DriveTrainerEnded, NamesTheStepTheStatusAndTheLastError)
{
    const EndCase& c = GetParam();
    TempFolder folder;
    fs::create_directories(folder.path() / "work");
    if (!c.log.empty())
        folder.write("work/Log.html", c.log);
    writeProgram(folder, "Tremaven", "exit " + std::to_string(c.status) + "\n");

    // no display: every look for a window finds none
    ChildProcess driver(TREMAVEN_SOURCE_DIR "/scripts/drive-trainer",
                        {(folder.path() / "Tremaven").string(), (folder.path() / "shots").string()},
                        folder.path() / "work", {{"DISPLAY", ""}}, folder.path() / "stderr.txt");
    ASSERT_TRUE(driver.started());
    EXPECT_EQ(driver.wait(kWaitBound), c.driverStatus);
    EXPECT_EQ(folder.read("stderr.txt"), "drive-trainer: screenshots\ndrive-trainer: at the first window: the trainer "
                                         "ended with status " +
                                             std::to_string(c.status) + "; " + c.says + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Pages, DriveTrainerEnded,
    ::testing::Values(
        EndCase{"NoPage", "", 1, 1, "there is no Log.html"},
        EndCase{"NoError",
                page(entry("Information", "Logging started") + entry("Warning", "Unable to find &lt;font&gt;")),
                255, 255, "Log.html holds no error"},
        // the last entry of level Error, not the last entry; its escapes
        // undone, "&amp;lt;" being the text "&lt;"
        EndCase{"LastErrorUnescaped",
                page(entry("Information", "Logging started") + entry("Error", "Unable to load forms") +
                     entry("Error", "Unable to load &lt;GUI/A&amp;B.xml&gt;: &amp;lt; &amp;amp; stay") +
                     entry("Warning", "Unable to find a font")),
                1, 1, "Log.html's last error: Unable to load <GUI/A&B.xml>: &lt; &amp; stay"},
        // a trainer that ends with 0 before Exit ends no driven run well;
        // an entry's line break (CR LF on the page) reads as a blank
        EndCase{"EndedWithZeroAfterAnErrorOverTwoLines",
                page(entry("Error", "Unable to load scene\r\nin Scenes/Sample") + entry("Information", "Logging ended")),
                0, 1, "Log.html's last error: Unable to load scene in Scenes/Sample"}),
    [](const auto& info) { return std::string(info.param.name); });
