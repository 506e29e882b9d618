// The video control on the headless toolkit: the generated clip's frame
// stretched over the control with the current zone on top, checked on the
// window's pixels, whole and partial repaints, odd row sizes, and a log
// that does not grow with every repaint.
#include "ZoneEditFixture.h"

using namespace DuiLib;

namespace {

constexpr Color kRed = 0xFFFF0000;     // edges of an active zone
constexpr Color kWhite = 0xFFFFFFFF;   // point handles
constexpr Color kYellow = 0xFFFFFF00;  // the selected handle

}  // namespace

struct VideoControlFixture : ZoneEditFixture {
    // A triangle in the lower half of the video, away from the number pattern.
    void drawTriangle()
    {
        click(L"ButtonAddZone");
        click(L"OptionAddMultiPoint");
        for (const ZonePoint& p : triangle)
            clickVideo(p.x, p.y);
    }
    Color at(int x, int y)
    {
        const Rect r = window->videoControl()->pos();
        return headless::pixel(*window, {r.left + x, r.top + y});
    }
    const std::vector<ZonePoint> triangle{{200, 450}, {600, 450}, {400, 650}};
};

TEST_F(VideoControlFixture, ShowsTheSoughtFrameWithTheZoneOverIt)
{
    makeVideo(40);
    open();
    EXPECT_EQ(shownFrameNumber(0), 0);
    drawTriangle();
    for (int f : {17, 39}) {
        window->gotoFrame(f);
        EXPECT_EQ(shownFrameNumber(info.paintedNumber[size_t(f)]), info.paintedNumber[size_t(f)]);
    }
    // Handles filled white (the last one added is selected: yellow), beside
    // their numbers; the edge between the first two red, and nothing but
    // that edge on the row above it.
    EXPECT_EQ(at(200 - 5, 450 - 4), kWhite);
    EXPECT_EQ(at(600 - 5, 450 - 4), kWhite);
    EXPECT_EQ(at(400 - 5, 650 - 4), kYellow);
    for (int x = 220; x < 580; x += 20) {
        EXPECT_EQ(at(x, 450), kRed) << x;
        EXPECT_NE(at(x, 446) & 0xFFFF00FF, 0xFFFF0000u) << x;
    }
}

TEST_F(VideoControlFixture, APartialRepaintKeepsTheFrameAndZoneInPlace)
{
    makeVideo(20);
    open();
    drawTriangle();
    window->gotoFrame(5);
    ASSERT_EQ(shownFrameNumber(info.paintedNumber[5]), info.paintedNumber[5]);
    const Rect video = window->videoControl()->pos();
    auto snapshot = [&] {
        std::vector<Color> pixels;
        for (int y = video.top; y < video.bottom; y += 3)
            for (int x = video.left; x < video.right; x += 3)
                pixels.push_back(headless::pixel(*window, {x, y}));
        return pixels;
    };
    const std::vector<Color> whole = snapshot();

    // Repaint only a band through the middle of the zone: the same pixels.
    const Rect band{video.left + 300, video.top + 400, video.left + 700, video.top + 500};
    window->paintManager().invalidate(band);
    window->paintNow();
    EXPECT_EQ(snapshot(), whole);
    EXPECT_EQ(at(400, 450), kRed);
    EXPECT_EQ(at(600 - 5, 450 - 4), kWhite);
}

TEST_F(VideoControlFixture, RowsOfOddWidthVideosAreNotSheared)
{
    // 350 pixels: 1050 bytes a row, padded to 1052 in the back buffer.
    makeVideo(12, 350, 200);
    open();
    EXPECT_EQ(window->videoControl()->video()->backBufferStride(), 1052);
    window->gotoFrame(7);
    EXPECT_EQ(shownFrameNumber(info.paintedNumber[7]), info.paintedNumber[7]);
}

TEST_F(VideoControlFixture, AZoneWithoutFramesIsReportedOnceNotAtEveryRepaint)
{
    makeVideo(10);
    // Two zones named, one drawn: the second has no frames at all.
    open();
    click(L"ButtonAddZone");
    click(L"ButtonSave");
    folder.write("Scenes/Test/Clip-ZoneInfo.xml",
                 "<ZoneInfo><Zone><Name>Zone 1</Name></Zone><Zone><Name>B</Name></Zone></ZoneInfo>");
    closeWindow();
    open();
    ASSERT_EQ(zones().zones.size(), 2u);
    window->selectZone(1);
    for (int i = 0; i < 20; ++i) {
        headless::advanceTime(CVideoUI::kRepaintPeriodMs);
        window->videoControl()->invalidate();
        window->paintNow();
    }
    window->gotoFrame(3);
    window->paintNow();
    const std::string log = logText();
    EXPECT_EQ(count(log, "has no frame 0"), 1) << log;
    EXPECT_EQ(count(log, "has no frame 3"), 1) << log;
}

// A clip with junk bytes a third of the way in, stepped through frame by
// frame: the frames of the keyframe intervals past the damage show their own
// pictures, and Log.html names the clip once, not at every frame nor when
// the window is opened on it again.
TEST_F(VideoControlFixture, AClipDamagedInsideIsNamedOnceAndStepsOn)
{
    makeVideo(60);
    ASSERT_GT(testvideo::writeJunkAtAThird("Scenes/Test/Clip.ogv"), 0);
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        open();
        // Every frame shown in turn; a few of the last ones read back.
        for (int f = 0; f < 60; ++f) {
            window->gotoFrame(f);
            if (f < 40 || (f % 4 != 0 && f != 59)) {
                window->paintNow();
                continue;
            }
            const int painted = info.paintedNumber[size_t(f)];
            EXPECT_EQ(shownFrameNumber(painted), painted) << "frame " << f;
        }
        closeWindow();
    }
    const std::string log = logText();
    EXPECT_EQ(count(log, "Unable to decode part of Theora video Scenes/Test/Clip.ogv: damaged data at byte "), 1)
        << log;
    EXPECT_EQ(count(log, "Error: "), 1) << log;
}

TEST_F(VideoControlFixture, RepaintTimerRunsWhileTheControlExists)
{
    makeVideo(10);
    open();
    CVideoUI* control = window->videoControl();
    EXPECT_TRUE(DuiLib::detail::hasTimer(control, CVideoUI::kRepaintTimer));
}
