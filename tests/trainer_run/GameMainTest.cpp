// A run's making and unmaking, its shot markers as drawn on screen, its
// shot sound, and where a click lands in the video.
#include <chrono>
#include <fstream>
#include <thread>

#include "GameTestSupport.h"

using namespace gametest;

namespace {

// One step of the run's making broken; the messages it logs, in order.
struct FailureCase {
    const char* name;
    void (*breakIt)(GameTest&);
    std::vector<std::string> messages;
    bool sceneLoadTried;
    const char* file = "";  // the install file the list names; "" for the scene
    friend void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }
};

class InitFailure : public GameTest, public ::testing::WithParamInterface<FailureCase> {
public:
    static void removeFile(const char* path) { ASSERT_TRUE(std::filesystem::remove(path)) << path; }
    // What stands in a layout's place: XML cut short, or a layout without a dialog.
    static void writeFile(const char* path, const char* text) { std::ofstream(path, std::ios::trunc) << text; }
    static void dropGUIManager(GameTest&) { setGUIManager(nullptr); }
    static void dropSceneManager(GameTest&) { setSceneManager(nullptr); }
    static void chooseMissingScene(GameTest&) { selectedScene = "Missing"; }
};

TEST_P(InitFailure, LogsTheStepAndGivesNoRun)
{
    const FailureCase& c = GetParam();
    c.breakIt(*this);
    takeLogText();  // what the fixture's setting up said

    GameMain::NoRun failure;
    EXPECT_FALSE(makeRun(&failure));
    // a file every scene needs is named, not the scene
    EXPECT_EQ(failure.key, *c.file ? "InstallFileFailed" : "SceneLoadFailed");
    EXPECT_EQ(failure.file, c.file);
    const std::string log = takeLogText();
    size_t at = 0;
    for (const std::string& message : c.messages) {
        const size_t found = log.find(message, at);
        ASSERT_NE(found, std::string::npos) << "\"" << message << "\" in order in:\n" << log;
        at = found + message.size();
    }
    // the steps after the failed one did not run
    EXPECT_EQ(!player->calls.empty(), c.sceneLoadTried) << ::testing::PrintToString(player->calls);
    EXPECT_EQ(manager ? manager->getRoot() : nullptr, nullptr) << "no root of a dropped run stays current";
}

INSTANTIATE_TEST_SUITE_P(
    EachStep, InitFailure,
    ::testing::Values(
        FailureCase{"ShotTexture", [](GameTest&) { InitFailure::removeFile("res/Textures/Shot.png"); },
                    {"Unable to load res/Textures/Shot.png: No such file or directory", "Unable to load shot texture",
                     "Unable to load textures"},
                    false, "res/Textures/Shot.png"},
        FailureCase{"ShotSound", [](GameTest&) { InitFailure::removeFile("res/Sounds/Shot.wav"); },
                    {"Unable to load res/Sounds/Shot.wav: No such file or directory", "Unable to load shot sound",
                     "Unable to load sounds"},
                    false, "res/Sounds/Shot.wav"},
        FailureCase{"ReviewLayout", [](GameTest&) { InitFailure::removeFile("GUI/AARDialog.xml"); },
                    {"Unable to load GUI/AARDialog.xml: No such file or directory", "Unable to load AAR dialog",
                     "Unable to load AAR dialog", "Unable to load forms"},
                    false, "GUI/AARDialog.xml"},
        FailureCase{"ReviewLayoutCut", [](GameTest&) { InitFailure::writeFile("GUI/AARDialog.xml", "<Layer><Dialog>"); },
                    {"Unable to load GUI/AARDialog.xml: Error=XML_ERROR_", "Unable to load AAR dialog",
                     "Unable to load AAR dialog", "Unable to load forms"},
                    false, "GUI/AARDialog.xml"},
        FailureCase{"GUIManager", InitFailure::dropGUIManager,
                    {"GUI manager is invalid", "Unable to load AAR dialog", "Unable to load forms"}, false},
        FailureCase{"TransitionLayout", [](GameTest&) { InitFailure::removeFile("GUI/Transition.xml"); },
                    {"Unable to load GUI/Transition.xml: No such file or directory", "Unable to create GUI dialog",
                     "Unable to load transition dialog", "Unable to load forms"},
                    false, "GUI/Transition.xml"},
        FailureCase{"TransitionLayoutWithoutDialog",
                    [](GameTest&) { InitFailure::writeFile("GUI/Transition.xml", "<Layer><Name>Empty</Name></Layer>"); },
                    {"Unable to load GUI/Transition.xml: it holds no dialog", "Unable to create GUI dialog",
                     "Unable to load transition dialog", "Unable to load forms"},
                    false, "GUI/Transition.xml"},
        FailureCase{"ReviewForm", [](GameTest&) { InitFailure::removeFile("res/Dialogs/AAR.form"); },
                    {"Unable to load res/Dialogs/AAR.form: No such file or directory", "Unable to load AAR form",
                     "Unable to load forms"},
                    false, "res/Dialogs/AAR.form"},
        FailureCase{"SceneFile", InitFailure::chooseMissingScene, {"Unable load load scene", "Unable to load scene"},
                    true},
        FailureCase{"SceneManager", InitFailure::dropSceneManager,
                    {"Unable load load scene", "Unable to load scene"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A scene that could never show a picture gives no run (the scene list
// comes back naming it): the caller learns which line the list shows.
TEST_F(GameTest, ASceneThatCannotShowItsFirstPictureGivesNoRun)
{
    struct Case {
        const char* what;
        const char* scene;  // the file's body; empty: no file
        const char* unloadable;
        const char* failure;  // "" when the run is made
    };
    const std::string branches = branchText("A", "A.ogv", {}) + branchText("B", "B.ogv", {});
    const std::string named = "\t<FirstBranch>A</FirstBranch>\n" + branches;
    const Case cases[] = {
        {"the first branch's video cannot play", named.c_str(), "A.ogv", "SceneNoFirstVideo"},
        {"no first branch", branches.c_str(), "", "SceneNoFirstBranch"},
        {"no scene file", "", "", "SceneLoadFailed"},
        {"another branch's video cannot play", named.c_str(), "B.ogv", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        selectedScene = *c.scene ? "Made" : "Absent";
        if (*c.scene)
            writeScene("Made", c.scene);
        player->unloadable.clear();
        if (*c.unloadable)
            player->unloadable.insert(c.unloadable);
        takeLogText();
        GameMain::NoRun failure{"untouched", "untouched"};
        run = GameMain::create(&failure);
        const std::string log = takeLogText();
        if (!*c.failure) {
            ASSERT_TRUE(run) << log;
            EXPECT_EQ(failure.key, "untouched");
            run->finalize();
            run.reset();
            continue;
        }
        EXPECT_FALSE(run);
        EXPECT_EQ(failure.key, c.failure);
        EXPECT_EQ(failure.file, "") << "the line names the scene";
        EXPECT_EQ(log.find("Unable to start scene") != std::string::npos, std::string(c.failure) != "SceneLoadFailed")
            << log;
        EXPECT_EQ(manager->getRoot(), nullptr) << "no root of a dropped run stays current";
    }
}

TEST_F(GameTest, AWholeRunLogsNoError)
{
    startPlaying();
    playToEnd();
    frame(2001);
    EXPECT_TRUE(reviewShown());
    expectLogged("");
}

// Everything the run drew with and played through goes in finalize, so the
// game object can release the video player, the GUI manager and the sound
// output after it.
TEST_F(GameTest, FinalizeLetsGoOfTheMarkerTextureAndTheDialogs)
{
    startRun();
    gameplay::Texture* shot = gameplay::Texture::create("res/Textures/Shot.png");
    ASSERT_NE(shot, nullptr);
    const unsigned heldByRun = shot->getRefCount();
    EXPECT_GT(heldByRun, 1u);
    std::weak_ptr<TransitionDialog> transition = run->getTransitionDialog();
    std::weak_ptr<AARDialog> review = run->getAARDialog();

    run->finalize();
    EXPECT_EQ(shot->getRefCount(), 1u);
    EXPECT_TRUE(transition.expired());
    EXPECT_TRUE(review.expired());
    EXPECT_EQ(run->getReviewForm(), nullptr);
    shot->release();

    // a finalized run draws and hears nothing, and finalizing twice is harmless
    run->render(16);
    run->mousePress(10, 10);
    run->mouseRelease(10, 10);
    run->finalize();
}

// A square of white of the given size as the shot texture.
void writeShotTexture(int width, int height)
{
    const std::vector<unsigned char> white(size_t(width) * height * 4, 255);
    ASSERT_TRUE(writePng("res/Textures/Shot.png", width, height, white.data(), width * 4));
}

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // inclusive
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

// Where the screen holds pixels that `match`.
template <class Match>
Box boxOf(const Picture& picture, Match match)
{
    Box box;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (match(picture.at(x, y))) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

// Left, top, width and height of a box, for one comparison.
std::vector<int> placed(const Box& box) { return {box.left, box.top, box.width(), box.height()}; }

bool isGreen(const unsigned char* p) { return p[1] > 200 && p[0] < 60 && p[2] < 60; }
bool isRed(const unsigned char* p) { return p[0] > 200 && p[1] < 60 && p[2] < 60; }

struct TextureSize {
    int width, height;
    friend void PrintTo(const TextureSize& s, std::ostream* out) { *out << s.width << "x" << s.height; }
};

class MarkerSize : public GameTest, public ::testing::WithParamInterface<TextureSize> {};

// On a 256 x 144 window the video's centre (640, 360) is the window's
// (128, 72); a 16-pixel marker covers 120 to 135 on x and 64 to 79 on y.
TEST_P(MarkerSize, SixteenPixelsCentredWhateverTheTexture)
{
    writeShotTexture(GetParam().width, GetParam().height);
    useOptions("ShotSize = 16\nShotHitColor = 00FF00\n");
    startPlaying();

    run->addShotMarker(1.0f, gameplay::Vector2(640, 360), true);
    draw(16);
    EXPECT_EQ(placed(boxOf(screen(), isGreen)), (std::vector<int>{120, 64, 16, 16}));

    // a click on the video is a miss (no zones), in the miss colour the
    // file leaves at its default, red
    run->clearShotMarkers();
    run->mousePress(40, 100);
    draw(16);
    EXPECT_EQ(placed(boxOf(screen(), isRed)), (std::vector<int>{32, 92, 16, 16}));
    ASSERT_FALSE(branches().shots.empty());
    EXPECT_FALSE(branches().shots.back().hit);
}

INSTANTIATE_TEST_SUITE_P(Textures, MarkerSize,
                         ::testing::Values(TextureSize{32, 32}, TextureSize{40, 24}, TextureSize{8, 8}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

TEST_F(GameTest, WithoutAnOptionsFileHitsAreRedAndMissesBlueAtEightPixels)
{
    writeShotTexture(32, 32);
    startPlaying();
    run->addShotMarker(1.0f, gameplay::Vector2(200, 200), true);
    run->addShotMarker(1.0f, gameplay::Vector2(1000, 500), false);
    draw(16);
    const Picture picture = screen();
    EXPECT_EQ(placed(boxOf(picture, isRed)), (std::vector<int>{40 - 4, 40 - 4, 8, 8}));
    const auto isBlue = [](const unsigned char* p) { return p[2] > 200 && p[0] < 60 && p[1] < 60; };
    EXPECT_EQ(placed(boxOf(picture, isBlue)), (std::vector<int>{200 - 4, 100 - 4, 8, 8}));
}

// Sixteen slots: the 17th shot within a second is heard but not marked;
// live markers last a second.
TEST_F(GameTest, SeventeenthShotSoundsWithoutAMarker)
{
    writeShotTexture(32, 32);
    useOptions("");  // misses in the file's default red
    startPlaying();
    // window points 40 apart; the video is drawn at a fifth of its size
    const auto spot = [](int i) { return PixelPoint{20 + 40 * (i % 6), 20 + 40 * (i / 6)}; };
    for (int i = 0; i < 16; ++i)
        run->mousePress(spot(i).x, spot(i).y);
    gameplay::AudioSource* sound = GameMainTestAccess::shotSound(*run);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->getState(), gameplay::AudioSource::PLAYING);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (sound->getState() == gameplay::AudioSource::PLAYING && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_NE(sound->getState(), gameplay::AudioSource::PLAYING);

    run->mousePress(spot(16).x, spot(16).y);
    EXPECT_EQ(sound->getState(), gameplay::AudioSource::PLAYING) << "the 17th shot is heard";
    EXPECT_EQ(branches().shots.size(), 17u);

    const auto marked = [&](const Picture& picture, int i) { return isRed(picture.at(spot(i).x, spot(i).y)); };
    draw(600);
    Picture picture = screen();
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(marked(picture, i)) << i;
    EXPECT_FALSE(marked(picture, 16));

    draw(600);  // 1.2 s drawn: every marker has had its second
    draw(16);
    picture = screen();
    for (int i = 0; i < 17; ++i)
        EXPECT_FALSE(marked(picture, i)) << i;

    // and the slots are free again
    run->mousePress(spot(16).x, spot(16).y);
    draw(16);
    EXPECT_TRUE(marked(screen(), 16));
}

class LargeWindow : public GameTest {
protected:
    LargeWindow() : GameTest(1024, 768) {}
};

// A 1024 x 768 window draws the video 1024 x 576 at y 96.
TEST_F(LargeWindow, ClicksMapIntoTheVideo)
{
    writeShotTexture(8, 8);
    useOptions("");
    startPlaying();
    struct Click {
        int x, y, videoX, videoY;
    };
    for (const Click c : {Click{512, 384, 640, 360}, Click{0, 96, 0, 0}, Click{1023, 671, 1278, 718}}) {
        run->mousePress(c.x, c.y);
        ASSERT_FALSE(branches().shots.empty());
        EXPECT_EQ(branches().shots.back().x, c.videoX) << c.x << "," << c.y;
        EXPECT_EQ(branches().shots.back().y, c.videoY) << c.x << "," << c.y;
    }
    // a marker lands where the click was
    run->clearShotMarkers();
    run->mousePress(512, 384);
    draw(16);
    EXPECT_EQ(placed(boxOf(screen(), isRed)), (std::vector<int>{512 - 4, 384 - 4, 8, 8}));
}

// A live marker is placed by the clip the shot was taken on, also when an
// immediate switch has put a clip of another size on screen.
TEST_F(GameTest, AMarkerStaysWhereTheShotWasAfterASwitchToAnotherSize)
{
    writeShotTexture(8, 8);
    useOptions("ShotHitColor = 00FF00\n");
    writeScene("Range", "\t<FirstBranch>A</FirstBranch>\n" +
                            branchText("A", "A.ogv", {{"ZoneAction", "Door", "B", true}}) + branchText("B", "B.ogv", {}));
    folder.write(zoneBinaryPath(zoneBasePath("Scenes/Range/A.ogv")),
                 ZoneFile().square("Door", 150, 450, 250, 550, 10).bytes);
    player->sizes["B.ogv"] = {640, 360};  // twice A's scale on this window
    startPlaying();

    // window (40, 100) is A's pixel (200, 500), in the door
    run->mousePress(40, 100);
    ASSERT_EQ(branches().currentIndex, 1) << "the hit did not switch";
    ASSERT_TRUE(branches().shots.back().hit);
    draw(16);
    EXPECT_EQ(placed(boxOf(screen(), isGreen)), (std::vector<int>{36, 96, 8, 8}));
}

}  // namespace
