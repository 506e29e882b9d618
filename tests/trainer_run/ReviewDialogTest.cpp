// The review dialog's buttons as a user clicks them through the run, and
// the pictures of a whole run kept as PNGs for a look.
#include "GameTestSupport.h"
#include "GUIButton.h"

using namespace gametest;

namespace {

bool isRed(const unsigned char* p) { return p[0] > 200 && p[1] < 60 && p[2] < 60; }

class Review : public GameTest {
protected:
    Review() : GameTest(1280, 720) {}

    void SetUp() override
    {
        startPlaying();
        run->keyEvent(27);
        frame(2001);
        ASSERT_TRUE(reviewShown());
        guitest::playedSounds.clear();
    }

    GUIElement* button(const char* name) const { return run->getAARDialog()->getRoot()->getControls()->find(name); }
    void click(const char* name, bool release = true)
    {
        const GUIElement* b = button(name);
        ASSERT_NE(b, nullptr) << name;
        const int x = int(b->getAbsoluteX() + b->getWidth() / 2), y = int(b->getAbsoluteY() + b->getHeight() / 2);
        run->mousePress(x, y);
        if (release)
            run->mouseRelease(x, y);
    }
    std::vector<std::string> queued() const { return guitest::drainMessages(*manager); }
};

TEST_F(Review, ReplayButtonQueuesTwiceButReplaysOnce)
{
    click("ReplayButton");
    EXPECT_EQ(guitest::playedSounds.size(), 1u) << "one click sound, on the press";
    EXPECT_TRUE(branches().shots.empty()) << "a press on the dialog is no shot";

    run->update(16);
    EXPECT_TRUE(host.replayRequested);
    EXPECT_FALSE(reviewFormEnabled());
    EXPECT_TRUE(manager->getMessageQueue()->empty());
    // the game object takes the request on its next update; nothing asks again
    host.replayRequested = false;
    run->update(16);
    EXPECT_FALSE(host.replayRequested);
    EXPECT_EQ(host.sceneListRequests, 0);
}

TEST_F(Review, ButtonsQueueTheirNameOnPressAndRelease)
{
    click("ReplayButton");
    EXPECT_EQ(queued(), (std::vector<std::string>{"ReplayButton 10", "ReplayButton 11"}));
    click("BackButton", false);
    run->mouseRelease(0, 0);  // a release anywhere completes the click
    EXPECT_EQ(queued(), (std::vector<std::string>{"BackButton 10", "BackButton 11"}));
}

// Whether a run is active is the game object's to know: the dialog takes the
// form away and asks for the scene list.
TEST_F(Review, BackButtonDisablesTheFormAndAsksForTheSceneList)
{
    click("BackButton");
    run->update(16);
    EXPECT_FALSE(reviewFormEnabled());
    EXPECT_EQ(host.sceneListRequests, 1) << "asked once for the press and the release";
    EXPECT_FALSE(host.replayRequested);
}

// Both buttons pressed within one frame: the first acts and ends the
// review; the list never opens over a replay, nor a replay under the list.
TEST_F(Review, OneButtonActsPerReview)
{
    struct Case {
        const char* first;
        const char* second;
        int sceneListRequests;
        bool replayRequested;
    };
    for (const Case& c : {Case{"BackButton", "ReplayButton", 1, false}, Case{"ReplayButton", "BackButton", 0, true}}) {
        SCOPED_TRACE(c.first);
        run->keyEvent(27);  // the review anew, after the end panel
        frame(2001);
        ASSERT_TRUE(reviewShown());
        ASSERT_TRUE(reviewFormEnabled());
        host = FakeHost();
        const auto queue = manager->getMessageQueue();
        queue->push(c.first, 10, 0);
        queue->push(c.second, 10, 0);
        queue->push(c.first, 11, 0);
        queue->push(c.second, 11, 0);
        run->update(16);
        EXPECT_EQ(host.sceneListRequests, c.sceneListRequests);
        EXPECT_EQ(host.replayRequested, c.replayRequested);
        EXPECT_TRUE(queue->empty());
        EXPECT_FALSE(reviewFormEnabled());
        run->update(16);
        EXPECT_EQ(host.sceneListRequests + int(host.replayRequested), 1) << "nothing acts after the review ended";
    }
}

TEST_F(Review, OtherNamesAreDropped)
{
    manager->getMessageQueue()->push("SomethingElse", 10, 0);
    run->update(16);
    EXPECT_TRUE(manager->getMessageQueue()->empty());
    EXPECT_TRUE(reviewFormEnabled());
    EXPECT_FALSE(host.replayRequested);
    EXPECT_EQ(host.sceneListRequests, 0);
}

// A release queued after the last update of one review (the game object
// replays on its next update) must not act in the next review.
TEST_F(Review, ANewReviewStartsWithAnEmptyQueue)
{
    manager->getMessageQueue()->push("ReplayButton", 11, 0);
    run->keyEvent(27);  // the review anew, after the end panel
    frame(2001);
    ASSERT_TRUE(reviewShown());
    run->update(16);
    EXPECT_FALSE(host.replayRequested);
    EXPECT_TRUE(reviewFormEnabled());
}

// Under the end panel (Escape in the review) the review's buttons and icons
// are not seen, so they do not act either.
TEST_F(Review, ButtonsAndIconsRestUnderTheEndPanel)
{
    run->keyEvent(27);
    ASSERT_TRUE(transitionShown());
    EXPECT_FALSE(reviewShown());
    EXPECT_FALSE(reviewFormEnabled());
    click("ReplayButton");
    EXPECT_TRUE(queued().empty());
    EXPECT_TRUE(guitest::playedSounds.empty());
    frame(2001);
    EXPECT_TRUE(reviewShown());
    EXPECT_TRUE(reviewFormEnabled());
    run->update(16);
    EXPECT_FALSE(host.replayRequested);
}

TEST_F(Review, PressesOutsideTheButtonsAreNoShots)
{
    run->mousePress(640, 360);
    run->mouseRelease(640, 360);
    EXPECT_TRUE(branches().shots.empty());
    EXPECT_TRUE(queued().empty());
    EXPECT_TRUE(guitest::playedSounds.empty());
}

// Where the review's markers lie decides where its dialog stands: at its
// own place (800..1240 x 40..296 here) while none lies under it; else clear
// of every marker and inside the window, off the review form's controls
// where it can be, with both buttons taking presses there; back at its
// place once the markers go. With no clear place it keeps its own.
TEST_F(Review, TheDialogStandsClearOfTheMarkersItWouldHide)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> shots;  // window pixels (the video fills the window)
        bool moves;
        bool offControls;
    };
    const std::vector<std::pair<int, int>> corners = {{1100, 150}, {200, 150}}, lower = {{1100, 420}, {200, 420}},
                                           lowest = {{1100, 600}, {200, 600}};
    const auto join = [](std::vector<std::pair<int, int>> a, const std::vector<std::pair<int, int>>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Case cases[] = {
        {"elsewhere", {{640, 360}, {100, 600}}, false, true},
        {"under it", {{1100, 150}}, true, true},
        {"half under its edge", {{800, 290}}, true, true},
        {"under it and at the same height on the other side", corners, true, true},
        {"there and below both: over the form rather than the shot", join(corners, lower), true, false},
        {"everywhere it could go", join(join(corners, lower), lowest), false, true},
    };
    const gameplay::Rectangle home = run->getAARDialog()->getPlace();
    ASSERT_EQ(std::vector<float>({home.x, home.y, home.width, home.height}), std::vector<float>({800, 40, 440, 256}));
    std::vector<gameplay::Rectangle> controls;
    for (const char* id : {"videoPosition", "playButton", "pauseButton"})
        controls.push_back(run->getReviewForm()->findControl(id)->getAbsoluteBounds());
    const auto meets = [](const gameplay::Rectangle& a, const gameplay::Rectangle& b) {
        return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [x, y] : c.shots)
            run->addShotMarker(0, gameplay::Vector2(float(x), float(y)), true);
        run->setPaused(true);  // as the replay stops at them
        frame(16);
        const gameplay::Rectangle place = run->getAARDialog()->getPlace();
        EXPECT_EQ(place.x != home.x || place.y != home.y, c.moves) << place.x << "," << place.y;
        const Picture picture = screen();
        if (c.moves) {
            EXPECT_TRUE(place.x >= 0 && place.y >= 0 && place.right() <= 1280 && place.bottom() <= 720);
            bool offControls = true;
            for (const gameplay::Rectangle& control : controls)
                offControls = offControls && !meets(place, control);
            EXPECT_EQ(offControls, c.offControls);
            for (const auto& [x, y] : c.shots) {
                EXPECT_FALSE(meets(place, gameplay::Rectangle(float(x - 4), float(y - 4), 8, 8))) << x << "," << y;
                EXPECT_TRUE(isRed(picture.at(x, y))) << "the marker at " << x << "," << y << " is seen";
            }
        }
        for (const char* name : {"ReplayButton", "BackButton"}) {
            click(name);
            EXPECT_EQ(queued(), (std::vector<std::string>{std::string(name) + " 10", std::string(name) + " 11"}));
        }
        run->clearShotMarkers();
        const gameplay::Rectangle back = run->getAARDialog()->getPlace();
        EXPECT_EQ(std::vector<float>({back.x, back.y}), std::vector<float>({home.x, home.y}));
    }
}

TEST_F(GameTest, ReleasesReachNoHiddenReviewDialog)
{
    startPlaying();
    const GUIElement* b = run->getAARDialog()->getRoot()->getControls()->find("ReplayButton");
    ASSERT_NE(b, nullptr);
    // pressed through the element itself, as a press before the dialog hid
    run->getAARDialog()->getDialog()->setEnabled(true);
    run->getAARDialog()->getDialog()->mouseDown(int(b->getAbsoluteX() + 5), int(b->getAbsoluteY() + 5));
    run->getAARDialog()->getDialog()->setEnabled(false);
    guitest::drainMessages(*manager);
    ASSERT_TRUE(static_cast<const GUIButton*>(b)->isPressed());
    run->mouseRelease(int(b->getAbsoluteX() + 5), int(b->getAbsoluteY() + 5));
    EXPECT_TRUE(manager->getMessageQueue()->empty());
    EXPECT_TRUE(static_cast<const GUIButton*>(b)->isPressed()) << "the release did not reach it";
}

// A frame standing in for the video: sky, ground and a figure.
std::vector<unsigned char> videoPicture()
{
    const int w = 1280, h = 720;
    std::vector<unsigned char> rgb(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &rgb[(size_t(y) * w + x) * 3];
            int r = 90 + 120 * y / h, g = 150 + 80 * y / h, b = 230;
            if (y > h * 0.6)
                r = 60, g = 70 + (x / 40 % 2) * 20, b = 40;
            if (std::abs(x - 640) < 60 && y > 160 && y < 470)
                r = g = b = 235;
            p[0] = (unsigned char)r;
            p[1] = (unsigned char)g;
            p[2] = (unsigned char)b;
        }
    return rgb;
}

// The pictures of one run, kept under the build's tests/trainer_run/screens.
class RunPictures : public GameTest {
protected:
    RunPictures() : GameTest(1280, 720) {}
};

TEST_F(RunPictures, StartPlayEndAndReview)
{
    useOptions("ShotSize = 24\nShotHitColor = 00FF00\nShotMissColor = FF3020\n");
    player->setFrame(videoPicture());
    startRun();
    frame(800);
    keepScreen("start-countdown");

    frame(4300);
    ASSERT_FALSE(transitionShown());
    run->addShotMarker(1.0f, gameplay::Vector2(640, 300), true);
    run->mousePress(300, 500);
    run->mousePress(1000, 200);
    frame(16);
    keepScreen("playing-markers");

    run->keyEvent(27);
    frame(16);
    keepScreen("end-panel");

    frame(2001);
    ASSERT_TRUE(reviewShown());
    run->addShotMarker(0, gameplay::Vector2(640, 300), true);
    frame(16);
    keepScreen("review");
    expectLogged("");
}

TEST_F(RunPictures, WaitingForSpace)
{
    useSpaceToStart("StartMessage = Press Space to Start\nShowStartDialog = true\n");
    player->setFrame(videoPicture());
    startRun();
    frame(16);
    keepScreen("start-space");
}

}  // namespace
