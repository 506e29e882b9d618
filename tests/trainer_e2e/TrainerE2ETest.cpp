// The trainer end to end: the real program on an X server of the test's own,
// in a working folder staged as scripts/run stages the user's, driven as a
// user and a camera program would drive it. What it shows is read back from
// the screen: the sample scene's branches number their frames from their
// own bases (Intro 0, Left 1000, Right 2000), so a screenshot tells which
// branch plays; markers are told apart by the test's hit and miss colours.
#include <gtest/gtest.h>

#include "support/PrivateXServer.h"
#include "support/ScreenProbe.h"
#include "support/TempFolder.h"
#include "support/TrainerRun.h"

// Last: Xlib's macros (None, Status...) must not meet the headers above.
#include "support/XDriver.h"
#include "support/DrawingWatch.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using trainer_run::CameraRing;


namespace {

const std::string kProgram = TREMAVEN_BINARY_DIR "/trainer/Tremaven";

// The test's own shot appearance: hit and miss markers in colours that the
// sample's pictures never show, large enough to find.
constexpr uint32_t kHitColour = 0xFFFF00, kMissColour = 0x00FFFF;
constexpr int kShotSize = 24;
constexpr uint32_t kPromptColour = 0xFFD24A;  // the transition's time label (GUI/Transition.xml)
// How long a wait for something on screen may take before the test gives up:
// a bound for a stalled program, not a pace.
constexpr std::chrono::seconds kScreenWait(20);
// How many pictures drawn after a shot or a key must all be seen without
// what it shows before a watch says that was not drawn: the program takes
// its input before each picture it draws, so it shows in one of the first
// two or three.
constexpr int kActPictures = 30;

// What a watch of a part of the game window found (see watchParts).
enum class Sighting { Seen, NotDrawn, Unsure };

std::ostream& operator<<(std::ostream& out, Sighting sighting)
{
    return out << (sighting == Sighting::Seen ? "Seen" : sighting == Sighting::NotDrawn ? "NotDrawn" : "Unsure");
}

// The sample scene in video pixels: the centre of Intro's target (its zone
// "Target", an immediate ZoneAction to Left) and a point of its lower half
// that no zone covers.
constexpr int kIntroTargetX = 980, kIntroTargetY = 520;
constexpr int kOffZonesX = 300, kOffZonesY = 560;

// The review dialog's buttons (GUI/AARDialog.xml: a 440-wide layer 40 from
// the right and top; buttons at (40, 34) and (40, 138), one frame of
// GUI/Buttons.xml's strip, 360 x 84): centres from the window's right edge.
constexpr int kButtonFromRight = 480 - 40 - 180;
constexpr int kReplayButtonY = 40 + 34 + 42, kBackButtonY = 40 + 138 + 42;
constexpr uint32_t kButtonColour = 0x2F6BC4;  // their face in that frame of GUI/Buttons.png

int branchOf(int frameNumber) { return frameNumber < 0 ? -1 : frameNumber / 1000; }

struct Case {
    const char* name;
    const char* screen;              // Xvfb's screen
    std::vector<std::string> words;  // the command line
    bool disableNotice;              // tick the notice's "CheckDisable"
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// A screenshot held as cairo gives it.
class Picture {
public:
    explicit Picture(cairo_surface_t* surface) : surface_(surface) {}
    ~Picture()
    {
        if (surface_)
            cairo_surface_destroy(surface_);
    }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    bool ok() const { return surface_ != nullptr; }
    screen::Pixels pixels() const
    {
        if (!surface_)
            return {};
        return {cairo_image_surface_get_data(surface_), cairo_image_surface_get_width(surface_),
                cairo_image_surface_get_height(surface_), cairo_image_surface_get_stride(surface_)};
    }
    void save(const fs::path& path) const
    {
        if (surface_)
            cairo_surface_write_to_png(surface_, path.c_str());
    }

private:
    cairo_surface_t* surface_;
};

class TrainerE2E : public ::testing::TestWithParam<Case> {
protected:
    TrainerE2E() : server(GetParam().screen), ring(trainer_run::uniqueName("TremavenE2E")) {}

    void SetUp() override
    {
        ASSERT_TRUE(x.ok()) << "no X display";
        ASSERT_TRUE(ring.ok()) << "camera block " << ring.name();
        DuiLib::headless::use();
        ASSERT_TRUE(trainer_run::stageWorkFolder(TREMAVEN_BINARY_DIR "/stage", folder.path(), TREMAVEN_SOURCE_DIR));
        work = folder.path() / "app" / "bin";
        ASSERT_TRUE(fs::is_regular_file(work / "Scenes" / "Sample" / "Scene.xml"));
        folder.write("app/bin/Options/Options.ini",
                     "[Options]\nShotHitColor = FFFF00\nShotMissColor = 00FFFF\nShotSize = " +
                         std::to_string(kShotSize) + "\n");
        folder.write("app/bin/SpaceToStart.ini", "StartMessage = Press Space to Start\nShowStartDialog = true\n");
        // another entry, and the scene list's own written without blanks
        folder.write("app/bin/ProgramSettings.ini", "Zeta = Last One\nspacetostart=true\n");
        fs::remove(work / "Options" / "SystemOptions.ini");
        environment = trainer_run::runEnvironment(folder.path(), ring.name());
        if (const char* shots = std::getenv("TREMAVEN_E2E_SHOTS"))
            shotFolder = shots;
    }

    // What the game window showed at the last wait, for a failure's report.
    void TearDown() override
    {
        if (HasFailure() && last)
            shoot(*last, "LastSeenBeforeFailure");
    }

    std::unique_ptr<ChildProcess> start()
    {
        return std::make_unique<ChildProcess>(kProgram, GetParam().words, work, environment);
    }

    // The whole screen, or a window.
    Picture grab(Window w = 0) { return Picture(x.grab(w ? w : x.root())); }

    void shoot(const Picture& picture, const std::string& name)
    {
        if (shotFolder.empty())
            return;
        fs::create_directories(shotFolder);
        picture.save(fs::path(shotFolder) / (std::string(GetParam().name) + "-" + name + ".png"));
    }

    // Looks at the game window each time the program has drawn it, until
    // `test` holds for what it shows; the picture that passed, or the last
    // one seen, is kept in `last`. For what stays on screen a while: what
    // may show in a single picture is watched with watchParts.
    bool waitScreen(const std::function<bool(const screen::Pixels&)>& test, std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        PixelView shown;
        bool passed = false;
        for (;;) {
            shown = x.look(game);
            passed = shown.data && test({shown.data, shown.width, shown.height, shown.stride});
            if (passed || std::chrono::steady_clock::now() >= end)
                break;
            drawing->waitDrawing(100ms);  // nothing changes before the program draws
            drawing->operations();
        }
        last = std::make_unique<Picture>(shown.data ? imageSurface(shown) : nullptr);
        return passed;
    }

    // Does `act`, then looks at `parts` of the game window each time the
    // program has drawn there, until `shows` holds for what they show. What
    // is watched for may show in a single picture: a live marker lasts a
    // second of the program's time, the end panel two, and a stalled frame
    // spends them at once. So each look reads only the parts, in order with
    // the server's reports of the drawing there, and knows whether a
    // picture went by unseen.
    // Seen: the first part's picture is kept in `last`. NotDrawn: every
    // picture drawn there was seen and none passed: the first `pictures`
    // after the act, or, when `pictures` is 0, all until `after` held (what
    // shows only once the awaited has gone) or `limit` passed. Unsure: one
    // went by unseen.
    using PartsTest = std::function<bool(const std::vector<screen::Pixels>&)>;
    Sighting watchParts(const std::vector<DrawnArea>& parts, const std::function<void()>& act, const PartsTest& shows,
                        int pictures, std::chrono::milliseconds limit, const PartsTest& after = nullptr)
    {
        drawing->operations();  // from here on every drawing there counts
        act();
        int drawn = 0;  // pictures drawn there since the act
        bool unseen = false;
        const auto end = std::chrono::steady_clock::now() + limit;
        do {
            drawing->waitDrawing(100ms);
            int met = 0;
            std::vector<std::unique_ptr<Picture>> looked;
            std::vector<screen::Pixels> shown;
            for (XImage* image : drawing->look(parts, met)) {
                looked.push_back(std::make_unique<Picture>(image ? imageSurface(*image) : nullptr));
                if (image)
                    XDestroyImage(image);
                if (looked.back()->ok())
                    shown.push_back(looked.back()->pixels());
            }
            // Pictures drawn + 1 to drawn + met came since the last look; a
            // look that read the parts saw the last of them.
            const bool read = shown.size() == parts.size();
            if ((read ? met > 1 : met > 0) && (pictures == 0 || drawn < pictures))
                unseen = true;
            drawn += met;
            if (read && shows(shown)) {
                last = std::move(looked.front());
                return Sighting::Seen;
            }
            if (read && after && after(shown))
                break;
        } while ((pictures == 0 || drawn < pictures) && std::chrono::steady_clock::now() < end);
        return unseen ? Sighting::Unsure : Sighting::NotDrawn;
    }

    // A watch that could not tell is said, not failed: an absence is proved
    // only when no picture went by unseen.
    static void noteUnsure(const std::string& what)
    {
        std::cout << "[   NOTE   ] " << what << " not seen, and a picture drawn there went by unseen\n";
    }

    // The square of the game window around a shot's screen point, where its
    // marker shows, and the marker's pixels of a colour in a look at it.
    DrawnArea markerPart(std::pair<int, int> screenPoint) const
    {
        const int x = screenPoint.first - gameBox.left, y = screenPoint.second - gameBox.top;
        return {x - kShotSize, y - kShotSize, x + kShotSize + 1, y + kShotSize + 1};
    }
    static int partMarkerPixels(const screen::Pixels& p, uint32_t colour)
    {
        return screen::colourCount(p, kShotSize, kShotSize, 4, colour);
    }
    static bool anyMarker(const std::vector<screen::Pixels>& shown)
    {
        return partMarkerPixels(shown[0], kHitColour) + partMarkerPixels(shown[0], kMissColour) > 20;
    }

    // Does `shot` and watches its point for its live marker: an absence
    // proved fails, a marker seen must be in `colour`. Where the watch
    // cannot tell, the replay's stop at the same shot, where its marker
    // stays, still checks it.
    void liveMarker(std::pair<int, int> screenPoint, const std::function<void()>& shot, uint32_t colour,
                    const std::string& what, const std::string& shotName)
    {
        const Sighting seen = watchParts({markerPart(screenPoint)}, shot, anyMarker, kActPictures, kScreenWait);
        ASSERT_NE(seen, Sighting::NotDrawn) << "no " << what << ": every picture drawn there was seen";
        if (seen == Sighting::Unsure) {
            noteUnsure(what);
            return;
        }
        shoot(*last, shotName);
        EXPECT_GT(partMarkerPixels(last->pixels(), colour), 20) << "the " << what << " in the other colour";
    }

    // The parts of the game window that tell the end panel (GUI/
    // Transition.xml: 960 x 440, centred, the title 130 above the centre):
    // the middle of its title, and the video's bottom-left corner, where the
    // video shows unless the panel replaced it; last, the left of the review
    // dialog's Replay button, which follows the panel.
    std::vector<DrawnArea> endPanelParts() const
    {
        const int middle = gameBox.width() / 2, title = gameBox.height() / 2 - 130;
        const int button = gameBox.width() - kButtonFromRight - 150;
        return {{middle - 50, title - 40, middle + 50, title + 40},
                {video.x, video.bottom() - 40, video.x + 40, video.bottom()},
                {button, kReplayButtonY - 10, button + 20, kReplayButtonY + 10}};
    }
    static bool reviewDialogShown(const std::vector<screen::Pixels>& shown)
    {
        const screen::Box face{0, 0, shown[2].width, shown[2].height};
        return screen::colourCount(shown[2], face, kButtonColour, 24) > face.width * face.height * 8 / 10;
    }
    // In a look at endPanelParts: the title's white letters, black below.
    static bool endPanelShown(const std::vector<screen::Pixels>& shown)
    {
        const screen::Box title{0, 0, shown[0].width, shown[0].height};
        const screen::Box corner{0, 0, shown[1].width, shown[1].height};
        return screen::colourCount(shown[0], title, 0xFFFFFF, 30) > 150 &&
               screen::colourCount(shown[1], corner, 0x000000, 12) > corner.width * corner.height * 95 / 100;
    }

    // Waits until the frame on screen belongs to `branch` (0 Intro, 1 Left,
    // 2 Right).
    bool waitBranch(int branch, std::chrono::milliseconds limit)
    {
        return waitScreen([&](const screen::Pixels& p) { return branchOf(screen::frameNumber(p, video)) == branch; },
                          limit);
    }

    // Clicks the centre of a control of a toolkit window laid out from its
    // skin. The scene list shows its space-to-start row, hidden in the skin,
    // since the test's working folder has "SpaceToStart.ini".
    void clickControl(Window w, const std::string& skin, const wchar_t* name)
    {
        const wchar_t* shown = skin == "LoadScene.xml" ? L"CheckSpaceContainer" : nullptr;
        ASSERT_TRUE(::clickControl(x, w, skin, name, shown)) << DuiLib::toUtf8(name);
    }

    // Screen pixels of a point in video pixels.
    std::pair<int, int> onScreen(int videoX, int videoY)
    {
        const auto [wx, wy] = screen::toWindow(video, videoX, videoY);
        return {gameBox.left + wx, gameBox.top + wy};
    }

    // A key pressed over the game window, as a user at it would.
    void gameKey(KeySym key)
    {
        pointAtGame();
        x.key(key);
    }
    void pointAtGame() { x.moveTo(gameBox.left + gameBox.width() / 2, gameBox.top + 4); }

    // The notice, then the scene list; the camera block is inactive while
    // either shows. Leaves the list open.
    void passNotice(bool disable)
    {
        Window notice = x.waitFor("UpgradeAvailableWindow", 60);
        ASSERT_NE(notice, 0u) << "no upgrade notice";
        EXPECT_FALSE(ring.active()) << "camera block active under the notice";
        if (!noticeShot) {
            shoot(grab(), "Notice");
            noticeShot = true;
        }
        if (disable)
            clickControl(notice, "UpgradeAvailable.xml", L"CheckDisable");
        clickControl(notice, "UpgradeAvailable.xml", L"ButtonClose");
        ASSERT_TRUE(x.waitGone("UpgradeAvailableWindow"));
        list = x.waitFor("LoadSceneWindow");
        ASSERT_NE(list, 0u) << "no scene list after the notice";
        EXPECT_FALSE(ring.active()) << "camera block active under the scene list";
    }

    // From the list to the sample playing from its first branch.
    void startSample()
    {
        clickControl(list, "LoadScene.xml", L"ButtonLoadScene");
        if (!x.waitGone("LoadSceneWindow")) {
            shoot(grab(), "ListStaysOpen");
            FAIL() << "the list stays open after Load Scene";
        }
        EXPECT_TRUE(ring.waitActive(true)) << "camera block still inactive after the list closed";
        // space to start: the first frame under the panel with its prompt
        const screen::Box centre{video.x + video.width / 4, video.y + video.height / 2, video.width / 2,
                                 video.height / 3};
        ASSERT_TRUE(waitScreen([&](const screen::Pixels& p) { return screen::colourCount(p, centre, kPromptColour, 40) > 200; },
                               30s))
            << "no start panel with its prompt";
        // Intro's first frame waits under it, paused: the video shows around
        // it, with the number 0 above it
        const screen::Box below = corner();
        ASSERT_TRUE(waitScreen(
            [&](const screen::Pixels& p) {
                return screen::colourCount(p, centre, kPromptColour, 40) > 200 &&
                       screen::colourCount(p, below, 0x000000, 12) < below.width * below.height / 2 &&
                       screen::upperRowsNumber(p, video) == 0;
            },
            30s))
            << "no first frame under the start panel";
        EXPECT_TRUE(standsStill()) << "the first frame does not wait for Space";
        if (!startPanelShot) {
            shoot(*last, "StartPanel");
            startPanelShot = true;
        }
        gameKey(XK_space);
        ASSERT_TRUE(waitBranch(0, 20s)) << "Intro does not play after Space";
    }

    // The video's bottom-left corner, which the transition panel (960 x 440,
    // centred) never covers.
    screen::Box corner() const
    {
        return {video.x, video.bottom() - video.height / 10, video.width / 10, video.height / 10};
    }

    // The review: the replay's picture back after the end panel.
    bool waitReview(std::chrono::milliseconds limit)
    {
        const screen::Box lowerLeft = corner();
        return waitScreen(
            [&](const screen::Pixels& p) {
                const int area = lowerLeft.width * lowerLeft.height;
                return screen::colourCount(p, lowerLeft, 0x000000, 12) < area / 2;
            },
            limit);
    }

    // Whether the picture stands still: the moving texture of the video's
    // lower half is the same in two pictures 300 ms apart.
    bool standsStill()
    {
        const screen::Box texture{video.x, video.y + video.height * 5 / 8, video.width / 5, video.height / 4};
        Picture a(x.grab(game));
        std::this_thread::sleep_for(300ms);
        Picture b(x.grab(game));
        return screen::differingPixels(a.pixels(), b.pixels(), texture) == 0;
    }

    int markerPixels(const screen::Pixels& p, std::pair<int, int> screenPoint, uint32_t colour)
    {
        return screen::colourCount(p, screenPoint.first - gameBox.left, screenPoint.second - gameBox.top, 4, colour);
    }

    void clickReviewButton(int y)
    {
        x.click(gameBox.right - kButtonFromRight, gameBox.top + y);
    }

    PrivateXServer server;
    XDriver x;
    TempFolder folder;
    CameraRing ring;
    fs::path work;
    std::vector<std::pair<std::string, std::string>> environment;
    std::string shotFolder;

    Window game = 0, list = 0;
    DuiLib::Rect gameBox;
    screen::Box video;
    std::unique_ptr<DrawingWatch> drawing;  // of the game window
    std::unique_ptr<Picture> last;
    bool noticeShot = false, startPanelShot = false;
};

TEST_P(TrainerE2E, NoticeListRunReviewReplayBackAndExit)
{
    const Case& setup = GetParam();
    auto trainer = start();
    ASSERT_TRUE(trainer->started());

    ASSERT_NO_FATAL_FAILURE(passNotice(setup.disableNotice));
    game = x.find("gameplay");
    ASSERT_NE(game, 0u) << "no game window";
    drawing = std::make_unique<DrawingWatch>(game);
    ASSERT_TRUE(drawing->watching()) << "the server reports no drawing (DAMAGE)";
    gameBox = x.geometry(game);
    const bool testMode = !setup.words.empty() && setup.words[0] == "TestMode";
    {
        Picture root = grab();
        const int screenWidth = root.pixels().width, screenHeight = root.pixels().height;
        EXPECT_EQ(gameBox.width(), testMode ? 1280 : screenWidth);
        EXPECT_EQ(gameBox.height(), testMode ? 720 : screenHeight);
    }
    video = screen::videoBox(gameBox.width(), gameBox.height());
    shoot(grab(), "SceneList");

    // One trainer at a time: a second start ends at once with 1.
    {
        auto second = start();
        EXPECT_EQ(second->wait(30s), 1);
    }
    EXPECT_NE(x.find("LoadSceneWindow"), 0u);

    // A shot written while the list shows is dropped: the indices are reset
    // when the trainer accepts shots again.
    const auto miss = onScreen(kOffZonesX, kOffZonesY);
    const auto hit = onScreen(kIntroTargetX, kIntroTargetY);
    ring.shoot(float(hit.first - gameBox.left), float(hit.second - gameBox.top));

    // First run: a click off the zones misses, a camera shot in Intro's zone
    // switches to Left at once.
    ASSERT_NO_FATAL_FAILURE(startSample());
    EXPECT_EQ(ring.writeIndex(), 0) << "a shot written under the list survives";
    EXPECT_EQ(ring.readIndex(), 0);
    // Each live marker is watched for at its point from its shot on: the
    // miss at the click, then the hit at the shot.
    ASSERT_NO_FATAL_FAILURE(liveMarker(
        miss, [&] { x.clickNow(miss.first, miss.second); }, kMissColour, "miss marker at the click", "Miss"));
    // The hit a few frames after the miss, so that the replay has two frames
    // to stop at: any frame shown now is the miss's or a later one.
    int missFrame = -1;
    ASSERT_TRUE(waitScreen(
        [&](const screen::Pixels& p) {
            missFrame = screen::frameNumber(p, video);
            return missFrame >= 0;
        },
        kScreenWait))
        << "no frame after the miss";
    ASSERT_EQ(branchOf(missFrame), 0) << "the click off the zones leaves Intro";
    ASSERT_TRUE(waitScreen([&](const screen::Pixels& p) { return screen::frameNumber(p, video) >= missFrame + 3; },
                           kScreenWait))
        << "Intro does not play on after the miss";
    ASSERT_NO_FATAL_FAILURE(liveMarker(
        hit, [&] { ring.shoot(float(hit.first - gameBox.left), float(hit.second - gameBox.top)); }, kHitColour,
        "hit marker at the shot", "Playing"));
    ASSERT_TRUE(waitBranch(1, kScreenWait)) << "the shot in Intro's zone does not switch to Left";
    EXPECT_EQ(ring.readIndex(), ring.writeIndex()) << "the shot stays unread in the ring";

    // Left ends into its RandomAction's only target, Right, whose end ends
    // the scene: the end panel, then the review.
    ASSERT_TRUE(waitBranch(2, 30s)) << "Right does not follow Left";
    const Sighting ended = watchParts(endPanelParts(), [] {}, endPanelShown, 0, 30s, reviewDialogShown);
    ASSERT_NE(ended, Sighting::NotDrawn) << "no end panel after the last branch: every picture drawn there was seen";
    if (ended == Sighting::Seen)
        shoot(*last, "EndPanel");
    else
        noteUnsure("the end panel after the last branch");
    ASSERT_TRUE(waitReview(30s)) << "no review after the end panel";
    EXPECT_TRUE(standsStill()) << "the review's replay does not wait on its first frame";

    // Space replays; the replay stops at the first shot (the miss) with its
    // marker, and at the second (the hit) with the hit colour at its point.
    gameKey(XK_space);
    ASSERT_TRUE(waitScreen([&](const screen::Pixels& p) { return markerPixels(p, miss, kMissColour) > 20; }, 20s))
        << "the replay shows no miss marker";
    EXPECT_TRUE(standsStill()) << "the replay does not pause at the miss";
    EXPECT_EQ(markerPixels(last->pixels(), hit, kHitColour), 0) << "the hit shown before the replay reached it";
    gameKey(XK_space);
    ASSERT_TRUE(waitScreen([&](const screen::Pixels& p) { return markerPixels(p, hit, kHitColour) > 20; }, 20s))
        << "the replay shows no hit marker at the shot's point";
    EXPECT_TRUE(standsStill()) << "the replay does not pause at the hit";
    EXPECT_EQ(markerPixels(last->pixels(), miss, kMissColour), 0) << "resuming the replay keeps the last shot's marker";
    shoot(*last, "Review");

    // Replay runs the scene again. This time K takes Intro's KeypressAction
    // (Right, queued): the shot in the zone then switches to the queued
    // Right instead of its own target.
    clickReviewButton(kReplayButtonY);
    ASSERT_NO_FATAL_FAILURE(startSample());
    EXPECT_TRUE(ring.active());
    gameKey(XK_k);
    ring.shoot(float(hit.first - gameBox.left), float(hit.second - gameBox.top));
    ASSERT_TRUE(
        waitScreen([&](const screen::Pixels& p) { return branchOf(screen::frameNumber(p, video)) > 0; }, kScreenWait))
        << "no switch after the shot";
    EXPECT_EQ(branchOf(screen::frameNumber(last->pixels(), video)), 2)
        << "the shot's own target plays: the key's queued Right was not taken";

    // Escape ends the scene: end panel, review; Back reopens the list.
    pointAtGame();
    const Sighting escaped =
        watchParts(endPanelParts(), [&] { x.keyNow(XK_Escape); }, endPanelShown, kActPictures, 30s);
    ASSERT_NE(escaped, Sighting::NotDrawn) << "no end panel after Escape: every picture drawn there was seen";
    if (escaped == Sighting::Unsure)
        noteUnsure("the end panel after Escape");
    ASSERT_TRUE(waitReview(30s)) << "no review after Escape";
    clickReviewButton(kBackButtonY);
    if (setup.disableNotice) {
        // turned off for the session: the list comes back alone
        list = x.waitFor("LoadSceneWindow", 60);
        ASSERT_NE(list, 0u) << "no scene list after Back";
        EXPECT_EQ(x.waitFor("UpgradeAvailableWindow", 1), 0u) << "the notice turned off shows again";
        EXPECT_FALSE(ring.active()) << "camera block active under the scene list";
    } else {
        ASSERT_NO_FATAL_FAILURE(passNotice(false));
    }
    clickControl(list, "LoadScene.xml", L"ButtonExit");
    EXPECT_EQ(trainer->wait(30s), 0);

    // What the run leaves: a log without errors, settings saved exactly.
    std::string log = folder.read("app/bin/Log.html");
    EXPECT_FALSE(log.empty()) << "no Log.html";
    for (size_t at = log.find("Error: "); at != std::string::npos; at = log.find("Error: ", at + 1))
        ADD_FAILURE() << "Log.html: " << log.substr(at, log.find('<', at) - at);
    EXPECT_EQ(folder.read("app/bin/ProgramSettings.ini"),
              "pauseonlastframe = false\r\nspacetostart = true\r\nzeta = Last One\r\n");
    EXPECT_EQ(folder.read("app/bin/Options/SystemOptions.ini"),
              std::string("[Options]\r\nShowShots = true\r\nShowMouse = false\r\nShowNotification = ") +
                  (setup.disableNotice ? "false" : "true") + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Screens, TrainerE2E,
                         ::testing::Values(Case{"TestMode", "1920x1080x24", {"TestMode"}, false},
                                           Case{"Full1920x1080", "1920x1080x24", {}, true},
                                           Case{"Full1366x768", "1366x768x24", {}, false}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
