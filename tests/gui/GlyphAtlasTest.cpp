// The glyph atlas without GL: the skyline packer, the glyph cache, blur,
// layout and alignment, UTF-8 decoding, and what the callbacks are handed.
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GlyphAtlas.h"

namespace {

const char* const fontPath = TREMAVEN_BINARY_DIR "/gui_data/GUI/English.ttf";

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

unsigned char* copyOf(const std::string& bytes)
{
    unsigned char* data = static_cast<unsigned char*>(malloc(bytes.size()));
    memcpy(data, bytes.data(), bytes.size());
    return data;
}

struct Quad {
    float x0, y0, x1, y1, s0, t0, s1, t1;
    unsigned colour;
};

// What the atlas hands its owner.
struct Calls {
    std::vector<std::array<int, 4>> updates;
    std::vector<std::vector<Quad>> draws;
    std::vector<int> errors;
};

class Atlas {
public:
    explicit Atlas(int size = 512)
    {
        GlyphAtlasParams params;
        params.width = size;
        params.height = size;
        params.flags = 1;
        params.userData = &calls;
        params.renderUpdate = [](void* user, const int* rect, const unsigned char*) {
            static_cast<Calls*>(user)->updates.push_back({rect[0], rect[1], rect[2], rect[3]});
        };
        params.renderDraw = [](void* user, const float* p, const float* t, const unsigned* c, int count) {
            std::vector<Quad> quads;
            for (int i = 0; i < count; ++i)
                quads.push_back({p[i * 4], p[i * 4 + 1], p[i * 4 + 2], p[i * 4 + 3], t[i * 4], t[i * 4 + 1],
                                 t[i * 4 + 2], t[i * 4 + 3], c[i]});
            static_cast<Calls*>(user)->draws.push_back(quads);
        };
        atlas = GlyphAtlas::create(params);
        atlas->setErrorCallback([](void* user, int error, int) { static_cast<Calls*>(user)->errors.push_back(error); },
                                &calls);
    }
    ~Atlas() { GlyphAtlas::destroy(atlas); }

    int addFont() { return atlas->addFont("Font", fontPath); }
    void use(int font, float size, int align = GLYPH_ALIGN_LEFT | GLYPH_ALIGN_BASELINE, float blur = 0)
    {
        GlyphState* state = atlas->getState();
        state->font = font;
        state->size = size;
        state->align = align;
        state->blur = blur;
    }
    std::vector<Quad> draw(float x, float y, const char* text)
    {
        calls.draws.clear();
        atlas->drawText(x, y, text);
        std::vector<Quad> all;
        for (const auto& batch : calls.draws)
            all.insert(all.end(), batch.begin(), batch.end());
        return all;
    }
    int glyphCount(int font) const { return atlas->fonts[font]->glyphCount; }

    GlyphAtlas* atlas;
    Calls calls;
};

std::vector<std::array<int, 3>> nodesOf(const SkylinePacker& packer)
{
    std::vector<std::array<int, 3>> nodes;
    for (int i = 0; i < packer.count; ++i)
        nodes.push_back({packer.nodes[i].x, packer.nodes[i].y, packer.nodes[i].width});
    return nodes;
}

}  // namespace

TEST(SkylinePacker, PlacesRectanglesWhereTheirTopEndsLowest)
{
    struct Case {
        const char* what;
        int width, height;
        std::vector<std::array<int, 2>> rects;  // added in order; only the last may fail
        bool lastFits;
        std::array<int, 2> lastAt;
        std::vector<std::array<int, 3>> nodes;  // x, y, width after the last
    };
    const Case cases[] = {
        {"first at the origin", 100, 50, {{30, 10}}, true, {0, 0}, {{0, 10, 30}, {30, 0, 70}}},
        {"beside a taller one", 100, 50, {{30, 10}, {20, 5}}, true, {30, 0},
         {{0, 10, 30}, {30, 5, 20}, {50, 0, 50}}},
        {"neighbours at one height merge", 60, 50, {{20, 10}, {20, 5}, {20, 5}}, true, {40, 0},
         {{0, 10, 20}, {20, 5, 40}}},
        {"a wide one shadows the nodes under it", 60, 50, {{20, 10}, {20, 5}, {20, 5}, {50, 2}}, true, {0, 10},
         {{0, 12, 50}, {50, 5, 10}}},
        {"too wide", 60, 50, {{61, 1}}, false, {0, 0}, {{0, 0, 60}}},
        {"too tall", 60, 50, {{10, 51}}, false, {0, 0}, {{0, 0, 60}}},
        // A full-width rectangle never ends exactly at the bottom edge.
        {"full", 20, 20, {{20, 15}, {20, 4}, {1, 1}}, false, {0, 0}, {{0, 19, 20}}},
        {"up to the last row but one", 20, 20, {{20, 15}, {20, 4}}, true, {0, 15}, {{0, 19, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SkylinePacker* packer = SkylinePacker::create(c.width, c.height);
        int x = -1, y = -1;
        bool fits = false;
        for (size_t i = 0; i < c.rects.size(); ++i) {
            fits = packer->addRect(c.rects[i][0], c.rects[i][1], &x, &y);
            if (i + 1 < c.rects.size()) {
                ASSERT_TRUE(fits) << "rect " << i;
            }
        }
        EXPECT_EQ(fits, c.lastFits);
        if (c.lastFits) {
            EXPECT_EQ((std::array<int, 2>{x, y}), c.lastAt);
        }
        EXPECT_EQ(nodesOf(*packer), c.nodes);
        SkylinePacker::destroy(packer);
    }
}

TEST(SkylinePacker, GrowsPastItsFirstNodeCapacity)
{
    // Columns of falling heights leave one node each: more than 256 of them.
    SkylinePacker* packer = SkylinePacker::create(1000, 1000);
    int x, y;
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(packer->addRect(1, 900 - i, &x, &y)) << i;
    EXPECT_GT(packer->count, 256);
    EXPECT_EQ(packer->nodes[packer->count - 1].x + packer->nodes[packer->count - 1].width, 1000);
    SkylinePacker::destroy(packer);
}

TEST(Utf8, DecodesWholeCharactersAndSkipsOnlyAnInvalidByte)
{
    struct Case {
        const char* what;
        std::string text;
        std::vector<uint32_t> codepoints;  // 0xFFFFFFFF: a skipped byte
    };
    const uint32_t skip = 0xFFFFFFFF;
    const Case cases[] = {
        {"ASCII", "Ab", {'A', 'b'}},
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", {0xE9, 0x20AC, 0x1F600}},
        {"a stray continuation byte", "A\x80" "B", {'A', skip, 'B'}},
        {"an overlong form", "\xC0\x80" "A", {skip, skip, 'A'}},
        {"a surrogate", "\xED\xA0\x80", {skip, skip, skip}},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", {skip, skip, skip, skip}},
        {"cut short at the end", "A\xE2\x82", {'A', skip, skip}},
        {"a lead byte before ASCII", "\xE2" "AB", {skip, 'A', 'B'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> got;
        const char* p = c.text.data();
        const char* end = p + c.text.size();
        while (p < end) {
            uint32_t codepoint = 0;
            got.push_back(decodeUtf8(&p, end, &codepoint) ? codepoint : skip);
        }
        EXPECT_EQ(got, c.codepoints);
    }
}

TEST(GlyphAtlas, StartsWithOnlyTheWhiteCellDirty)
{
    Atlas a;
    EXPECT_EQ((std::array<int, 4>{a.atlas->dirty[0], a.atlas->dirty[1], a.atlas->dirty[2], a.atlas->dirty[3]}),
              (std::array<int, 4>{0, 0, 2, 2}));
    EXPECT_EQ(a.atlas->bitmap[0], 255);
    EXPECT_EQ(a.atlas->bitmap[1 + 512], 255);
    EXPECT_EQ(a.atlas->bitmap[2], 0);
}

TEST(GlyphAtlas, UploadsTheWhiteCellAndNewCellsThenOnlyANewGlyphsCell)
{
    Atlas a;
    const int font = a.addFont();
    ASSERT_EQ(font, 0);
    a.use(font, 30);
    a.draw(10, 40, "Hi");
    ASSERT_EQ(a.calls.updates.size(), 1u);
    const auto first = a.calls.updates[0];
    // The white cell at the origin and both glyph cells.
    EXPECT_EQ(first[0], 0);
    EXPECT_EQ(first[1], 0);
    for (int i = 0; i < 2; ++i) {
        const Glyph& g = a.atlas->fonts[font]->glyphs[i];
        EXPECT_LE(first[2], 512);
        EXPECT_GE(first[2], g.x1);
        EXPECT_GE(first[3], g.y1);
    }

    a.calls.updates.clear();
    a.draw(10, 40, "Hi");
    EXPECT_TRUE(a.calls.updates.empty()) << "nothing new, nothing to upload";

    a.draw(10, 40, "Hit");
    ASSERT_EQ(a.calls.updates.size(), 1u);
    const Glyph& t = a.atlas->fonts[font]->glyphs[2];
    EXPECT_EQ(t.codepoint, uint32_t('t'));
    EXPECT_EQ(a.calls.updates[0], (std::array<int, 4>{t.x0, t.y0, t.x1, t.y1}));
}

TEST(GlyphAtlas, CachesGlyphsBySizeAndBlurAndCapsBlurAtTwenty)
{
    Atlas a;
    const int font = a.addFont();
    GlyphFont* f = a.atlas->fonts[font];
    const Glyph sharp = *a.atlas->getGlyph(f, 'A', 300, 0);
    const Glyph* capped = a.atlas->getGlyph(f, 'A', 300, 25);
    ASSERT_NE(capped, nullptr);
    EXPECT_EQ(capped->blur, 20);
    // The padding grows by the blur on every side.
    EXPECT_EQ((capped->x1 - capped->x0) - (sharp.x1 - sharp.x0), 40);
    const int count = a.glyphCount(font);
    EXPECT_EQ(a.atlas->getGlyph(f, 'A', 300, 20), capped) << "blur 20 is the glyph made for 25";
    EXPECT_EQ(a.glyphCount(font), count);
    EXPECT_NE(a.atlas->getGlyph(f, 'A', 310, 0), a.atlas->getGlyph(f, 'A', 300, 0));

    // The blurred cell keeps an empty border and spreads ink into its padding.
    const int stride = a.atlas->params.width;
    const unsigned char* cell = a.atlas->bitmap + capped->x0 + capped->y0 * stride;
    const int w = capped->x1 - capped->x0, h = capped->y1 - capped->y0;
    int inkInPadding = 0;
    for (int y = 0; y < h; ++y) {
        EXPECT_EQ(cell[y * stride], 0);
        EXPECT_EQ(cell[w - 1 + y * stride], 0);
        for (int x = 1; x < 21; ++x)
            inkInPadding += cell[x + y * stride] > 0;
    }
    EXPECT_GT(inkInPadding, 0);
}

TEST(GlyphAtlas, DrawsNothingBelowAFifthOfAPixel)
{
    Atlas a;
    const int font = a.addFont();
    a.use(font, 0.19f);
    EXPECT_TRUE(a.draw(0, 0, "A").empty());
    EXPECT_EQ(a.glyphCount(font), 0);
    a.use(font, 0.2f);
    EXPECT_EQ(a.draw(0, 0, "A").size(), 1u);
}

TEST(GlyphAtlas, SkipsOnlyAnInvalidByteOfAString)
{
    Atlas a;
    const int font = a.addFont();
    a.use(font, 20);
    const auto clean = a.draw(5, 30, "AB");
    const auto damaged = a.draw(5, 30, "A\xFF" "B");
    ASSERT_EQ(clean.size(), 2u);
    ASSERT_EQ(damaged.size(), 2u);
    EXPECT_EQ(damaged[1].x0, clean[1].x0);
    EXPECT_EQ(a.atlas->textBounds(5, 30, "A\xFF" "B", nullptr, nullptr), a.atlas->textBounds(5, 30, "AB", nullptr, nullptr));
}

TEST(GlyphAtlas, EmptyTextDrawsNothingAndMeasuresZero)
{
    Atlas a;
    const int font = a.addFont();
    a.use(font, 20);
    EXPECT_TRUE(a.draw(0, 0, "").empty());
    float bounds[4];
    EXPECT_EQ(a.atlas->textBounds(7, 9, "", nullptr, bounds), 0.0f);
    EXPECT_EQ(bounds[2] - bounds[0], 0.0f);
}

TEST(GlyphAtlas, CentredTextStartsHalfAPixelRightOfLeftTextMovedByHalfItsAdvance)
{
    Atlas a;
    const int font = a.addFont();
    a.use(font, 24);
    const float advance = a.atlas->textBounds(0, 0, "Room", nullptr, nullptr);
    ASSERT_GT(advance, 0);
    // The left text's pen then has the fraction .6; half a pixel more
    // carries the centred one into the next pixel.
    const float x = 100.6f + advance * 0.5f;
    a.use(font, 24, GLYPH_ALIGN_LEFT);
    const auto left = a.draw(x - advance * 0.5f, 50, "Room");
    a.use(font, 24, GLYPH_ALIGN_CENTER);
    const auto centred = a.draw(x, 50, "Room");
    ASSERT_EQ(left.size(), 4u);
    ASSERT_EQ(centred.size(), 4u);
    EXPECT_EQ(centred[0].x0, left[0].x0 + 1);

    a.use(font, 24, GLYPH_ALIGN_RIGHT);
    const auto right = a.draw(200, 50, "Room");
    a.use(font, 24, GLYPH_ALIGN_LEFT);
    const auto leftOfRight = a.draw(200 - advance, 50, "Room");
    EXPECT_EQ(right[0].x0, leftOfRight[0].x0);
}

TEST(GlyphAtlas, AlignsVerticallyByTheFontsAscenderAndDescender)
{
    Atlas a;
    const int font = a.addFont();
    const GlyphFont* f = a.atlas->fonts[font];
    struct Case {
        int align;
        float offset;
    };
    const float s = 40;
    const Case cases[] = {
        {GLYPH_ALIGN_BASELINE, 0},
        {GLYPH_ALIGN_TOP, f->ascender * s},
        {GLYPH_ALIGN_MIDDLE, (f->ascender + f->descender) * 0.5f * s - 0.5f},
        {GLYPH_ALIGN_BOTTOM, f->descender * s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.align);
        a.use(font, s, GLYPH_ALIGN_LEFT | c.align);
        float bounds[4];
        a.atlas->textBounds(0, 100, "H", nullptr, bounds);
        a.use(font, s, GLYPH_ALIGN_LEFT | GLYPH_ALIGN_BASELINE);
        float baseline[4];
        a.atlas->textBounds(0, 100 + c.offset, "H", nullptr, baseline);
        EXPECT_EQ(bounds[1], baseline[1]);
        EXPECT_EQ(bounds[3], baseline[3]);
    }
    // Top alignment puts the ink of a capital just below the point.
    a.use(font, s, GLYPH_ALIGN_LEFT | GLYPH_ALIGN_TOP);
    float bounds[4];
    a.atlas->textBounds(0, 100, "H", nullptr, bounds);
    EXPECT_GE(bounds[1], 100);
    EXPECT_LT(bounds[1], 100 + s * 0.5f);
}

TEST(GlyphAtlas, KernsPairsTheFontKerns)
{
    Atlas a;
    const int font = a.addFont();
    a.use(font, 40);
    const float pair = a.atlas->textBounds(0, 0, "AV", nullptr, nullptr);
    const float apart = a.atlas->textBounds(0, 0, "A", nullptr, nullptr) + a.atlas->textBounds(0, 0, "V", nullptr, nullptr);
    EXPECT_LT(pair, apart);
}

TEST(GlyphAtlas, ReportsAFullAtlasAndSkipsTheGlyph)
{
    Atlas a(64);
    const int font = a.addFont();
    a.use(font, 40);
    const auto quads = a.draw(0, 50, "WMQBDGHK");
    EXPECT_LT(quads.size(), 8u);
    ASSERT_FALSE(a.calls.errors.empty());
    EXPECT_EQ(a.calls.errors[0], GLYPH_ATLAS_FULL);
}

TEST(GlyphAtlas, ReportsAFullStateStack)
{
    Atlas a;
    for (int i = 1; i < GlyphAtlas::maxStates; ++i)
        a.atlas->pushState();
    EXPECT_TRUE(a.calls.errors.empty());
    a.atlas->pushState();
    EXPECT_EQ(a.calls.errors, std::vector<int>{GLYPH_STATES_OVERFLOW});
    EXPECT_EQ(a.atlas->stateCount, GlyphAtlas::maxStates);
}

TEST(GlyphAtlas, FlushesTheQuadBufferWhenFull)
{
    Atlas a(1024);
    const int font = a.addFont();
    a.use(font, 8);
    a.calls.draws.clear();
    a.atlas->drawText(0, 20, std::string(600, 'x').c_str());
    ASSERT_EQ(a.calls.draws.size(), 2u);
    EXPECT_EQ(a.calls.draws[0].size(), 512u);
    EXPECT_EQ(a.calls.draws[1].size(), 88u);
}

TEST(GlyphAtlas, CutsAFontNameToSixtyThreeCharacters)
{
    Atlas a;
    const std::string name(70, 'n');
    const int font = a.atlas->addFont(name.c_str(), fontPath);
    ASSERT_GE(font, 0);
    EXPECT_EQ(std::string(a.atlas->fonts[font]->name), name.substr(0, 63));
}

TEST(GlyphAtlas, RefusesWhatIsNoUsableFont)
{
    const std::string font = readFile(fontPath);
    ASSERT_GT(font.size(), 1000u);
    // The hhea table's record in the directory.
    size_t hhea = 0;
    const int tables = (uint8_t(font[4]) << 8) | uint8_t(font[5]);
    for (int i = 0; i < tables; ++i)
        if (font.compare(12 + 16 * i, 4, "hhea") == 0)
            for (int b = 0; b < 4; ++b)
                hhea = (hhea << 8) | uint8_t(font[12 + 16 * i + 8 + b]);
    ASSERT_NE(hhea, 0u);

    std::string flat = font;  // ascent = descent = 0x0100
    flat[hhea + 4] = 1, flat[hhea + 5] = 0, flat[hhea + 6] = 1, flat[hhea + 7] = 0;
    std::string outside = font;  // the first table reaches past the end
    outside[12 + 12] = char(0x7F);

    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"ascent equal to descent", flat},
        {"a table outside the file", outside},
        {"cut after the directory", font.substr(0, 12 + 16 * tables)},
        {"not a font", std::string(4096, 'x')},
        {"empty", ""},
    };
    Atlas a;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(a.atlas->addFontMemory("Font", c.bytes.empty() ? nullptr : copyOf(c.bytes), int(c.bytes.size())), -1);
    }
    EXPECT_EQ(a.atlas->addFont("Font", "no-such-font.ttf"), -1);
    EXPECT_EQ(a.atlas->addFont("Font", "."), -1) << "a folder";
    EXPECT_EQ(a.atlas->addFontMemory("Font", copyOf(font), int(font.size())), 0);
}

TEST(GlyphAtlas, LoadsTheSmallestFontTheFuzzerStartsFrom)
{
    // Two glyphs: nothing, and a square for "A" 500 x 700 units of 1000.
    const std::string tiny = readFile(TREMAVEN_SOURCE_DIR "/tests/fuzz/corpus/gui_font/tiny.ttf");
    ASSERT_FALSE(tiny.empty());
    Atlas a;
    const int font = a.atlas->addFontMemory("Tiny", copyOf(tiny), int(tiny.size()));
    ASSERT_EQ(font, 0);
    EXPECT_FLOAT_EQ(a.atlas->fonts[font]->ascender, 0.8f);
    EXPECT_FLOAT_EQ(a.atlas->fonts[font]->descender, -0.2f);
    a.use(font, 100);
    const auto quads = a.draw(0, 100, "AB");
    ASSERT_EQ(quads.size(), 2u);
    // The square at 100 pixels a line: from 10 to 60 pixels right of the
    // pen (the box starts at the pen), 70 pixels tall above the baseline.
    float bounds[4];
    EXPECT_FLOAT_EQ(a.atlas->textBounds(0, 100, "A", nullptr, bounds), 70);
    EXPECT_EQ(bounds[0], 0);
    EXPECT_NEAR(bounds[2], 60, 2);
    EXPECT_NEAR(bounds[3] - bounds[1], 70, 3);
}

TEST(GlyphAtlas, DrawsNothingWithAnInvalidFontIndex)
{
    Atlas a;
    a.addFont();
    for (int index : {-1, 1, 7}) {
        a.use(index, 20);
        EXPECT_TRUE(a.draw(0, 0, "A").empty());
        EXPECT_EQ(a.atlas->textBounds(0, 0, "A", nullptr, nullptr), 0.0f);
    }
}
