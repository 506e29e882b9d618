// The text renderer on a GL context: what it uploads of the glyph atlas,
// how it leaves the GL state, and where its text lands on screen.
#include <algorithm>

#include <gtest/gtest.h>

#include "GUIFont.h"
#include "GuiFixture.h"
#include "TexelUploadRecorder.h"
#include "game/GameLink.h"
#include "graphics/Texture.h"
#include "support/GlContext.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <filesystem>

namespace {

// The test font is read from the build tree's gui_data folder.
const char* const fontPath = TREMAVEN_BINARY_DIR "/gui_data/GUI/English.ttf";
const gameplay::Vector4 white(1, 1, 1, 1);

// These sizes set both the GL context below and the viewport handed to GameLink.
int contextWidth = 256, contextHeight = 128;
gameplay::Rectangle viewport() { return gameplay::Rectangle(0, 0, float(contextWidth), float(contextHeight)); }

class FontRenderFixture : public ::testing::Test {
protected:
    // The GL context member already exists when SetUp runs, since members are built first.
    void SetUp() override
    {
        gameplay::GameLink::install(nullptr, viewport);
        std::filesystem::copy(TREMAVEN_SOURCE_DIR "/data/res", "res", std::filesystem::copy_options::recursive);
        font = GUIFont::create("Font", fontPath);
        ASSERT_TRUE(font);
        // Draining the GL calls made while the font was created leaves each test only its own
        // calls.
        guitest::takeGlCalls();
    }
    void TearDown() override
    {
        // The font is released while the viewport link is still installed.
        font.reset();
        gameplay::GameLink::install(nullptr, nullptr);
    }

    GlyphAtlas* atlas() const { return font->getRender()->getContext(); }
    const GlyphFont& glyphs() const { return *atlas()->fonts[font->getRender()->getFontId()]; }

    // "glTexSubImage2D(...)" of a bitmap rectangle: GL rows count from the bottom.
    static std::string upload(int x0, int y0, int x1, int y1)
    {
        return "glTexSubImage2D(" + std::to_string(x0) + ", " + std::to_string(1024 - y1) + ", " +
               std::to_string(x1 - x0) + ", " + std::to_string(y1 - y0) + ")";
    }
    static std::vector<std::string> uploads(const std::vector<std::string>& calls)
    {
        std::vector<std::string> out;
        // rfind from position 0 is a prefix test, keeping only the texture uploads.
        std::copy_if(calls.begin(), calls.end(), std::back_inserter(out),
                     [](const std::string& call) { return call.rfind("glTexSubImage2D", 0) == 0; });
        return out;
    }

    GlContext context{contextWidth, contextHeight};
    guitest::EngineGlState glState;
    TempFolder folder;
    std::shared_ptr<GUIFont> font;
};

}  // namespace

TEST_F(FontRenderFixture, UploadsTheNewCellsOnceAndThenOnlyANewGlyphsCell)
{
    font->drawText(10, 10, "Hi", white, 30);
    const std::vector<std::string> first = guitest::takeGlCalls();
    // The white cell is 2 by 2 at the origin, so the first upload spans at least (2, 2) and out to
    // the furthest corner of any glyph cell.
    int x1 = 2, y1 = 2;  // the white cell at the origin, and every new cell
    for (int i = 0; i < glyphs().glyphCount; ++i) {
        x1 = std::max<int>(x1, glyphs().glyphs[i].x1);
        y1 = std::max<int>(y1, glyphs().glyphs[i].y1);
    }
    ASSERT_EQ(glyphs().glyphCount, 2);
    // Both glyph cells and the white cell go up together in one rectangle from the origin.
    EXPECT_EQ(uploads(first), std::vector<std::string>{upload(0, 0, x1, y1)});

    // The upload binds the atlas texture, unbinds after, and leaves the
    // pixel store as it found it.
    const GLuint handle = font->getRender()->getTexture()->getTexture()->getHandle();
    const auto at = std::find(first.begin(), first.end(), upload(0, 0, x1, y1));
    // The atlas texture is bound somewhere before the upload, the row length is set to the atlas
    // width 1024 between that bind and the upload, and texture 0 is bound after it.
    const auto bind = std::find(first.begin(), at, "glBindTexture(" + std::to_string(handle) + ")");
    EXPECT_NE(bind, at);
    EXPECT_NE(std::find(bind, at, "glPixelStorei(GL_UNPACK_ROW_LENGTH, 1024)"), at);
    EXPECT_NE(std::find(at, first.end(), "glBindTexture(0)"), first.end());

    font->drawText(10, 10, "Hi", white, 30);
    // Drawing the same glyphs again needs no upload.
    EXPECT_TRUE(uploads(guitest::takeGlCalls()).empty());

    font->drawText(10, 10, "Hit", white, 30);
    ASSERT_EQ(glyphs().glyphCount, 3);
    const Glyph& t = glyphs().glyphs[2];
    // The third glyph, "t", uploads only its own cell.
    EXPECT_EQ(uploads(guitest::takeGlCalls()), std::vector<std::string>{upload(t.x0, t.y0, t.x1, t.y1)});
}

TEST_F(FontRenderFixture, RestoresThePixelStoreItFound)
{
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 17);
    font->drawText(10, 10, "Restore", white, 20);
    // Starting the skips at -1 makes a value that was never written fail the checks.
    GLint alignment = 0, rowLength = 0, skipRows = -1, skipPixels = -1;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
    glGetIntegerv(GL_UNPACK_SKIP_ROWS, &skipRows);
    glGetIntegerv(GL_UNPACK_SKIP_PIXELS, &skipPixels);
    EXPECT_EQ(alignment, 8);
    EXPECT_EQ(rowLength, 17);
    EXPECT_EQ(skipRows, 0);
    EXPECT_EQ(skipPixels, 0);
}

TEST_F(FontRenderFixture, DrawsTextWhereItsAlignmentPutsIt)
{
    struct Ink {
        // 1 << 20 exceeds any pixel coordinate, and maxX of -1 marks a box with no ink.
        int minX = 1 << 20, minY = 1 << 20, maxX = -1, maxY = -1;
        bool any() const { return maxX >= 0; }
    };
    const auto inkOf = [&](const std::vector<unsigned char>& pixels) {
        Ink ink;
        for (int y = 0; y < contextHeight; ++y)
            for (int x = 0; x < contextWidth; ++x)
                if (GlContext::pixelAt(pixels, contextWidth, contextHeight, x, y)[0] > 128) {
                    ink.minX = std::min(ink.minX, x), ink.maxX = std::max(ink.maxX, x);
                    ink.minY = std::min(ink.minY, y), ink.maxY = std::max(ink.maxY, y);
                }
        return ink;
    };
    const auto clear = [] {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    };

    // Left and top at (20, 16): the ink starts there and the letter is the
    // right way up (a T's bar at the top, its stem alone at the bottom).
    clear();
    font->drawText(20, 16, "T", white, 80);
    const std::vector<unsigned char> pixels = context.readPixels();
    const Ink t = inkOf(pixels);
    ASSERT_TRUE(t.any());
    // The glyph's side bearing moves the ink up to 8 pixels from x 20; vertically it starts within
    // 20 rows below y 16 and spans over 40 rows at size 80.
    EXPECT_NEAR(t.minX, 20, 8);
    EXPECT_GE(t.minY, 16);
    EXPECT_LT(t.minY, 16 + 20);
    EXPECT_GT(t.maxY - t.minY, 40);
    const auto bright = [&](int x, int y) { return GlContext::pixelAt(pixels, contextWidth, contextHeight, x, y)[0] > 128; };
    EXPECT_TRUE(bright(t.minX + 2, t.minY + 2)) << "the bar's left end";
    // Were the text drawn upside down, the bar would lie at the bottom and these three pixels
    // would swap.
    EXPECT_FALSE(bright(t.minX + 2, t.maxY - 2)) << "nothing under the bar's left end";
    EXPECT_TRUE(bright((t.minX + t.maxX) / 2, t.maxY - 2)) << "the stem's foot";

    // Centred on both axes about the middle of the screen.
    clear();
    font->drawTextAligned(128, 64, "TIT", white, 40, GUIFont::Center | GUIFont::Middle);
    const Ink centred = inkOf(context.readPixels());
    ASSERT_TRUE(centred.any());
    EXPECT_NEAR((centred.minX + centred.maxX) / 2.0, 128, 3);
    // Vertical middle comes from the font's ascender and descender rather than the ink, hence the
    // looser 6-pixel bound.
    EXPECT_NEAR((centred.minY + centred.maxY) / 2.0, 64, 6);

    // Right-aligned about a point; and centred in a rectangle, whose
    // centre lines are the anchor only for the centre flags.
    clear();
    font->drawTextAligned(250, 64, "TIT", white, 40, GUIFont::Right | GUIFont::Middle);
    const Ink right = inkOf(context.readPixels());
    ASSERT_TRUE(right.any());
    EXPECT_NEAR(right.maxX, 250, 6);
    clear();
    font->drawTextInRect("TIT", gameplay::Rectangle(100, 0, 156, 128), white, 40, GUIFont::Center | GUIFont::Middle);
    const Ink inRect = inkOf(context.readPixels());
    ASSERT_TRUE(inRect.any());
    // The rectangle starts at x 100 and is 156 wide, so its centre is at 100 + 78 = 178, and at 0
    // + 64 = 64 vertically.
    EXPECT_NEAR((inRect.minX + inRect.maxX) / 2.0, 178, 3);
    EXPECT_NEAR((inRect.minY + inRect.maxY) / 2.0, 64, 6);
}

TEST_F(FontRenderFixture, LogsAFullAtlasOnce)
{
    startFreshLog();
    // Capitals at 300 pixels: a dozen cells fill the 1024 x 1024 atlas.
    font->drawText(0, 0, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", white, 300);
    font->drawText(0, 0, "abcdefghijklmnopqrstuvwxyz", white, 300);
    // Fewer than all 52 letters find room, yet the full atlas is logged a single time.
    EXPECT_LT(glyphs().glyphCount, 52);
    EXPECT_EQ(countOf(takeLogText(), "The glyph atlas is full"), 1);
}

TEST_F(FontRenderFixture, MeasuresTheInkOfAText)
{
    float width = 0, height = 0;
    font->measureText(40, "", width, height);
    // Empty text measures zero width.
    EXPECT_EQ(width, 0);
    float one = 0, two = 0;
    font->measureText(40, "W", one, height);
    font->measureText(40, "WW", two, height);
    EXPECT_GT(one, 20);
    // At size 40 one W is over 20 wide, two are over 1.5 times one, and the height lies between 20
    // and 60.
    EXPECT_GT(two, one * 1.5f);
    EXPECT_GT(height, 20);
    EXPECT_LT(height, 60);
}
