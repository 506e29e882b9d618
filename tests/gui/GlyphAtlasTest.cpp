// The glyph atlas without GL: the skyline packer, the glyph cache, blur,
// layout and alignment, UTF-8 decoding, and what the callbacks are handed.
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GlyphAtlas.h"
#include "support/InChild.h"
#include "support/TempFolder.h"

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

// A font as its tables, to change one and put the file back together.
struct FontFile {
    std::map<std::string, std::string> tables;  // by tag, in directory order

    static FontFile of(const std::string& font)
    {
        FontFile file;
        const auto u32 = [&](size_t at) {
            return (uint32_t(uint8_t(font[at])) << 24) | (uint32_t(uint8_t(font[at + 1])) << 16) |
                   (uint32_t(uint8_t(font[at + 2])) << 8) | uint8_t(font[at + 3]);
        };
        const int count = (uint8_t(font[4]) << 8) | uint8_t(font[5]);
        for (int i = 0; i < count; ++i)
            file.tables[font.substr(12 + 16 * i, 4)] = font.substr(u32(12 + 16 * i + 8), u32(12 + 16 * i + 12));
        return file;
    }

    // The file; the table tagged `last`, when given, goes at its very end,
    // without padding, so that a read past that table is a read past the
    // file (and an error under AddressSanitizer).
    std::string bytes(const std::string& last = "") const
    {
        // the directory's search fields as a font file gives them
        int searchRange = 16, entrySelector = 0;
        while (searchRange * 2 <= int(tables.size()) * 16)
            searchRange *= 2, ++entrySelector;
        std::string directory = be32(0x00010000) + be16(int(tables.size())) + be16(searchRange) +
                                be16(entrySelector) + be16(int(tables.size()) * 16 - searchRange);
        std::string body;
        const size_t start = 12 + 16 * tables.size();
        size_t lastAt = 0;
        for (const auto& [tag, table] : tables) {
            if (tag == last) {
                directory += tag + be32(0);
                lastAt = directory.size();
                directory += be32(0) + be32(uint32_t(table.size()));
                continue;
            }
            directory += tag + be32(0) + be32(uint32_t(start + body.size())) + be32(uint32_t(table.size()));
            body += table + std::string((4 - table.size() % 4) % 4, '\0');
        }
        if (lastAt != 0) {
            directory.replace(lastAt, 4, be32(uint32_t(start + body.size())));
            body += tables.at(last);
        }
        return directory + body;
    }

    static std::string be16(int value) { return {char((value >> 8) & 255), char(value & 255)}; }
    static std::string be32(uint32_t value) { return be16(int(value >> 16)) + be16(int(value & 0xFFFF)); }
    // Writes the 16-bit `value` at `at` of the table.
    void put16(const std::string& tag, size_t at, int value) { tables.at(tag).replace(at, 2, be16(value)); }
};

// The seed font of the fuzz target: glyph 0 empty, advance 500 of 1000;
// glyph 1 a 500 x 700 square for "A", advance 700; no other character.
const char* const tinyPath = TREMAVEN_SOURCE_DIR "/tests/fuzz/corpus/gui_font/tiny.ttf";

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
        {"no width", 60, 50, {{0, 5}}, false, {0, 0}, {{0, 0, 60}}},
        {"a negative height", 60, 50, {{5, -3}}, false, {0, 0}, {{0, 0, 60}}},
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
    std::string upsideDown = font;  // ascent -512 below descent 256
    upsideDown[hhea + 4] = char(0xFE), upsideDown[hhea + 5] = 0, upsideDown[hhea + 6] = 1, upsideDown[hhea + 7] = 0;
    std::string outside = font;  // the first table reaches past the end
    outside[12 + 12] = char(0x7F);

    const char* const flatOrLow = "its ascent is not above its descent";
    const char* const outsideFile = "a table runs past the end of the file";
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;  // what the log is told
    };
    const Case cases[] = {
        {"ascent equal to descent", flat, flatOrLow},
        {"ascent below descent", upsideDown, flatOrLow},
        {"a table outside the file", outside, outsideFile},
        {"cut after the directory", font.substr(0, 12 + 16 * tables), outsideFile},
        {"cut inside the directory", font.substr(0, 12 + 16 * tables - 1),
         "its table directory runs past the end of the file"},
        {"not a font", std::string(4096, 'x'), "it is not a TrueType font"},
        {"a collection", "ttcf" + font.substr(4), "it is a collection of fonts, not one font"},
        {"empty", "", "it is empty"},
    };
    Atlas a;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const char* reason = nullptr;
        EXPECT_EQ(a.atlas->addFontMemory("Font", c.bytes.empty() ? nullptr : copyOf(c.bytes), int(c.bytes.size()),
                                         &reason),
                  -1);
        EXPECT_STREQ(reason, c.reason);
    }
    const char* reason = nullptr;
    EXPECT_EQ(a.atlas->addFont("Font", "no-such-font.ttf", &reason), -1);
    EXPECT_STREQ(reason, "there is no such file");
    EXPECT_EQ(a.atlas->addFontMemory("Font", copyOf(font), int(font.size())), 0);
}

// A font file that cannot be opened is refused with the system's words for
// it: what stands in its place, or why it may not be read. A pipe there is
// refused without waiting on it (the child bounds the wait), and a file the
// user may not read is tried as another user than root.
TEST(GlyphAtlas, AFontFileThatCannotBeOpenedIsRefusedWithTheSystemsReason)
{
    namespace fs = std::filesystem;
    TempFolder folder;
    fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    const fs::path path = folder.path() / "Font.ttf";
    struct Case {
        const char* what;
        void (*make)(const fs::path&);
        std::string reason;
    };
    const Case cases[] = {
        {"missing", [](const fs::path&) {}, "there is no such file"},
        {"a folder in its place", [](const fs::path& p) { fs::create_directory(p); }, "a folder stands in its place"},
        {"a pipe in its place", [](const fs::path& p) { ::mkfifo(p.c_str(), 0666); },
         "a named pipe stands in its place"},
        {"not to be read", [](const fs::path& p) {
             fs::copy_file(fontPath, p);
             fs::permissions(p, fs::perms::none);
         },
         std::strerror(EACCES)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(path);
        c.make(path);
        const int result = runInChild(
            [&] {
                if (!becomeOtherUser())
                    return 10;
                Atlas a;
                const char* reason = nullptr;
                // by its name in the working folder: the other user may
                // not pass through a TMPDIR that is root's alone
                if (a.atlas->addFont("Font", "Font.ttf", &reason) != -1)
                    return 11;
                return reason && reason == c.reason ? 0 : 12;
            },
            std::chrono::seconds(20));
        EXPECT_EQ(result, 0) << "10: root stayed root, 11: a font was made, 12: another reason, -1: it waited";
    }
}

TEST(GlyphAtlas, LoadsTheSmallestFontTheFuzzerStartsFrom)
{
    // Two glyphs: nothing, and a square for "A" 500 x 700 units of 1000.
    const std::string tiny = readFile(tinyPath);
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

TEST(GlyphAtlas, TakesAnInvertedGlyphBoxAsAnEmptyGlyph)
{
    // The square's header in the glyf table (offset 168) with its corners
    // swapped: a box of negative size must not become a cell to write
    // round (under AddressSanitizer that write is an error).
    const std::string tiny = readFile(tinyPath);
    ASSERT_EQ(tiny.compare(12 + 16, 4, "glyf"), 0);
    struct Case {
        const char* what;
        size_t at;  // the coordinate pair swapped: x (2, 6) or y (4, 8)
    };
    for (const Case& c : {Case{"x", 2}, Case{"y", 4}}) {
        SCOPED_TRACE(c.what);
        std::string inverted = tiny;
        std::swap(inverted[168 + c.at], inverted[168 + c.at + 4]);
        std::swap(inverted[168 + c.at + 1], inverted[168 + c.at + 5]);
        Atlas a(256);
        const int font = a.atlas->addFontMemory("Inverted", copyOf(inverted), int(inverted.size()));
        ASSERT_EQ(font, 0);
        a.use(font, 100);
        const auto quads = a.draw(0, 100, "AA");
        ASSERT_EQ(quads.size(), 2u);
        const Glyph& glyph = a.atlas->fonts[font]->glyphs[0];
        EXPECT_EQ(glyph.x1 - glyph.x0, c.at == 2 ? 4 : glyph.x1 - glyph.x0) << "only the padding";
        EXPECT_EQ(glyph.y1 - glyph.y0, c.at == 4 ? 4 : glyph.y1 - glyph.y0);
        EXPECT_GT(glyph.xadv, 0) << "it still advances the pen";
    }
}

TEST(GlyphAtlas, DrawsACompoundGlyphFromItsPart)
{
    // "B" is glyph 2: the square of "A" scaled and moved, by a format-12
    // character map.
    const std::string bytes = readFile(TREMAVEN_SOURCE_DIR "/tests/fuzz/corpus/gui_font/compound.ttf");
    Atlas a(256);
    const int font = a.atlas->addFontMemory("Compound", copyOf(bytes), int(bytes.size()));
    ASSERT_EQ(font, 0);
    a.use(font, 100);
    EXPECT_EQ(a.draw(0, 100, "AB").size(), 2u);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const Glyph& glyph = a.atlas->fonts[font]->glyphs[i];
        int ink = 0;
        for (int y = glyph.y0; y < glyph.y1; ++y)
            for (int x = glyph.x0; x < glyph.x1; ++x)
                ink += a.atlas->bitmap[x + y * 256] > 128;
        EXPECT_GT(ink, 100);
    }
}

TEST(GlyphAtlas, DrawsAGlyphWhoseOutlineLeavesItsBoxAsEmpty)
{
    // The square runs from (100, 0) to (600, 700); its header's box is
    // made smaller on one side at a time. The rasteriser sizes the bitmap
    // by the box and cannot take points outside it.
    struct Case {
        const char* what;
        size_t at;  // in the glyph's header: xMin 2, yMin 4, xMax 6, yMax 8
        int value;
    };
    const Case cases[] = {
        {"the left edge inside", 2, 200},
        {"the bottom inside", 4, 100},
        {"the right edge inside", 6, 500},
        {"the top inside", 8, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FontFile font = FontFile::of(readFile(tinyPath));
        font.put16("glyf", c.at, c.value);
        const std::string bytes = font.bytes();
        Atlas a(256);
        const int id = a.atlas->addFontMemory("Tiny", copyOf(bytes), int(bytes.size()));
        ASSERT_EQ(id, 0);
        a.use(id, 100);
        EXPECT_EQ(a.draw(0, 100, "A").size(), 1u);
        const Glyph& glyph = a.atlas->fonts[id]->glyphs[0];
        EXPECT_EQ(glyph.x1 - glyph.x0, 4) << "only the padding";
        EXPECT_EQ(glyph.y1 - glyph.y0, 4);
        EXPECT_EQ(a.atlas->textBounds(0, 100, "A", nullptr, nullptr), 70) << "it still advances the pen";
    }
}

TEST(GlyphAtlas, PlacesTextAtAPenBeyondTheIntRangeAtTheRangesEnd)
{
    // Layout positions come from files: 1e20, infinity and NaN all read.
    // Each keeps its side of the screen, and NaN counts as 0.
    const float huge = 1e20f, infinite = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        float x, y;
        int sideX, sideY;  // where the glyph lands: -1 far left or up, 1 far right or down, 0 near 0
    };
    const Case cases[] = {
        {"far right", huge, 50, 1, 0},    {"far left", -huge, 50, -1, 0},
        {"far down", 10, huge, 0, 1},     {"far up", 10, -infinite, 0, -1},
        {"no number across", std::nanf(""), 50, 0, 0}, {"no number down", 10, std::nanf(""), 0, 0},
    };
    const auto side = [](float value) { return value > 1e9f ? 1 : value < -1e9f ? -1 : 0; };
    Atlas a;
    const int font = a.addFont();
    a.use(font, 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto quads = a.draw(c.x, c.y, "Hi");
        ASSERT_EQ(quads.size(), 2u);
        for (const Quad& q : quads) {
            EXPECT_EQ(side(q.x0), c.sideX);
            EXPECT_EQ(side(q.y0), c.sideY);
            EXPECT_TRUE(std::isfinite(q.x1) && std::isfinite(q.y1));
        }
    }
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

namespace {

// A simple glyph: box, contour ends, then per point (x, y, on the curve),
// every coordinate in two bytes.
std::string simpleGlyph(std::vector<int> ends, std::vector<std::array<int, 3>> points)
{
    using F = FontFile;
    std::string glyph = F::be16(int(ends.size())) + F::be16(0) + F::be16(0) + F::be16(600) + F::be16(700);
    for (int end : ends)
        glyph += F::be16(end);
    glyph += F::be16(0);  // no instructions
    for (const auto& p : points)
        glyph += char(p[2] ? 1 : 0);
    int x = 0, y = 0;
    for (const auto& p : points)
        glyph += F::be16(p[0] - x), x = p[0];
    for (const auto& p : points)
        glyph += F::be16(p[1] - y), y = p[1];
    return glyph;
}

// The tiny font with glyph 1 replaced.
FontFile withGlyph(const std::string& glyph)
{
    FontFile font = FontFile::of(readFile(tinyPath));
    font.tables["glyf"] = glyph + std::string(glyph.size() % 2, '\0');
    font.put16("loca", 4, int(font.tables["glyf"].size() / 2));
    return font;
}

// The tiny font whose glyph table ends the file and holds the square's
// first `size` bytes of 34 (the last two are the last point's y), with
// offsets in four bytes, which can give the glyph an odd length.
std::string squareEndingTheFile(size_t size)
{
    FontFile font = FontFile::of(readFile(tinyPath));
    font.put16("head", 50, 1);  // long glyph offsets
    font.tables["glyf"].resize(size);
    font.tables["loca"] = FontFile::be32(0) + FontFile::be32(0) + FontFile::be32(uint32_t(size));
    return font.bytes("glyf");
}

}  // namespace

TEST(GlyphAtlas, RefusesAFontThatWouldLeadTheRasteriserOutsideItsTables)
{
    const FontFile tiny = FontFile::of(readFile(tinyPath));
    const auto changed = [&](auto change) {
        FontFile font = tiny;
        change(font);
        return font.bytes();
    };
    using F = FontFile;
    // The square's outline as stored: one contour of four points.
    const std::string square = tiny.tables.at("glyf").substr(0, 34);
    std::string cffTagged = tiny.bytes();
    cffTagged.replace(0, 4, "OTTO");
    const char* const pastGlyph = "a glyph's points run past the glyph's bytes";
    const char* const outsideGlyphs = "a glyph's outline lies outside its glyf table";
    const char* const mapLeadsOutside = "its character map leads outside its cmap table";
    const char* const cff = "its outlines are CFF, not TrueType";
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;  // what the log is told
    };
    const Case cases[] = {
        {"metrics shorter than the glyph count", changed([](F& f) { f.tables["hmtx"].resize(6); }),
         "its hmtx table holds fewer metrics than it has glyphs"},
        {"no long metrics", changed([](F& f) { f.put16("hhea", 34, 0); }), "its hhea table gives no advance widths"},
        {"no glyphs", changed([](F& f) { f.put16("maxp", 4, 0); }), "it has no glyphs"},
        {"glyph offsets fewer than the glyphs", changed([](F& f) { f.tables["loca"].resize(4); }),
         "its loca table holds fewer glyph offsets than it has glyphs"},
        {"a glyph reaching past its table", changed([](F& f) { f.put16("loca", 4, 19); }), outsideGlyphs},
        {"glyph offsets going back", changed([](F& f) { f.tables["loca"] = F::be16(0) + F::be16(18) + F::be16(0); }),
         outsideGlyphs},
        {"more contours than the glyph holds", changed([](F& f) { f.put16("glyf", 0, 0x7FFF); }), pastGlyph},
        {"more points than the glyph holds", changed([](F& f) { f.put16("glyf", 10, 0x0FFF); }), pastGlyph},
        {"instructions past the glyph", changed([](F& f) { f.put16("glyf", 12, 0x0100); }), pastGlyph},
        // one byte short of the last y: with the bound one byte loose the
        // rasteriser reads past the file
        {"the last glyph's coordinates cut short at the end of the file", squareEndingTheFile(33), pastGlyph},
        {"a contour starting off the curve at the last point",
         withGlyph(simpleGlyph({2, 3}, {{100, 0, 1}, {600, 0, 1}, {600, 700, 1}, {100, 700, 0}})).bytes(),
         "a glyph's last contour starts off the curve at its last point"},
        {"a compound glyph made of itself",
         withGlyph(F::be16(-1) + square.substr(2, 8) + F::be16(2) + F::be16(1) + F::be16(0)).bytes(),
         "a compound glyph is made of itself"},
        {"a compound glyph placed by matching points",
         withGlyph(F::be16(-1) + square.substr(2, 8) + F::be16(0) + F::be16(0) + F::be16(0)).bytes(),
         "a compound glyph places a part by matching points, which is not read"},
        {"a character map format the rasteriser stops on", changed([](F& f) { f.put16("cmap", 12, 2); }),
         "its character map is of a format that is not read"},
        {"a character map outside its table", changed([](F& f) { f.put16("cmap", 8, 0x1000); }),
         "its character map lies outside its cmap table"},
        {"a search range beyond the segments", changed([](F& f) { f.put16("cmap", 12 + 8, 8); }), mapLeadsOutside},
        {"a glyph range outside the character map", changed([](F& f) { f.put16("cmap", 12 + 28, 0x0100); }),
         mapLeadsOutside},
        {"no Unicode character map", changed([](F& f) { f.put16("cmap", 4, 1); }), "it has no Unicode character map"},
        {"outlines in the compact format", changed([](F& f) {
             f.tables.erase("glyf");
             f.tables.erase("loca");
             f.tables["CFF "] = std::string(64, '\0');
         }),
         cff},
        {"compact outlines by the file's tag", cffTagged, cff},
    };
    Atlas a;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const char* reason = nullptr;
        EXPECT_EQ(a.atlas->addFontMemory("Font", copyOf(c.bytes), int(c.bytes.size()), &reason), -1);
        EXPECT_STREQ(reason, c.reason);
    }
    // The same file put back together unchanged, a second contour that is
    // fine, and the square with every byte it needs up to the file's end,
    // load and draw.
    for (const std::string& good :
         {tiny.bytes(),
          withGlyph(simpleGlyph({2, 4}, {{100, 0, 1}, {600, 0, 1}, {600, 700, 1}, {100, 700, 0}, {300, 300, 1}}))
              .bytes(),
          squareEndingTheFile(34)}) {
        const int font = a.atlas->addFontMemory("Font", copyOf(good), int(good.size()));
        ASSERT_GE(font, 0);
        a.use(font, 100);
        EXPECT_EQ(a.draw(0, 100, "A").size(), 1u);
    }
}

TEST(GlyphAtlas, DrawsACharacterMappedPastTheLastGlyphAsTheMissingGlyph)
{
    // "A" maps to glyph 1 by a delta of -64 from its code 65; other deltas
    // name glyphs the two-glyph font does not have, the first of them the
    // glyph count itself. The metrics end the file: those of a glyph past
    // the last would be read from past its end.
    for (int glyph : {2, 20, 0xFFF0}) {
        SCOPED_TRACE(glyph);
        FontFile font = FontFile::of(readFile(tinyPath));
        font.put16("cmap", 12 + 24, glyph - 'A');
        const std::string bytes = font.bytes("hmtx");
        Atlas a;
        const int id = a.atlas->addFontMemory("Tiny", copyOf(bytes), int(bytes.size()));
        ASSERT_EQ(id, 0);
        a.use(id, 100);
        // "B" is not in the map: the missing glyph, 500 of 1000 wide.
        EXPECT_EQ(a.atlas->textBounds(0, 100, "A", nullptr, nullptr), 50);
        EXPECT_EQ(a.atlas->textBounds(0, 100, "B", nullptr, nullptr), 50);
        EXPECT_EQ(a.draw(0, 100, "AB").size(), 2u);
    }
}

TEST(GlyphAtlas, KernsByATableOnlyWhileItStaysInsideItself)
{
    using F = FontFile;
    // "AA" is glyph 1 twice: 70 + 70 pixels at 100, less what a table takes off.
    const std::string kern = F::be16(0) + F::be16(1) +                          // version, one table
                             F::be16(0) + F::be16(24) + F::be16(1) +            // horizontal
                             F::be16(1) + F::be16(6) + F::be16(0) + F::be16(0) +  // one pair
                             F::be16(1) + F::be16(1) + F::be16(-200);
    const std::string header = F::be16(1) + F::be16(0) + F::be16(0) + F::be16(0) + F::be16(10) +  // version 1.0
                               F::be16(1) + F::be16(4) +                                          // one lookup
                               F::be16(2) + F::be16(0) + F::be16(1) + F::be16(8);  // pairs, one subtable
    const std::string coverage = F::be16(1) + F::be16(1) + F::be16(1);            // glyph 1
    const std::string pairs = header +                                             // by glyph
                              F::be16(1) + F::be16(12) + F::be16(4) + F::be16(0) + F::be16(1) + F::be16(18) +
                              coverage + F::be16(1) + F::be16(1) + F::be16(-200);
    const std::string classes = header +  // by class: glyph 1 in class 1 on both sides
                                F::be16(2) + F::be16(24) + F::be16(4) + F::be16(0) + F::be16(30) + F::be16(30) +
                                F::be16(2) + F::be16(2) + F::be16(0) + F::be16(0) + F::be16(0) + F::be16(-200) +
                                coverage + F::be16(1) + F::be16(1) + F::be16(1) + F::be16(1);
    const auto put = [](std::string table, size_t at, int value) { return table.replace(at, 2, F::be16(value)); };
    struct Case {
        const char* what;
        std::string kern, gpos;  // empty: no such table
        bool kerned;
    };
    const Case cases[] = {
        {"no kerning", "", "", false},
        {"a kerning pair", kern, "", true},
        {"more pairs than the table holds", put(kern, 10, 0x1000), "", false},
        {"a positioning pair", "", pairs, true},
        {"a positioning class pair", "", classes, true},
        {"positioning before the kerning pair", kern, pairs, true},
        {"more covered glyphs than the table holds", "", put(pairs, 22 + 12 + 2, 0x1000), false},
        {"a pair set outside the table", "", put(pairs, 22 + 10, 0xF000), false},
        {"more classes than the table holds", "", put(classes, 22 + 14, 0x1000), false},
        {"a broken positioning table leaves the kerning pair", kern, put(pairs, 22 + 10, 0xF000), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FontFile font = FontFile::of(readFile(tinyPath));
        if (!c.kern.empty())
            font.tables["kern"] = c.kern;
        if (!c.gpos.empty())
            font.tables["GPOS"] = c.gpos;
        const std::string bytes = font.bytes();
        Atlas a;
        const int id = a.atlas->addFontMemory("Tiny", copyOf(bytes), int(bytes.size()));
        ASSERT_EQ(id, 0) << "a kerning table never refuses the font";
        a.use(id, 100);
        const float advance = a.atlas->textBounds(0, 100, "AA", nullptr, nullptr);
        if (c.kerned) {
            EXPECT_LT(advance, 130);
        } else {
            EXPECT_EQ(advance, 140);
        }
    }
}

TEST(GlyphAtlas, KeepsEveryTableOfTheShippedFont)
{
    Atlas a;
    const int font = a.addFont();
    ASSERT_EQ(font, 0);
    EXPECT_NE(a.atlas->fonts[font]->font.gpos, 0);
    EXPECT_NE(a.atlas->fonts[font]->font.kern, 0);
}
