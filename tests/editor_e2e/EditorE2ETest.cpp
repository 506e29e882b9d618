// The editor end to end: the real program on the X display, driven with
// XTest as a user would, then its files read back with the model code.
#include <gtest/gtest.h>

#include "BranchList.h"
#include "Editor.h"
#include "File.h"
#include "SceneManager.h"
#include "TestVideo.h"
#include "Translations.h"
#include "ZoneDisplay.h"
#include "ZoneManager.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/Wait.h"

// Last: Xlib's macros (None, Status...) must not meet the headers above.
#include "support/XDriver.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <signal.h>

using namespace DuiLib;
namespace fs = std::filesystem;

namespace {

// The log's page, once it holds `text` (bounded wait); "" when it never does.
std::string waitForLog(const fs::path& page, const std::string& text)
{
    for (int i = 0; i < 400; ++i) {
        std::ifstream in(page, std::ios::binary);
        const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (log.find(text) != std::string::npos)
            return log;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
}

// The program in a working folder of its own, as staged by the build.
ChildProcess startEditor(const fs::path& workingFolder)
{
    return ChildProcess(TREMAVEN_BINARY_DIR "/editor/Quorlan", {}, workingFolder);
}

class EditorE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.ok()) << "no X display";
        headless::use();
        work = folder.path() / "app" / "bin";
        fs::create_directories(work / "Scenes");
        fs::create_directories(folder.path() / "Settings");
        folder.write("Settings/Settings.ini", "language = English\n");
        fs::create_directory_symlink(TREMAVEN_SOURCE_DIR "/data/UI", work / "UI");
        fs::copy_file(TREMAVEN_SOURCE_DIR "/data/Translations.ini", work / "Translations.ini");
        testvideo::VideoSpec spec;
        spec.width = 320;
        spec.height = 240;
        spec.frames = 30;
        std::string error;
        ASSERT_TRUE(testvideo::writeVideo((work / "Scenes" / "clip.ogv").string(), spec, nullptr, &error)) << error;
        spec.frames = 12;
        ASSERT_TRUE(testvideo::writeVideo((work / "Scenes" / "other.ogv").string(), spec, nullptr, &error)) << error;
        // An Ogg file with sound and no picture: the import refuses it.
        testvideo::VideoSpec sound;
        sound.audioChannels = 1;
        sound.soundOnly = true;
        ASSERT_TRUE(testvideo::writeVideo((work / "Scenes" / "sound.ogv").string(), sound, nullptr, &error)) << error;
        // A clip larger than the trainer shows: the import refuses it too.
        testvideo::VideoSpec full;
        full.width = 1920;
        full.height = 1080;
        full.frames = 2;
        ASSERT_TRUE(testvideo::writeVideo((work / "Scenes" / "full.ogv").string(), full, nullptr, &error)) << error;
        if (const char* shots = std::getenv("TREMAVEN_E2E_SHOTS"))
            shotFolder = shots;
    }

    // Clicks the centre of a control of a window laid out from its skin.
    void clickControl(Window w, const std::string& skin, const wchar_t* name)
    {
        ASSERT_TRUE(::clickControl(x, w, skin, name)) << toUtf8(name);
    }

    // Chooses files in the open-file dialog by typing their names.
    void chooseFiles(const std::string& names)
    {
        Window dialog = x.waitFor("OpenFileDialog");
        ASSERT_NE(dialog, 0u);
        const Rect g = x.geometry(dialog);
        OpenFileDialog probe(OpenFileOptions{});
        ASSERT_TRUE(probe.create(nullptr, L"probe", Style::Popup, 0, {0, 0, g.width(), g.height()}));
        probe.paintManager().setClientSize({g.width(), g.height()});
        probe.paintManager().updateLayout();
        const Rect name = probe.paintManager().findControl(L"FileName")->pos();
        x.click(g.left + name.centre().x, g.top + name.centre().y);
        x.type(names);
        x.key(XK_Return);
        ASSERT_TRUE(x.waitGone("OpenFileDialog"));
        x.settle(300);
    }

    // How many pixels of a control show the message colour (#B3261E).
    int messagePixels(Window w, const std::string& skin, const wchar_t* name)
    {
        const Rect g = x.geometry(w);
        SkinLayout layout(skin, {g.width(), g.height()});
        const Rect r = layout.rect(name);
        x.moveTo(0, 0);
        x.settle(300);
        cairo_surface_t* image = x.grab(w);
        if (!image)
            return -1;
        const int stride = cairo_image_surface_get_stride(image);
        const unsigned char* data = cairo_image_surface_get_data(image);
        int count = 0;
        for (int y = std::max(r.top, 0); y < std::min(r.bottom, cairo_image_surface_get_height(image)); ++y)
            for (int px = std::max(r.left, 0); px < std::min(r.right, cairo_image_surface_get_width(image)); ++px) {
                const uint32_t c = reinterpret_cast<const uint32_t*>(data + y * stride)[px];
                const int red = int(c >> 16 & 0xFF), green = int(c >> 8 & 0xFF), blue = int(c & 0xFF);
                count += red > 120 && red - green > 60 && red - blue > 60;
            }
        cairo_surface_destroy(image);
        return count;
    }

    // Picks an item of a combo by keyboard: focus it, close the drop-down,
    // step with the arrow keys.
    void stepCombo(int screenX, int screenY, KeySym arrow, int steps)
    {
        x.click(screenX, screenY);
        x.key(XK_Escape);
        for (int i = 0; i < steps; ++i)
            x.key(arrow);
    }

    void shoot(Window w, const std::string& name)
    {
        if (shotFolder.empty())
            return;
        x.moveTo(0, 0);
        x.settle(300);
        cairo_surface_t* image = x.grab(w);
        ASSERT_NE(image, nullptr);
        fs::create_directories(shotFolder);
        cairo_surface_write_to_png(image, (shotFolder + "/" + name + ".png").c_str());
        cairo_surface_destroy(image);
    }

    // The zone drawn, in video pixels of the 320x240 clip.
    static constexpr std::pair<int, int> kTriangle[3] = {{60, 50}, {200, 60}, {120, 150}};
    double scaleX = 1, scaleY = 1;  // display pixels per video pixel

    TempFolder folder;
    fs::path work;
    XDriver x;
    std::string shotFolder;
};

}  // namespace

TEST_F(EditorE2E, CreateASceneWithBranchesVideoZonesAndActionsThenReopenIt)
{
    const std::string sceneName = "E2E Scene";
    {
        ChildProcess editor = startEditor(work);
        ASSERT_TRUE(editor.started());
        Window open = x.waitFor("OpenSceneWindow");
        ASSERT_NE(open, 0u);
        clickControl(open, "OpenScene.xml", L"ButtonNewScene");

        // A name that cannot be a folder is refused in the window.
        Window create = x.waitFor("NewSceneWindow");
        ASSERT_NE(create, 0u);
        clickControl(create, "NewScene.xml", L"EditSceneName");
        x.type("..");
        clickControl(create, "NewScene.xml", L"ButtonCreate");
        ASSERT_EQ(x.find("NewSceneWindow"), create);
        shoot(create, "NewScene");
        clickControl(create, "NewScene.xml", L"EditSceneName");
        x.key(XK_BackSpace);
        x.key(XK_BackSpace);
        x.type(sceneName);
        clickControl(create, "NewScene.xml", L"ButtonCreate");

        Window branches = x.waitFor("QuorlanWindow");
        ASSERT_NE(branches, 0u);
        clickControl(branches, "BranchList.xml", L"ButtonAddBranch");
        clickControl(branches, "BranchList.xml", L"ButtonAddBranch");

        // A file that does not play is refused, and the window says so.
        ASSERT_EQ(messagePixels(branches, "BranchList.xml", L"LabelProblem"), 0);
        clickControl(branches, "BranchList.xml", L"ButtonAddVideo");
        chooseFiles("sound.ogv");
        EXPECT_FALSE(fs::exists(work / "Scenes" / sceneName / "sound.ogv"));
        EXPECT_TRUE(waitUntil([&] { return messagePixels(branches, "BranchList.xml", L"LabelProblem") > 50; }))
            << "no message in its colour";
        shoot(branches, "BranchListRefusedImport");
        clickControl(branches, "BranchList.xml", L"ButtonAddVideo");
        chooseFiles("full.ogv");
        EXPECT_FALSE(
            waitForLog(work / "Log.html", "full.ogv: its picture is 1920x1080, larger than 1280x720").empty());
        EXPECT_FALSE(fs::exists(work / "Scenes" / sceneName / "full.ogv"));

        // Import the generated videos through the open-file dialog.
        clickControl(branches, "BranchList.xml", L"ButtonAddVideo");
        chooseFiles("\"clip.ogv\" \"other.ogv\"");
        EXPECT_TRUE(waitUntil([&] { return messagePixels(branches, "BranchList.xml", L"LabelProblem") == 0; }))
            << "the message stayed";
        ASSERT_TRUE(fs::is_regular_file(work / "Scenes" / sceneName / "clip.ogv"));
        ASSERT_TRUE(fs::is_regular_file(work / "Scenes" / sceneName / "other.ogv"));

        // The second branch (chosen since it was added last) shows the other
        // video, the first the clip. Neither shows a video before.
        Rect g = x.geometry(branches);
        SkinLayout layout("BranchList.xml", {g.width(), g.height()});
        const Rect branchCombo = layout.rect(L"ComboBranchName");
        const Rect videoCombo = layout.rect(L"ComboVideoName");
        stepCombo(g.left + videoCombo.centre().x, g.top + videoCombo.centre().y, XK_Down, 2);
        stepCombo(g.left + branchCombo.centre().x, g.top + branchCombo.centre().y, XK_Up, 1);
        stepCombo(g.left + videoCombo.centre().x, g.top + videoCombo.centre().y, XK_Down, 1);

        // A zone drawn over the first frames of the clip: a triangle at
        // frame 0, carried forward, with its third point moved at frame 2.
        clickControl(branches, "BranchList.xml", L"ButtonEditZones");
        Window zoneWindow = x.waitFor("ZoneEditWindow");
        ASSERT_NE(zoneWindow, 0u);
        {
            const Rect z = x.geometry(zoneWindow);
            const std::string skin = z.width() >= 1500 ? "ZoneEdit.xml" : "ZoneEditSmall.xml";
            SkinLayout zoneLayout(skin, {z.width(), z.height()});
            const Rect video = zoneLayout.rect(L"VideoArea");
            ASSERT_FALSE(video.empty());
            const int vx = z.left + video.left, vy = z.top + video.top;
            scaleX = double(video.width()) / 320.0;
            scaleY = double(video.height()) / 240.0;
            clickControl(zoneWindow, skin, L"ButtonAddZone");
            clickControl(zoneWindow, skin, L"OptionAddMultiPoint");
            for (const auto& [px, py] : kTriangle)
                x.click(vx + int(px * scaleX), vy + int(py * scaleY));
            clickControl(zoneWindow, skin, L"ButtonNext");
            clickControl(zoneWindow, skin, L"ButtonNext");
            clickControl(zoneWindow, skin, L"OptionMovePoint");
            x.press(vx + int(kTriangle[2].first * scaleX), vy + int(kTriangle[2].second * scaleY));
            x.moveTo(vx + int(kTriangle[2].first * scaleX), vy + int((kTriangle[2].second + 20) * scaleY));
            x.release();
            clickControl(zoneWindow, skin, L"ButtonSave");
            clickControl(zoneWindow, skin, L"ButtonClose");
            Window question = x.waitFor("ConfirmationWindow");
            ASSERT_NE(question, 0u);
            clickControl(question, "Confirmation.xml", L"ButtonYes");
        }
        ASSERT_TRUE(x.waitGone("ZoneEditWindow"));
        branches = x.waitFor("QuorlanWindow");
        ASSERT_NE(branches, 0u);
        g = x.geometry(branches);

        // A zone action of the first branch, to the second, at once.
        clickControl(branches, "BranchList.xml", L"ButtonAddAction");
        const Rect list = layout.rect(L"BranchList");
        const int rowY = g.top + list.top + 1 + 1 + 14;
        const int rowX = g.left + list.left + 1;
        stepCombo(rowX + 5 + 100, rowY, XK_Down, 2);        // Default -> Keypress -> Zone
        stepCombo(rowX + 215 + 100, rowY, XK_Down, 1);      // the zone just drawn
        stepCombo(rowX + 425 + 100, rowY, XK_Down, 2);      // the second branch
        x.click(rowX + 630 + 94 + 9, g.top + list.top + 1 + 8 + 9);  // immediately
        clickControl(branches, "BranchList.xml", L"ButtonSave");
        shoot(branches, "BranchList");

        clickControl(branches, "BranchList.xml", L"ButtonExit");
        Window question = x.waitFor("ConfirmationWindow");
        ASSERT_NE(question, 0u);
        shoot(question, "Confirmation");
        clickControl(question, "Confirmation.xml", L"ButtonYes");
        EXPECT_EQ(editor.wait(), 0);
    }

    // The files, read by the model.
    fs::current_path(work);
    auto scene = SceneManager::create();
    ASSERT_TRUE(scene->load(sceneName));
    ASSERT_EQ(scene->getBranchCount(), 2);
    EXPECT_EQ(scene->firstBranch, scene->getBranchID(0));
    EXPECT_EQ(scene->getBranchFilename(0), "clip.ogv");
    EXPECT_EQ(scene->getBranchFilename(1), "other.ogv");
    auto action = scene->getBranchAction(0, 0);
    ASSERT_TRUE(action);
    EXPECT_EQ(action->type, ZoneAction);
    EXPECT_EQ(action->branchID, scene->getBranchID(1));
    EXPECT_TRUE(action->immediate);

    // The zone files, read as the trainer reads them, in video pixels.
    struct VideoPixels : ZoneDisplay {
        int getDisplayWidth() const override { return 320; }
        int getDisplayHeight() const override { return 240; }
        int getVideoWidth() const override { return 320; }
        int getVideoHeight() const override { return 240; }
        const PainterFont* getPointLabelFont() const override { return nullptr; }
    };
    auto videoPixels = std::make_shared<VideoPixels>();  // the display is held weakly
    setZoneDisplay(videoPixels);
    auto zones = ZoneManager::load("Scenes/" + sceneName + "/clip", 30, true);
    setZoneDisplay(nullptr);
    std::string listing;
    for (const auto& entry : fs::directory_iterator(work / "Scenes" / sceneName))
        listing += entry.path().filename().string() + " (" + std::to_string(entry.file_size()) + ") ";
    ASSERT_TRUE(zones) << listing;
    ASSERT_EQ(zones->zones.size(), 1u);
    EXPECT_EQ(action->parameter, zones->getZoneName(0));
    const Zone& zone = *zones->zones[0];
    ASSERT_EQ(zone.shapes.size(), 30u);
    auto near = [](const ZonePoint& p, int x, int y) { return std::abs(p.x - x) <= 2 && std::abs(p.y - y) <= 2; };
    for (int frame : {0, 1, 2, 29}) {
        SCOPED_TRACE(frame);
        ASSERT_TRUE(zone.shapes[size_t(frame)]);
        const auto& points = zone.shapes[size_t(frame)]->points;
        ASSERT_EQ(points.size(), 3u);
        EXPECT_TRUE(near(points[0], kTriangle[0].first, kTriangle[0].second));
        EXPECT_TRUE(near(points[1], kTriangle[1].first, kTriangle[1].second));
        const int lowered = frame >= 2 ? 20 : 0;
        EXPECT_TRUE(near(points[2], kTriangle[2].first, kTriangle[2].second + lowered))
            << points[2].x << "," << points[2].y;
    }

    // Reopening shows what was saved: the reopened window looks exactly as a
    // branch list filled from the files.
    {
        ChildProcess editor = startEditor(work);
        ASSERT_TRUE(editor.started());
        Window open = x.waitFor("OpenSceneWindow");
        ASSERT_NE(open, 0u);
        shoot(open, "OpenScene");
        clickControl(open, "OpenScene.xml", L"ButtonLoadScene");
        Window branches = x.waitFor("QuorlanWindow");
        ASSERT_NE(branches, 0u);
        x.moveTo(0, 0);

        languageName = "English";
        setTranslations(Translations::create("Translations.ini", "English"));
        setSceneManager(scene);
        sceneFolderName = sceneName;
        auto expected = BranchList::create();
        const Rect g = x.geometry(branches);
        ASSERT_TRUE(expected->WindowImplBase::create(nullptr, L"Quorlan", kEditorWindowStyle, kEditorWindowExStyle,
                                                     {0, 0, g.width(), g.height()}));
        expected->showWindow(true);
        processPendingMessages();
        expected->paintNow();
        // the editor's window, once it has drawn what it loaded
        int differing = -1, width = 0, height = 0;
        const auto looksAlike = [&] {
            x.settle();
            cairo_surface_t* shown = x.grab(branches);
            if (!shown)
                return false;
            width = cairo_image_surface_get_width(shown);
            height = cairo_image_surface_get_height(shown);
            const int stride = cairo_image_surface_get_stride(shown);
            const unsigned char* data = cairo_image_surface_get_data(shown);
            differing = 0;
            for (int y = 0; y < height; ++y)
                for (int px = 0; px < width; ++px) {
                    const uint32_t a = reinterpret_cast<const uint32_t*>(data + y * stride)[px] & 0xFFFFFF;
                    const uint32_t b = headless::pixel(*expected, {px, y}) & 0xFFFFFF;
                    differing += a != b;
                }
            cairo_surface_destroy(shown);
            return differing < width * height / 200;
        };
        EXPECT_TRUE(waitUntil(looksAlike)) << differing << " of " << width * height << " pixels differ";
        setSceneManager(nullptr);
        setTranslations(nullptr);

        clickControl(branches, "BranchList.xml", L"ButtonExit");
        Window question = x.waitFor("ConfirmationWindow");
        ASSERT_NE(question, 0u);
        clickControl(question, "Confirmation.xml", L"ButtonYes");
        EXPECT_EQ(editor.wait(), 0);
    }
}

struct EndSignal {
    const char* name;
    int signal;
    bool burst;  // sent again and again until the editor has gone
    // The editor's steps after its windows are short: a burst that can only
    // do harm there finds them only now and then, so the run is repeated
    // until this many runs have met a signal after the first.
    int runs;
};

void PrintTo(const EndSignal& s, std::ostream* out) { *out << s.name; }

class EditorEndBySignal : public EditorE2E, public ::testing::WithParamInterface<EndSignal> {};

// A signal from outside (a logout, a kill) ends the editor through its own
// end, from a window waiting for the user: the log it began is ended, and
// then the parent sees the signal. Signals that keep coming while it ends (a
// held Ctrl-C, a session manager that repeats itself) change nothing of that.
TEST_P(EditorEndBySignal, EndsItThroughItsOwnEnd)
{
    const EndSignal& s = GetParam();
    folder.write("app/bin/Scenes/Broken/Scene.xml", "<Scene");
    // On a busy machine the sender may lose the processor after its first
    // signal until the editor has gone: such a run held no burst and does
    // not count.
    int counted = 0;
    for (int run = 0; counted < s.runs && run < s.runs * 10; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        fs::remove(work / "Log.html");
        ChildProcess editor = startEditor(work);
        ASSERT_TRUE(editor.started());
        Window open = x.waitFor("OpenSceneWindow");
        ASSERT_NE(open, 0u);
        clickControl(open, "OpenScene.xml", L"ButtonLoadScene");
        // the scene does not load: the log says so, on disk at once, and the
        // window comes back
        ASSERT_FALSE(waitForLog(work / "Log.html", "Error: Unable to load scene").empty());
        ASSERT_NE(x.waitFor("OpenSceneWindow"), 0u);

        if (s.burst) {
            counted += editor.signalUntilEnded(s.signal, std::chrono::microseconds(0)) > 1;
        } else {
            ASSERT_EQ(::kill(editor.pid(), s.signal), 0);
            ++counted;
        }
        EXPECT_EQ(editor.wait(), -2) << "the editor did not end by the signal";
        EXPECT_EQ(editor.endedBySignal(), s.signal);
        const std::string log = folder.read("app/bin/Log.html");
        const std::string end = "<FONT COLOR=#00FF00>Logging ended</FONT><BR></BODY></HTML>\r\n";
        ASSERT_GE(log.size(), end.size()) << log;
        EXPECT_EQ(log.substr(log.size() - end.size()), end) << log;
        EXPECT_EQ(log.find("Input ended"), std::string::npos) << log;
        ASSERT_FALSE(HasFailure());
        ASSERT_TRUE(x.waitGone("OpenSceneWindow"));
    }
    EXPECT_EQ(counted, s.runs) << "too few runs met more than one signal";
}

INSTANTIATE_TEST_SUITE_P(Signals, EditorEndBySignal,
                         ::testing::Values(EndSignal{"Term", SIGTERM, false, 1}, EndSignal{"IntBurst", SIGINT, true, 8}),
                         [](const auto& info) { return std::string(info.param.name); });
