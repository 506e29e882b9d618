// The review's form and the files it names, each damaged in the working
// folder as an installation can be (gone, junk, cut short, a part edited
// away): no run is made, the scene list is told the file (never the scene),
// the log says which file and why before the steps it stopped, and the
// engine, never given the bad file, says nothing on stderr.
#include <filesystem>

#include "GameTestSupport.h"
#include "support/LogEntry.h"

using namespace gametest;

namespace {

// Edits of a shipped file's text. Each fails the test when the text it
// looks for is gone (the shipped file changed), rather than edit nothing.
std::string cutAfter(const std::string& text, const std::string& mark)
{
    const size_t at = text.find(mark);
    EXPECT_NE(at, std::string::npos) << mark;
    return at == std::string::npos ? text : text.substr(0, at + mark.size());
}

std::string replaced(const std::string& text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.substr(0, at) + to + text.substr(at + from.size());
}

// The block of the namespace that begins at `head` ("image pauseButton"), to its closing brace.
std::string withoutBlock(const std::string& text, const std::string& head)
{
    const size_t at = text.find(head);
    const size_t open = text.find('{', at);
    EXPECT_NE(at, std::string::npos) << head;
    if (at == std::string::npos || open == std::string::npos)
        return text;
    size_t end = open;
    for (int depth = 0; end < text.size(); ++end) {
        depth += text[end] == '{' ? 1 : text[end] == '}' ? -1 : 0;
        if (depth == 0)
            break;
    }
    return text.substr(0, at) + text.substr(end + 1);
}

const std::string kJunk = [] {
    std::string junk;
    for (int i = 0; i < 100; ++i)
        junk += "junk, not a file of the trainer's ";
    return junk;
}();

struct Damage {
    const char* name;
    const char* file;                          // under res/Dialogs/; the list and the log name it
    std::string (*edit)(const std::string&);  // the file's new text; null: the file removed
    const char* reason;
    friend void PrintTo(const Damage& d, std::ostream* out) { *out << d.name; }
};

class ReviewFiles : public GameTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(ReviewFiles, NameTheFileAndStopTheRunQuietly)
{
    const Damage& d = GetParam();
    const std::string path = std::string("res/Dialogs/") + d.file;
    if (d.edit) {
        folder.write(path, d.edit(folder.read(path)));
    } else {
        ASSERT_TRUE(std::filesystem::remove(path)) << path;
    }
    takeLogText();

    GameMain::NoRun failure;
    testing::internal::CaptureStderr();
    const bool made = makeRun(&failure);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(made);
    EXPECT_EQ(said, "") << "the engine was given the bad file";
    EXPECT_EQ(failure.key, "InstallFileFailed");
    EXPECT_EQ(failure.file, path);
    const std::string log = takeLogText();
    size_t at = 0;
    for (const std::string& line : {"Unable to load " + path + ": " + d.reason,
                                    std::string("Unable to load AAR form"), std::string("Unable to load forms")}) {
        const size_t found = log.find(errorEntry(line), at);
        ASSERT_NE(found, std::string::npos) << line << " in order in:\n" << log;
        at = found;
    }
    EXPECT_TRUE(player->calls.empty()) << "the scene was loaded";
}

// A style for the slider in the hover state whose parts lack the track.
std::string hoverWithoutTrack(const std::string& theme)
{
    std::string list = "    imageList hoverParts\n    {\n";
    for (const char* image : {"marker", "minCap", "maxCap"})
        list += std::string("        image ") + image + "\n        {\n            region = 0, 0, 8, 8\n        }\n";
    list += "    }\n\n    style Slider";
    const std::string hover = "imageList = sliderParts\n        }\n        stateHover\n        {\n"
                              "            imageList = hoverParts\n        }";
    return replaced(replaced(theme, "imageList = sliderParts\n        }", hover), "    style Slider", list);
}

INSTANTIATE_TEST_SUITE_P(
    Damaged, ReviewFiles,
    ::testing::Values(
        Damage{"FormJunk", "AAR.form", [](const std::string&) { return kJunk; }, "it holds no form"},
        Damage{"FormCutInThePlayButton", "AAR.form",
               [](const std::string& t) { return cutAfter(t, "image playButton\n    {"); },
               "it has no slider \"videoPosition\""},
        Damage{"FormCutInARegion", "AAR.form",
               [](const std::string& t) { return cutAfter(t, "srcRegion = 0, 0, 2"); },
               "the srcRegion of \"playButton\" is not four numbers"},
        Damage{"FormWithoutTheme", "AAR.form",
               [](const std::string& t) { return replaced(t, "theme = aar.theme", ""); },
               "it names no theme"},
        Damage{"SliderALabel", "AAR.form",
               [](const std::string& t) { return replaced(t, "slider videoPosition", "label videoPosition"); },
               "it has no slider \"videoPosition\""},
        Damage{"NoPauseButton", "AAR.form", [](const std::string& t) { return withoutBlock(t, "image pauseButton"); },
               "it has no image control \"pauseButton\""},
        Damage{"PlayButtonWithoutPicture", "AAR.form",
               [](const std::string& t) { return replaced(t, "path = play.png", ""); },
               "the image control \"playButton\" names no picture"},
        Damage{"NoPlayPicture", "play.png", nullptr, "No such file or directory"},
        Damage{"NoPausePicture", "pause.png", nullptr, "No such file or directory"},
        Damage{"NoTheme", "aar.theme", nullptr, "No such file or directory"},
        Damage{"ThemeJunk", "aar.theme", [](const std::string&) { return kJunk; }, "it holds no theme"},
        Damage{"ThemeCutInHalf", "aar.theme", [](const std::string& t) { return t.substr(0, t.size() / 2); },
               "it has no style \"Form\""},
        Damage{"ThemeCutInARegion", "aar.theme", [](const std::string& t) { return cutAfter(t, "region = 32, 0"); },
               "the region of \"track\" is not four numbers"},
        Damage{"ThemeWithoutTexture", "aar.theme",
               [](const std::string& t) { return replaced(t, "texture = aar.png", ""); },
               "it names no texture"},
        Damage{"NoImageStyle", "aar.theme", [](const std::string& t) { return withoutBlock(t, "style Image"); },
               "it has no style \"Image\""},
        Damage{"SliderStyleWithoutParts", "aar.theme",
               [](const std::string& t) { return replaced(t, "imageList = sliderParts", ""); },
               "its style \"Slider\" gives the slider no image \"minCap\""},
        Damage{"NoTrackInTheParts", "aar.theme", [](const std::string& t) { return withoutBlock(t, "image track"); },
               "its style \"Slider\" gives the slider no image \"track\""},
        Damage{"TrackWithoutRegion", "aar.theme",
               [](const std::string& t) { return replaced(t, "region = 32, 0, 16, 8", ""); },
               "its style \"Slider\" gives the slider no image \"track\""},
        Damage{"NoTrackWhenHovered", "aar.theme", hoverWithoutTrack,
               "its style \"Slider\" gives the slider no image \"track\""},
        Damage{"NoAtlas", "aar.png", nullptr, "No such file or directory"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
