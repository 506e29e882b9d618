// What the elements put on screen, read back pixel by pixel: glyphs cover
// only their strokes, a label's shadow and centring, the caret of a centred
// edit field, and a dialog's alpha over what lies behind it.
#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "GUIEdit.h"
#include "GuiFixture.h"

namespace {

using Pixels = std::vector<unsigned char>;

// The bounding box of the pixels a test picks, and how many it picked.
struct Box {
    int minX = INT_MAX, minY = INT_MAX, maxX = -1, maxY = -1, count = 0;
    bool any() const { return count > 0; }
};

class Drawing : public guitest::GuiFixture {
protected:
    static constexpr int width = 480, height = 240;

    Drawing() : GuiFixture(width, height) {}
    void SetUp() override
    {
        guitest::screenWidth = width;
        guitest::screenHeight = height;
        GuiFixture::SetUp();
    }
    void TearDown() override
    {
        GuiFixture::TearDown();
        guitest::screenWidth = 1920;
        guitest::screenHeight = 1080;
    }

    // One element in a layer of its own.
    GUILayer& element(const std::string& xml)
    {
        GUILayer* layer = layout("<Layer>" + xml + "</Layer>");
        EXPECT_TRUE(layer) << xml;
        return *layer;
    }

    // The layer drawn over a plain colour, read back.
    Pixels drawOver(GUILayer& layer, float red, float green, float blue)
    {
        glClearColor(red, green, blue, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        layer.draw(0);
        return context.readPixels();
    }

    static const unsigned char* at(const Pixels& pixels, int x, int y)
    {
        return GlContext::pixelAt(pixels, width, height, x, y);
    }

    // The pixels for which `pick` (r, g, b) holds, within `area` (the whole
    // picture when it is empty).
    template <class Pick>
    static Box boxOf(const Pixels& pixels, Pick pick, Box area = Box{0, 0, width - 1, height - 1})
    {
        Box box;
        for (int y = std::max(area.minY, 0); y <= std::min(area.maxY, height - 1); ++y)
            for (int x = std::max(area.minX, 0); x <= std::min(area.maxX, width - 1); ++x) {
                const unsigned char* p = at(pixels, x, y);
                if (pick(p[0], p[1], p[2])) {
                    box.minX = std::min(box.minX, x), box.maxX = std::max(box.maxX, x);
                    box.minY = std::min(box.minY, y), box.maxY = std::max(box.maxY, y);
                    ++box.count;
                }
            }
        return box;
    }

    static std::string label(const std::string& properties)
    {
        return "<Label><Name>Label</Name><X>120</X><Y>100</Y><Text>Tow</Text><PointSize>40</PointSize>" +
               properties + "</Label>";
    }
};

bool redInk(int r, int g, int b) { return r > 128 && g < 100 && b < 100; }
bool greenInk(int r, int g, int b) { return g > 128 && r < 100 && b < 100; }

}  // namespace

TEST_F(Drawing, GlyphsCoverOnlyTheirStrokes)
{
    // White text on blue: between and inside the strokes the blue stays,
    // and the edges blend towards it; nothing is darker than the blue.
    GUILayer& text = element(label("<Text>Moon</Text><Color>FFFFFFFF</Color><PointSize>64</PointSize>"));
    const Pixels pixels = drawOver(text, 0, 0, 1);
    const Box ink = boxOf(pixels, [](int r, int g, int) { return r > 200 && g > 200; });
    ASSERT_GT(ink.count, 200);
    const Box dark = boxOf(pixels, [](int, int, int b) { return b < 160; }, ink);
    EXPECT_EQ(dark.count, 0) << "a glyph drawn as a box";
    const Box blue = boxOf(pixels, [](int r, int g, int b) { return r < 20 && g < 20 && b > 235; }, ink);
    const int area = (ink.maxX - ink.minX + 1) * (ink.maxY - ink.minY + 1);
    EXPECT_GT(blue.count, area / 3) << "the background between the strokes";
}

TEST_F(Drawing, ALabelsShadowLiesHalfItsOffsetRightAndDownAndTheTextAsFarLeftAndUp)
{
    struct Case {
        int offset;
        int half;  // offset / 2, truncated
        bool centred;
    };
    const Case cases[] = {{1, 0, false}, {2, 1, false}, {3, 1, false}, {4, 2, true}, {6, 3, false}, {7, 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("offset " + std::to_string(c.offset) + (c.centred ? ", centred" : ""));
        const std::string align = c.centred ? "<AlignX>Center</AlignX><AlignY>Center</AlignY>" : "";
        const std::string shadow = "<Shadow>true</Shadow><ShadowOffset>" + std::to_string(c.offset) + "</ShadowOffset>";
        // The plain text, then the shadow alone, then the text alone (the
        // other one transparent).
        const Box plain = boxOf(drawOver(element(label("<Color>FFFF0000</Color>" + align)), 0, 0, 0), redInk);
        const Box shade = boxOf(
            drawOver(element(label("<Color>00FF0000</Color><ShadowColor>FF00FF00</ShadowColor>" + align + shadow)), 0,
                     0, 0),
            greenInk);
        const Box text = boxOf(
            drawOver(element(label("<Color>FFFF0000</Color><ShadowColor>0000FF00</ShadowColor>" + align + shadow)), 0,
                     0, 0),
            redInk);
        ASSERT_TRUE(plain.any());
        EXPECT_EQ(shade.minX, plain.minX + c.half);
        EXPECT_EQ(shade.minY, plain.minY + c.half);
        EXPECT_EQ(shade.maxY, plain.maxY + c.half);
        EXPECT_EQ(text.minX, plain.minX - c.half);
        EXPECT_EQ(text.minY, plain.minY - c.half);
        EXPECT_EQ(text.maxX, plain.maxX - c.half);
    }
}

TEST_F(Drawing, ALabelCentresOnItsPositionAlongTheAxesItsAlignmentNames)
{
    // Without alignment the text hangs from (120, 100) by its line's top.
    // Centred across, its ink's middle is at x 120; centred up and down,
    // the line (ascender to descender, 40 pixels at 40) is centred on y
    // 100: the text stands 20 pixels higher than hanging from it.
    const Box hanging =
        boxOf(drawOver(element(label("<Text>HOH</Text><Color>FFFF0000</Color>")), 0, 0, 0), redInk);
    ASSERT_TRUE(hanging.any());
    EXPECT_NEAR(hanging.minX, 120, 4);
    struct Case {
        bool across, upDown;
    };
    for (const Case c : {Case{true, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(std::string(c.across ? "across " : "") + (c.upDown ? "up and down" : ""));
        const std::string align = std::string(c.across ? "<AlignX>Center</AlignX>" : "") +
                                  (c.upDown ? "<AlignY>Center</AlignY>" : "");
        const Box ink =
            boxOf(drawOver(element(label("<Text>HOH</Text><Color>FFFF0000</Color>" + align)), 0, 0, 0), redInk);
        ASSERT_TRUE(ink.any());
        if (c.across) {
            EXPECT_NEAR((ink.minX + ink.maxX) / 2.0, 120, 1.5);
        } else {
            EXPECT_EQ(ink.minX, hanging.minX);
        }
        EXPECT_NEAR(ink.minY - hanging.minY, c.upDown ? -20.5 : 0, 1);
        EXPECT_EQ(ink.maxY - ink.minY, hanging.maxY - hanging.minY);
    }
}

TEST_F(Drawing, TheCaretOfAFieldStandsWhereItsTextIsWritten)
{
    // A field 240 wide at (100, 80) holding "42", pressed to focus it: its
    // text turns red and the black caret stands at the text's end, or at
    // its start after two steps left, whether the text is centred or not.
    for (bool centred : {true, false}) {
        SCOPED_TRACE(centred ? "centred" : "left");
        GUILayer& layer = element("<Edit><Name>Field</Name><X>100</X><Y>80</Y><Width>240</Width><Height>40</Height>"
                                  "<DefaultText>42</DefaultText><Color>FF0000FF</Color><PointSize>24</PointSize><Enabled>true</Enabled>"
                                  "<Centered>" +
                                  std::string(centred ? "true" : "false") + "</Centered></Edit>");
        auto& field = *static_cast<GUIEdit*>(layer.getChildren()[0]);
        const Box inside{100, 60, 339, 119};
        const auto black = [](int r, int g, int b) { return r + g + b < 150; };
        EXPECT_FALSE(boxOf(drawOver(layer, 0.5f, 0.5f, 0.5f), black, inside).any()) << "no caret before the press";
        ASSERT_TRUE(layer.mouseDown(110, 90));
        ASSERT_TRUE(field.isFocused());

        Pixels pixels = drawOver(layer, 0.5f, 0.5f, 0.5f);
        const Box text = boxOf(pixels, redInk, inside);
        Box caret = boxOf(pixels, black, inside);
        ASSERT_TRUE(text.any());
        ASSERT_TRUE(caret.any());
        if (centred) {
            EXPECT_NEAR((text.minX + text.maxX) / 2.0, 220, 3) << "the text itself is centred";
        }
        EXPECT_NEAR(caret.minX, text.maxX, 6) << "at the end";
        EXPECT_GT(caret.maxY - caret.minY, 15) << "a bar the height of the text";

        field.keyDown(GUIEdit::KeyLeft);
        field.keyDown(GUIEdit::KeyLeft);
        pixels = drawOver(layer, 0.5f, 0.5f, 0.5f);
        caret = boxOf(pixels, black, inside);
        ASSERT_TRUE(caret.any());
        EXPECT_NEAR(caret.maxX, boxOf(pixels, redInk, inside).minX, 6) << "at the start";
    }
}

TEST_F(Drawing, ADialogsAlphaLetsWhatLiesBehindItShowThrough)
{
    const auto dialog = [&](const char* alpha) {
        return "<Dialog><Name>Panel</Name><X>40</X><Y>20</Y><Width>400</Width><Height>200</Height><Alpha>" +
               std::string(alpha) + "</Alpha></Dialog>";
    };
    // The middle of the frame, over green.
    const unsigned char* opaque = nullptr;
    const Pixels solid = drawOver(element(dialog("1")), 0, 1, 0);
    opaque = at(solid, 240, 120);
    ASSERT_LT(opaque[1], 200) << "the frame's fill is not the green behind it";
    struct Case {
        const char* alpha;
        float value;
    };
    for (const Case c : {Case{"0.5", 0.5f}, Case{"0.25", 0.25f}, Case{"0", 0.0f}}) {
        SCOPED_TRACE(c.alpha);
        const Pixels pixels = drawOver(element(dialog(c.alpha)), 0, 1, 0);
        const unsigned char* seen = at(pixels, 240, 120);
        const float behind[3] = {0, 255, 0};
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(seen[channel], opaque[channel] * c.value + behind[channel] * (1 - c.value), 3) << channel;
    }
}
