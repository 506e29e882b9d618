// Painting, checked on the pixels a headless window shows: colours where
// the skin puts them, nine-slice images, text, and custom pixel drawing.
#include "TestWindow.h"
#include "support/TempFolder.h"

#include <cairo.h>

#include <gtest/gtest.h>

using namespace DuiLib;

namespace {

// A 12 x 12 image: 4-pixel red corners, green edges, a blue middle.
void writeNineSlice(const std::string& path)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 12, 12);
    cairo_t* cr = cairo_create(s);
    auto fill = [&](int x, int y, int w, int h, double r, double g, double b) {
        cairo_set_source_rgb(cr, r, g, b);
        cairo_rectangle(cr, x, y, w, h);
        cairo_fill(cr);
    };
    fill(0, 0, 12, 12, 0, 1, 0);
    fill(4, 4, 4, 4, 0, 0, 1);
    for (int x : {0, 8})
        for (int y : {0, 8})
            fill(x, y, 4, 4, 1, 0, 0);
    cairo_destroy(cr);
    cairo_surface_write_to_png(s, path.c_str());
    cairo_surface_destroy(s);
}

class PixelControl : public Control {
public:
    void paint(PaintContext& context, const Rect& paintRect) override
    {
        if (pos_.intersect(paintRect).empty())
            return;
        // Two rows of 2 pixels, bottom-up, blue-green-red, rows padded to 8
        // bytes: the bottom row (first in memory) is white, the top red.
        const uint8_t bits[16] = {255, 255, 255, 255, 255, 255, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0};
        context.drawPixels(pos_, bits, 2, 2, 8, true, true);
    }
};

struct PaintFixture : ::testing::Test {
    TempFolder folder;
    void SetUp() override { useHeadless(); }
};

}  // namespace

TEST_F(PaintFixture, ColoursImagesAndTextLandWhereTheSkinPutsThem)
{
    writeNineSlice("nine.png");
    struct Window : TestWindow {
        using TestWindow::TestWindow;
        Control* createCustomControl(std::wstring_view tag) override
        {
            return tag == L"Pixels" ? new PixelControl : nullptr;
        }
    } window("<Window size='200,200'><VerticalLayout bkcolor='#FFFFFFFF'>"
             "<Label name='band' height='20' bkcolor='#FF204080'/>"
             "<Button name='nine' height='40' width='100' normalimage=\"file='nine.png' corner='4,4,4,4'\"/>"
             "<Label name='text' height='30' text='Load Scene' textcolor='#FF000000' font='0'/>"
             "<Label name='hidden' height='10' bkcolor='#FFFF00FF' visible='false'/>"
             "<Pixels name='pixels' height='20' width='20'/>"
             "<Control/>"
             "</VerticalLayout></Window>");
    ASSERT_TRUE(window.open()) << window.skinProblem;
    window.paintNow();

    EXPECT_EQ(headless::pixel(window, {5, 5}), 0xFF204080u);
    EXPECT_EQ(headless::pixel(window, {195, 19}), 0xFF204080u);
    EXPECT_EQ(headless::pixel(window, {195, 21}), 0xFFFFFFFFu);

    // The button spans y 20..60, x 0..100: corners stay 4 pixels, edges and
    // middle stretch.
    const struct {
        Point at;
        Color expected;
    } nine[] = {
        {{1, 21}, 0xFFFF0000}, {{98, 21}, 0xFFFF0000}, {{1, 58}, 0xFFFF0000}, {{98, 58}, 0xFFFF0000},
        {{50, 21}, 0xFF00FF00}, {{50, 58}, 0xFF00FF00}, {{1, 40}, 0xFF00FF00}, {{98, 40}, 0xFF00FF00},
        {{50, 40}, 0xFF0000FF}, {{10, 30}, 0xFF0000FF}, {{150, 40}, 0xFFFFFFFF},
    };
    for (const auto& p : nine)
        EXPECT_EQ(headless::pixel(window, p.at), p.expected) << p.at.x << "," << p.at.y;

    // Text: dark pixels inside the label, none right of the text.
    int dark = 0;
    const Size textSize = window.paintManager().measureText(L"Load Scene", 0);
    for (int y = 60; y < 90; ++y)
        for (int x = 0; x < 200; ++x)
            if ((headless::pixel(window, {x, y}) & 0xFF) < 0x80) {
                ++dark;
                EXPECT_LT(x, textSize.cx + 1);
            }
    EXPECT_GT(dark, 20);

    // The hidden label takes no room and paints nothing.
    for (int x = 0; x < 200; x += 10)
        EXPECT_NE(headless::pixel(window, {x, 92}), 0xFFFF00FFu);

    // Bottom-up rows: the top half shows the row stored last.
    EXPECT_EQ(headless::pixel(window, {2, 92}), 0xFFFF0000u);
    EXPECT_EQ(headless::pixel(window, {2, 108}), 0xFFFFFFFFu);
}

TEST_F(PaintFixture, AMissingImageDrawsNothingAndBreaksNothing)
{
    TestWindow window("<Window size='100,50'><VerticalLayout bkcolor='#FF00FF00'>"
                      "<Button name='b' normalimage=\"file='absent.png' corner='2,2,2,2'\"/>"
                      "</VerticalLayout></Window>");
    ASSERT_TRUE(window.open());
    window.paintNow();
    EXPECT_EQ(headless::pixel(window, {50, 25}), 0xFF00FF00u);
}

TEST_F(PaintFixture, ShapesDrawnAfterTextDoNotJoinIt)
{
    // Text, then an ellipse well to its right: nothing may connect them.
    struct TextThenEllipse : Control {
        void paint(PaintContext& context, const Rect& paintRect) override
        {
            if (pos_.intersect(paintRect).empty())
                return;
            context.drawText({0, 0, 40, 20}, L"12", 0xFF000000, defaultFont(), TextStyle::Left);
            context.drawEllipse({150, 40, 166, 56}, 0xFFFA0000, true, 0xFFFFFFFF);
            context.drawText({0, 80, 40, 100}, L"3", 0xFF000000, defaultFont(), TextStyle::Left);
            context.drawLine({150, 90}, {190, 90}, 0xFFFF0000);
        }
    };
    struct Window : TestWindow {
        using TestWindow::TestWindow;
        Control* createCustomControl(std::wstring_view tag) override
        {
            return tag == L"Shapes" ? new TextThenEllipse : nullptr;
        }
    } window("<Window size='200,120'><VerticalLayout bkcolor='#FF00FF00'><Shapes/></VerticalLayout></Window>");
    ASSERT_TRUE(window.open()) << window.skinProblem;
    window.paintNow();
    EXPECT_EQ(headless::pixel(window, {158, 48}), 0xFFFFFFFFu);
    EXPECT_EQ(headless::pixel(window, {170, 90}), 0xFFFF0000u);
    // Between the text and the shapes only the background shows.
    for (int x = 45; x < 145; ++x)
        for (int y = 0; y < 120; ++y)
            ASSERT_EQ(headless::pixel(window, {x, y}), 0xFF00FF00u) << x << "," << y;
}
