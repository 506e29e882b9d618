// The forms and themes shipped under data/res, and the after-action
// review's form drawn and read back: its slider's marker follows the value,
// its play and pause images show the cell asked for, and a click away from
// its controls goes on to the game.
#include <gtest/gtest.h>

#include <filesystem>

#include "UiTestSupport.h"
#include "ui/ControlFactory.h"
#include "ui/Form.h"
#include "ui/ImageControl.h"
#include "ui/Slider.h"

using namespace gameplay;

namespace {

// The size of the fixture's GL context. The mouse positions and the half-height check below are in
// these pixels.
const int kWidth = 640, kHeight = 480;

// Resources are read in place from the source tree's data folder, not from the scratch folder.
std::string dataPath(const std::string& relative)
{
    return std::string(TREMAVEN_SOURCE_DIR) + "/data/" + relative;
}

class ReviewFormTest : public testing::Test {
protected:
    ReviewFormTest() : ui(kWidth, kHeight) {}
    // Focus, the control factory and the theme cache are reached through the class rather than a
    // form, so they outlive any one form. Clearing them here keeps one test's loaded forms and
    // themes from reaching the next.
    ~ReviewFormTest() override
    {
        Form::setFocusControl(nullptr);
        ControlFactory::finalize();
        Theme::finalize();
    }

    // Draws the form over black and returns the pixels, top row first.
    std::vector<unsigned char> drawn(Form* form)
    {
        // Each draw starts from a black frame, so a pixel that stays dark shows that nothing was
        // drawn there.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        form->update(0);
        form->draw();
        return ui.gl.readPixels();
    }

    static int red(const std::vector<unsigned char>& pixels, int x, int y)
    {
        // Only red is read: it separates the light marker, the grey track and the black
        // background.
        return GlContext::pixelAt(pixels, kWidth, kHeight, x, y)[0];
    }

    uitest::UiFixture ui;
};

}  // namespace

TEST_F(ReviewFormTest, EveryShippedFormAndThemeLoadsWithoutAWord)
{
    int forms = 0, themes = 0;
    // Capturing stderr per file lets any logged warning fail the check with that file's path. The
    // counts at the end keep an empty or moved folder from passing.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dataPath("res"))) {
        const std::string path = entry.path().string();
        testing::internal::CaptureStderr();
        if (entry.path().extension() == ".form") {
            Form* form = Form::create(path.c_str());
            EXPECT_NE(form, nullptr) << path;
            if (form)
                form->release();
            ++forms;
        } else if (entry.path().extension() == ".theme") {
            Theme* theme = Theme::create(path.c_str());
            EXPECT_NE(theme, nullptr) << path;
            if (theme)
                theme->release();
            ++themes;
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << path;
    }
    EXPECT_GE(forms, 1);
    EXPECT_GE(themes, 1);
}

TEST_F(ReviewFormTest, TheReviewFormDrawsItsSliderAndIcons)
{
    Form* form = Form::create(dataPath("res/Dialogs/AAR.form").c_str());
    ASSERT_NE(form, nullptr);
    // dynamic_cast gives null when a control with that id is of another class, and the assertions
    // below catch that.
    auto* slider = dynamic_cast<Slider*>(form->findControl("videoPosition"));
    auto* play = dynamic_cast<ImageControl*>(form->findControl("playButton"));
    auto* pause = dynamic_cast<ImageControl*>(form->findControl("pauseButton"));
    ASSERT_NE(slider, nullptr);
    ASSERT_NE(play, nullptr);
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(slider->getMin(), 0);
    EXPECT_EQ(slider->getMax(), 100);

    // The slider lies along the bottom; its marker (16 wide, light) moves
    // along the track (mid grey) with the value.
    const Rectangle track = slider->getViewportBounds();
    const int middle = static_cast<int>(track.y + track.height / 2);
    // left and right sit 12 pixels inside the track's ends, within the 16-wide marker at either
    // end. On a track at x 0 that is 640 wide they are 12 and 628, with centre 320 and quarter
    // 160.
    const int left = static_cast<int>(track.x) + 12, right = static_cast<int>(track.right()) - 12;
    const int centre = static_cast<int>(track.x + track.width / 2);
    const int quarter = static_cast<int>(track.x + track.width / 4);
    std::vector<unsigned char> pixels = drawn(form);
    // At the form's initial value the marker covers the left point. The centre shows bare track
    // near 190, and 20 pixels below the right end is background.
    EXPECT_GT(red(pixels, left, middle), 220) << "marker at the start";
    EXPECT_NEAR(red(pixels, centre, middle), 190, 12) << "track";
    EXPECT_LT(red(pixels, right, middle + 20), 30) << "below the track";

    slider->setValue(100);
    pixels = drawn(form);
    EXPECT_GT(red(pixels, right, middle), 220) << "marker at the end";
    EXPECT_NEAR(red(pixels, quarter, middle), 190, 12) << "track";
    // At 100 the marker has left the start, so the left point drops below marker brightness.
    EXPECT_LT(red(pixels, left, middle), 200) << "no marker at the start";

    slider->setValue(50);
    pixels = drawn(form);
    EXPECT_GT(red(pixels, centre, middle), 220) << "marker in the middle";

    // The icons: the left cell is the bright one, the right cell dimmed.
    const Rectangle p = play->getViewportBounds();
    const Rectangle q = pause->getViewportBounds();
    const int px = static_cast<int>(p.x + p.width * 0.45f), py = static_cast<int>(p.y + p.height / 2);
    const int qx = static_cast<int>(q.x + q.width * 0.33f), qy = static_cast<int>(q.y + q.height / 2);
    EXPECT_GT(red(pixels, px, py), 220) << "play, bright cell";
    EXPECT_LT(red(pixels, qx, qy), 120) << "pause, dim cell";
    EXPECT_GT(red(pixels, qx, qy), 40) << "pause, dim cell";
    // Rectangle(24, 0, 24, 24) picks the second 24-pixel cell of the image and (0, 0, 24, 24) the
    // first. Swapping them swaps which icon is bright.
    play->setSrcRegion(Rectangle(24, 0, 24, 24));
    pause->setSrcRegion(Rectangle(0, 0, 24, 24));
    pixels = drawn(form);
    EXPECT_LT(red(pixels, px, py), 120) << "play, dim cell";
    EXPECT_GT(red(pixels, qx, qy), 220) << "pause, bright cell";

    // The controls keep off the top-right corner, where the review's own
    // buttons are.
    for (Control* c : {static_cast<Control*>(slider), static_cast<Control*>(play), static_cast<Control*>(pause)})
        EXPECT_GT(c->getAbsoluteBounds().y, kHeight / 2) << c->getId();
    form->release();
}

TEST_F(ReviewFormTest, ClicksAwayFromTheControlsReachTheGame)
{
    Form* form = Form::create(dataPath("res/Dialogs/AAR.form").c_str());
    ASSERT_NE(form, nullptr);
    auto* slider = static_cast<Slider*>(form->findControl("videoPosition"));
    const Rectangle s = slider->getAbsoluteBounds();
    const Rectangle p = form->findControl("playButton")->getAbsoluteBounds();

    // Each point gets event 0 and then event 1. A false return means no control took the event, so
    // it is left for the game: here the top-right corner and the screen's centre.
    EXPECT_FALSE(Form::routeMouseEvent(0, kWidth - 20, 20, 0));
    EXPECT_FALSE(Form::routeMouseEvent(1, kWidth - 20, 20, 0));
    EXPECT_FALSE(Form::routeMouseEvent(0, kWidth / 2, kHeight / 2, 0));
    EXPECT_FALSE(Form::routeMouseEvent(1, kWidth / 2, kHeight / 2, 0));

    // Ten pixels in from the play image's top-left corner is inside it, so both events are taken.
    EXPECT_TRUE(Form::routeMouseEvent(0, static_cast<int>(p.x + 10), static_cast<int>(p.y + 10), 0));
    EXPECT_TRUE(Form::routeMouseEvent(1, static_cast<int>(p.x + 10), static_cast<int>(p.y + 10), 0));
    // A press on the slider's right end takes it to the maximum.
    EXPECT_TRUE(Form::routeMouseEvent(0, static_cast<int>(s.right() - 2), static_cast<int>(s.y + 10), 0));
    EXPECT_TRUE(Form::routeMouseEvent(1, static_cast<int>(s.right() - 2), static_cast<int>(s.y + 10), 0));
    EXPECT_EQ(static_cast<int>(slider->getValue()), 100);

    // Hidden from input while disabled, as the trainer does between reviews.
    form->setEnabled(false);
    // After the form is disabled, the same point on the play image no longer takes the event.
    EXPECT_FALSE(Form::routeMouseEvent(0, static_cast<int>(p.x + 10), static_cast<int>(p.y + 10), 0));
    form->release();
}

TEST_F(ReviewFormTest, AMissingIconDrawsNothing)
{
    // The image names a file that is not in the scratch folder.
    ui.folder.write("f.form", "form f\n{\n    image icon\n    {\n        path = gone.png\n"
                              "        srcRegion = 0, 0, 24, 24\n        size = 24, 24\n    }\n}\n");
    testing::internal::CaptureStderr();
    Form* form = Form::create((ui.folder.path() / "f.form").c_str());
    const std::string logged = testing::internal::GetCapturedStderr();
    ASSERT_NE(form, nullptr);
    // Loading still returns a form, but it names the missing file in its log.
    EXPECT_NE(logged.find("gone.png"), std::string::npos);
    auto* icon = static_cast<ImageControl*>(form->findControl("icon"));
    EXPECT_FALSE(icon->hasImage());
    // Without an image, a source region set later is not kept and the region stays empty.
    icon->setSrcRegion(Rectangle(24, 0, 24, 24));
    EXPECT_TRUE(icon->getSrcRegion().isEmpty());
    // A count of zero from draw() means the form put nothing on screen.
    EXPECT_EQ(form->draw(), 0u);
    form->release();
}
