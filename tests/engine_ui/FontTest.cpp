// GPB font bundles made from DejaVu Sans by the bundle tool, read back whole
// and damaged at chosen bytes; and the one text layout that drawing,
// measuring and the location look-ups share.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "UiTestSupport.h"
#include "graphics/OpenGL.h"
#include "math/Rectangle.h"
#include "math/Vector2.h"
#include "math/Vector4.h"
#include "ui/Bundle.h"
#include "ui/Font.h"

using namespace gameplay;

namespace {

// Reads four bytes from `at` as a little-endian number. The loop runs from the last byte down, so
// byte at+3 becomes the most significant one. For example, bytes 01 02 00 00 give 0x0201. The
// caller must keep at+3 inside the string.
uint32_t u32At(const std::string& bytes, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    return v;
}

// One glyph's metrics as the test reads them from the file, to compare against what the font
// measures.
struct GlyphRecord {
    unsigned int width;
    int bearing;
    unsigned int advance;
};

// The record of character c of the first size, as the file holds it.
GlyphRecord glyphOf(const std::string& bytes, const fontbundle::Layout& layout, unsigned char minor, char c)
{
    // A glyph record is 32 bytes from version 1.5 on and 24 bytes before it.
    const size_t recordSize = minor >= 5 ? 32 : 24;
    // The table starts at the space character, so 'W' (87) is record 55. In a 1.5 file that record
    // sits at firstGlyph + 55 * 32. Callers pass only printable characters.
    const size_t at = layout.firstGlyph + static_cast<size_t>(c - 32) * recordSize;
    // The width is the second field of the record, 4 bytes in.
    const unsigned int width = u32At(bytes, at + 4);
    // Files before 1.5 hold no bearing or advance, so the advance is taken to be the width. The
    // font is expected to do the same.
    if (minor < 5)
        return {width, 0, width};
    // The bearing is read as unsigned and cast to int, so a negative bearing stored as two's
    // complement comes back negative. The advance follows the bearing at byte 12.
    return {width, static_cast<int>(u32At(bytes, at + 8)), u32At(bytes, at + 12)};
}

class FontTest : public testing::Test {
protected:
    // A 128 x 64 surface, matching the pixel scan in DrawsGlyphsInsideTheAreaOnly.
    FontTest() : ui(128, 64) {}

    // A bundle written to "name.gpb" in the scratch folder.
    std::string writeBundle(const std::string& name, const fontbundle::Options& options,
                            fontbundle::Layout* layout = nullptr)
    {
        // The bytes are returned as well as written, so tests can read glyph records straight from
        // the file the font was loaded from.
        const std::string bytes = uitest::fontBundle(options, layout);
        ui.folder.write(name, bytes);
        return bytes;
    }

    uitest::UiFixture ui;
};

std::string warning(const std::string& function, const std::string& text)
{
    // The engine's warning line, newline included, so an expected message can be compared with all
    // of the captured stderr.
    return function + " -- " + text + "\n";
}

}  // namespace

TEST_F(FontTest, BundleHeadersAndVersions)
{
    fontbundle::Layout layout;
    const std::string good = uitest::fontBundle(fontbundle::Options{}, &layout);
    struct Case {
        const char* name;
        std::string bytes;
        std::string message;  // empty: opens
    };
    // Copies the good bundle and overwrites a single byte. In the cases below, byte 10 is the
    // minor version, byte 9 the major version, and byte 3 lies inside the identifier.
    auto with = [&](size_t at, char value) {
        std::string b = good;
        b[at] = value;
        return b;
    };
    // The default bundle is version 1.5, as the major-2 message shows. A major of 1 with minor 2
    // or above opens. The reference count is the 32-bit value at byte 11, and the first id's
    // length is at byte 15. The last cut keeps the length, the four bytes of "font" and six bytes
    // more, so the reference ends early.
    const std::string create = "gameplay::Bundle::create";
    const Case cases[] = {
        {"good", good, ""},
        {"minor 2", with(10, 2), ""},
        {"minor 9", with(10, 9), ""},
        {"minor 1", with(10, 1), warning(create, "Unsupported version (1.1) for bundle 'b.gpb' (expected 1.2).")},
        {"major 2", with(9, 2), warning(create, "Unsupported version (2.5) for bundle 'b.gpb' (expected 1.2).")},
        {"identifier", with(3, 'Q'), warning(create, "Invalid GPB header for bundle 'b.gpb'.")},
        {"short identifier", good.substr(0, 5), warning(create, "Invalid GPB header for bundle 'b.gpb'.")},
        {"no version", good.substr(0, 10), warning(create, "Failed to read GPB version for bundle 'b.gpb'.")},
        {"short count", good.substr(0, 13), warning(create, "Failed to read ref table for bundle 'b.gpb'.")},
        {"huge count", [&] { std::string b = good; fontbundle::patchU32(b, 11, 0x40000000); return b; }(),
         warning(create, "Failed to read ref table for bundle 'b.gpb'.")},
        {"empty id", [&] { std::string b = good; fontbundle::patchU32(b, 15, 0); return b; }(),
         warning(create, "Failed to read ref number 0 for bundle 'b.gpb'.")},
        {"id longer than the file", [&] { std::string b = good; fontbundle::patchU32(b, 15, 0xFFFFFFF0); return b; }(),
         warning(create, "Failed to read ref number 0 for bundle 'b.gpb'.")},
        {"short reference", good.substr(0, 15 + 4 + 4 + 6), warning(create, "Failed to read ref number 0 for bundle 'b.gpb'.")},
    };
    // Every case reuses the path b.gpb, which works only because each opened bundle is released
    // before the next case.
    for (const Case& c : cases) {
        ui.folder.write("b.gpb", c.bytes);
        // Capturing just around create means `logged` holds only what opening this file printed.
        testing::internal::CaptureStderr();
        Bundle* bundle = Bundle::create("b.gpb");
        const std::string logged = testing::internal::GetCapturedStderr();
        if (c.message.empty()) {
            ASSERT_NE(bundle, nullptr) << c.name;
            // A good bundle's reference table holds exactly one object, "font", so index 1 is past
            // its end.
            EXPECT_STREQ(bundle->getObjectId(0), "font") << c.name;
            EXPECT_EQ(bundle->getObjectId(1), nullptr) << c.name;
            EXPECT_EQ(logged, "") << c.name;
            // Bundles are shared by path, so this release must drop the last reference. Otherwise
            // the next case would get this bundle back instead of reading its own bytes.
            bundle->release();
        } else {
            EXPECT_EQ(bundle, nullptr) << c.name;
            EXPECT_EQ(logged, c.message) << c.name;
        }
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(Bundle::create("missing.gpb"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), warning(create, "Failed to open file 'missing.gpb'."));
}

TEST_F(FontTest, OpenBundlesAndFontsAreSharedByPath)
{
    writeBundle("f.gpb", fontbundle::Options{});
    Bundle* a = Bundle::create("f.gpb");
    // A second create of the same path returns the open bundle and adds a reference instead of
    // reading the file again.
    Bundle* b = Bundle::create("f.gpb");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->getRefCount(), 2u);
    b->release();
    a->release();

    // Without an id the font comes from the bundle's first object, here "font". Asking for "font"
    // by name then returns the same cached font.
    gameplay::Font* f1 = gameplay::Font::create("f.gpb");
    gameplay::Font* f2 = gameplay::Font::create("f.gpb", "font");
    ASSERT_NE(f1, nullptr);
    EXPECT_EQ(f1, f2);
    EXPECT_STREQ(f1->getId(), "font");
    f2->release();
    f1->release();
    // Gone from the cache with its last reference: a new font is read.
    gameplay::Font* f3 = gameplay::Font::create("f.gpb");
    // A count of 1 shows a fresh font, not the released one picked up again.
    EXPECT_EQ(f3->getRefCount(), 1u);
    f3->release();

    testing::internal::CaptureStderr();
    EXPECT_EQ(gameplay::Font::create("nothing.gpb"), nullptr);
    // A search rather than a full compare, because the bundle layer logs its own failure to open
    // the file first.
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "gameplay::Font::create -- Failed to load font bundle 'nothing.gpb'."),
              std::string::npos);
}

TEST_F(FontTest, EveryVersionReadsItsFields)
{
    for (unsigned char minor = 2; minor <= 5; ++minor) {
        fontbundle::Options options;
        options.versionMinor = minor;
        options.format = 1;
        fontbundle::Layout layout;
        // The bytes are kept so the 'W' record can be read with this version's record size.
        const std::string bytes = writeBundle("v.gpb", options, &layout);
        gameplay::Font* font = gameplay::Font::create("v.gpb");
        ASSERT_NE(font, nullptr) << int(minor);
        EXPECT_EQ(font->getSize(), 16u);
        EXPECT_EQ(font->getGlyphCount(), 95u);
        // The format field only exists from 1.3 on.
        EXPECT_EQ(font->getFormat(), minor >= 3 ? gameplay::Font::DISTANCE_FIELD : gameplay::Font::BITMAP) << int(minor);
        // Before 1.5 the advance is the glyph's width.
        const GlyphRecord w = glyphOf(bytes, layout, minor, 'W');
        unsigned int width, height;
        // Size 0 measures at the font's own size, 16, so one line is 16 high.
        font->measureText("W", 0, &width, &height);
        EXPECT_EQ(width, minor >= 5 ? w.advance : w.width) << int(minor);
        EXPECT_EQ(height, 16u);
        font->release();
    }
}

TEST_F(FontTest, SizesAndTheClosestSize)
{
    fontbundle::Options options;
    options.sizes = {16, 24, 32};
    writeBundle("s.gpb", options);
    gameplay::Font* font = gameplay::Font::create("s.gpb");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getSize(), 16u);
    EXPECT_EQ(font->getSizeCount(), 3u);
    const struct {
        unsigned int asked, used;
    } cases[] = {{16, 16}, {20, 24}, {28, 32}, {24, 24}, {1, 16}, {100, 32}, {17, 16}};
    for (const auto& c : cases)
        EXPECT_EQ(font->findClosestSize(c.asked)->getSize(), c.used) << c.asked;
    // Size 0 means the font's own size, so it gets the same batch as 16. A size of 20 uses the 24
    // font's batch.
    EXPECT_EQ(font->getSpriteBatch(0), font->getSpriteBatch(16));
    EXPECT_EQ(font->getSpriteBatch(20), font->findClosestSize(24)->getSpriteBatch(0));

    // Size 28 is measured with the 32 font scaled by 28/32.
    unsigned int at32, at28, height;
    font->findClosestSize(32)->measureText("M", 0, &at32, &height);
    font->measureText("M", 28, &at28, &height);
    EXPECT_EQ(height, 28u);
    // The scaled width is truncated. A width of 40 at 32, for example, gives 40 * 28 / 32 = 35 at
    // 28.
    EXPECT_EQ(at28, static_cast<unsigned int>(at32 * 28.0f / 32.0f)) << at32;
    font->release();
}

TEST_F(FontTest, DamagedFontDataIsFatal)
{
    fontbundle::Layout layout;
    const std::string good = uitest::fontBundle(fontbundle::Options{}, &layout);
    auto patched = [&](size_t at, uint32_t value) {
        std::string b = good;
        fontbundle::patchU32(b, at, value);
        return b;
    };
    // These are offsets of fields: the texture width, then its height 4 bytes on, then its byte
    // count 8 bytes on.
    const size_t height = layout.textureWidth + 4, count = layout.textureWidth + 8;
    std::string wraps = patched(layout.textureWidth, 0x10000);
    fontbundle::patchU32(wraps, height, 0x10000);
    // With the count set to the wrapped product, width times height in 32-bit arithmetic agrees
    // with the count. It must still be refused.
    fontbundle::patchU32(wraps, count, 0);  // 0x10000 x 0x10000 is 0 in 32 bits
    std::string oversized = patched(layout.textureWidth, 1u << 20);
    fontbundle::patchU32(oversized, height, 1);
    // The count agrees with 2^20 x 1, so only the width itself can be refused.
    fontbundle::patchU32(oversized, count, 1u << 20);
    std::string beyond = patched(layout.textureWidth, 2048);
    fontbundle::patchU32(beyond, height, 2048);
    // A consistent 2048 x 2048 count of about four million bytes passes the checks but runs past
    // the end of the file.
    fontbundle::patchU32(beyond, count, 2048 * 2048);
    // In the reference entry after the count come the id length, "font" and then the object's
    // type. So referenceCount + 12 is the type, and referenceCount + 16 is the object's offset.
    const std::string load = "gameplay::Bundle::loadFont";
    const struct {
        const char* name;
        std::string bytes;
        std::string function, message;
    } cases[] = {
        {"glyph count 0", patched(layout.glyphCount, 0), load, "Invalid glyph count (must be greater than 0) for font 'font'."},
        {"glyph count beyond the file", patched(layout.glyphCount, 0x08000000), load, "Invalid glyph count"},
        {"size 0", patched(layout.firstSize, 0), load, "Invalid font size"},
        {"size beyond any texture", patched(layout.firstSize, 100000), load, "Invalid font size"},
        {"w x h wraps 32 bits", wraps, load, "Invalid texture byte count for font 'font'."},
        {"wider than a texture can be", oversized, load, "Invalid texture byte count for font 'font'."},
        {"byte count beyond the file", beyond, load, "Failed to read texture data for font 'font'."},
        {"cut in the texture data", good.substr(0, layout.textureData + 10), load, "Failed to read texture data for font 'font'."},
        {"cut at the texture height", good.substr(0, height + 2), load, "Failed to read texture height for font 'font'."},
        {"family longer than the file", patched(layout.fontObject, 0x7FFFFFFF), load, "Failed to read font family for font 'font'."},
        {"size count cut", good.substr(0, layout.sizeCount + 1), load, "Failed to read font size count for font 'font'."},
        {"offset beyond the file", patched(layout.referenceCount + 4 + 4 + 4 + 4, 0x7FFFFF00),
         "gameplay::Bundle::seekTo", "Failed to seek to object 'font' in bundle 'd.gpb'."},
        {"another type", patched(layout.referenceCount + 4 + 4 + 4, 7), "gameplay::Bundle::seekTo",
         "Object 'font' in bundle 'd.gpb' has type 7 (expected type 128)."},
    };
    for (const auto& c : cases) {
        ui.folder.write("d.gpb", c.bytes);
        // Each damage is a fatal error that ends the process with code 255, so each one is run in
        // a child process.
        EXPECT_EXIT(gameplay::Font::create("d.gpb"), testing::ExitedWithCode(255), gfxtest::engineMessageWith(c.function, c.message))
            << c.name;
    }
    ui.folder.write("d.gpb", good);
    // An unknown object name is fatal, whereas a missing file only makes create return null.
    EXPECT_EXIT(gameplay::Font::create("d.gpb", "other"), testing::ExitedWithCode(255),
                gfxtest::engineMessage("gameplay::Bundle::seekTo", "No object with name 'other' in bundle 'd.gpb'."));
}

TEST_F(FontTest, MeasuringLinesTabsAndSizes)
{
    fontbundle::Layout layout;
    const std::string bytes = writeBundle("m.gpb", fontbundle::Options{}, &layout);
    gameplay::Font* font = gameplay::Font::create("m.gpb");
    ASSERT_NE(font, nullptr);
    // The default bundle is version 1.5, so records are read with the 1.5 layout.
    const auto adv = [&](char c) { return glyphOf(bytes, layout, 5, c).advance; };
    // The width is that of the widest line, and the height is 16 per line at the font's own size.
    // At size 32 both the height and the glyph advances double.
    const struct {
        const char* text;
        unsigned int size, width, height;
    } cases[] = {
        {"", 0, 0, 0},
        {"i", 0, adv('i'), 16},
        {"A\nWW", 0, 2 * adv('W'), 32},
        {"WW\nA", 0, 2 * adv('W'), 32},
        {"\n", 0, 0, 32},
        {"a b", 0, adv('a') + adv(' ') + adv('b'), 16},
        // A tab is four space advances, unscaled at any size.
        {"\t", 0, 4 * adv(' '), 16},
        {"\t", 32, 4 * adv(' '), 32},
        {"W", 32, 2 * adv('W'), 32},
        // Characters outside the glyph table add nothing.
        {"\x7f\x01W", 0, adv('W'), 16},
    };
    for (const auto& c : cases) {
        // Both start at 99, so a case that leaves them unwritten fails. For example, empty text
        // must set them to 0.
        unsigned int width = 99, height = 99;
        font->measureText(c.text, c.size, &width, &height);
        EXPECT_EQ(width, c.width) << '"' << c.text << '"';
        EXPECT_EQ(height, c.height) << '"' << c.text << '"';
    }
    font->release();
}

TEST_F(FontTest, LayoutWrapsJustifiesAndStops)
{
    fontbundle::Layout bl;
    const std::string bytes = writeBundle("l.gpb", fontbundle::Options{}, &bl);
    gameplay::Font* font = gameplay::Font::create("l.gpb");
    ASSERT_NE(font, nullptr);
    const auto adv = [&](char c) { return static_cast<int>(glyphOf(bytes, bl, 5, c).advance); };
    const int aa = 2 * adv('a');
    // "aa b" fits the area exactly, so the second 'b' of "aa bb" cannot fit.
    const Rectangle area(10, 20, static_cast<float>(aa + adv(' ') + adv('b')), 100);
    Vector2 at;

    // "bb" does not fit behind "aa ": it starts the second line.
    EXPECT_EQ(font->getLocationAtIndex("aa bb", area, 0, &at, 3), 3);
    EXPECT_EQ(at, Vector2(10, 36));
    // Without wrap it stays on the first line and its overflow is cut.
    EXPECT_EQ(font->getLocationAtIndex("aa bb", area, 0, &at, 3, gameplay::Font::ALIGN_TOP_LEFT, false), 3);
    EXPECT_EQ(at, Vector2(static_cast<float>(10 + aa + adv(' ')), 20));
    // Index 4, the second 'b', lies past the right edge. It is cut, so it has no location.
    EXPECT_EQ(font->getLocationAtIndex("aa bb", area, 0, &at, 4, gameplay::Font::ALIGN_TOP_LEFT, false), -1);
    // A leading line feed puts the text one line lower.
    EXPECT_EQ(font->getLocationAtIndex("\nW", area, 0, &at, 1), 1);
    EXPECT_EQ(at, Vector2(10, 36));

    // Justified: each line starts by the integer half (or whole) of what is left.
    const Rectangle wide(0, 0, 101, 50);
    const int w = adv('W');
    struct {
        gameplay::Font::Justify justify;
        Vector2 expected;
    } justified[] = {
        {gameplay::Font::ALIGN_TOP_LEFT, Vector2(0, 0)},
        {gameplay::Font::ALIGN_TOP_HCENTER, Vector2(static_cast<float>((101 - w) / 2), 0)},
        {gameplay::Font::ALIGN_BOTTOM_RIGHT, Vector2(static_cast<float>(101 - w), 34)},
        {gameplay::Font::ALIGN_VCENTER_LEFT, Vector2(0, 17)},
        // Vertical bits alone: horizontally left.
        {gameplay::Font::ALIGN_BOTTOM, Vector2(0, 34)},
    };
    for (const auto& j : justified) {
        // The vertical numbers come from 50 - 16 = 34 at the bottom, and the centre line starts at
        // 34 / 2 = 17.
        EXPECT_EQ(font->getLocationAtIndex("W", wide, 0, &at, 0, j.justify), 0);
        EXPECT_EQ(at, j.expected) << j.justify;
    }
    // The measured area follows the same lines.
    Rectangle measured;
    font->measureText("W\nWW", wide, 0, &measured, gameplay::Font::ALIGN_BOTTOM_RIGHT);
    // Two lines are 32 high, so they sit at 50 - 32 = 18. The block is as wide as its widest line,
    // "WW", and is set against the right edge.
    EXPECT_EQ(measured, Rectangle(static_cast<float>(101 - 2 * w), 18, static_cast<float>(2 * w), 32));
    font->measureText("", wide, 0, &measured);
    // Empty text gives an empty rectangle, not one of a single line's height.
    EXPECT_EQ(measured, Rectangle(0, 0, 0, 0));

    // A word wider than the area, or an area of no width, returns.
    for (float width : {1.0f, 0.0f, -5.0f}) {
        const Rectangle narrow(0, 0, width, 40);
        font->drawText("unbreakable words here", narrow, Vector4(1, 1, 1, 1), 0, gameplay::Font::ALIGN_TOP_LEFT, true);
        font->finish();
        font->measureText("unbreakable words here", narrow, 0, &measured, gameplay::Font::ALIGN_TOP_HCENTER, true, true);
        EXPECT_EQ(font->getIndexAtLocation("unbreakable", narrow, 0, Vector2(0, 0), &at), -1) << width;
    }
    font->release();
}

TEST_F(FontTest, LocationsAndIndicesAgreeEverywhere)
{
    writeBundle("r.gpb", fontbundle::Options{});
    gameplay::Font* font = gameplay::Font::create("r.gpb");
    ASSERT_NE(font, nullptr);
    // The glyphs that are not white space are one, two, three, four, five, six and seven:
    // 3+3+5+4+4+3+5 = 27 characters, the count checked below.
    const char* text = "one two\tthree\nfour five six seven";
    const Rectangle area(5, 7, 90, 120);
    for (bool rtl : {false, true}) {
        for (gameplay::Font::Justify j : {gameplay::Font::ALIGN_TOP_LEFT, gameplay::Font::ALIGN_VCENTER_HCENTER, gameplay::Font::ALIGN_BOTTOM_RIGHT}) {
            // Laid out at 16 while the look-ups pass 0, which is the font's own size 16, so both
            // use the same lines.
            const gameplay::Font::Layout laid = font->layout(text, area, 16, j, true, rtl);
            int found = 0;
            for (const gameplay::Font::Placed& p : laid.chars) {
                // White space reaches under the glyphs beside it; glyphs must round-trip.
                if (p.white)
                    continue;
                Vector2 location;
                // An assertion, because the location found here feeds the reverse look-up.
                ASSERT_EQ(font->getLocationAtIndex(text, area, 0, &location, p.index, j, true, rtl),
                          static_cast<int>(p.index));
                Vector2 hit;
                EXPECT_EQ(font->getIndexAtLocation(text, area, 0, location, &hit, j, true, rtl),
                          static_cast<int>(p.index))
                    << "rtl " << rtl << " justify " << j << " index " << p.index;
                // The reverse look-up must land on the very point the forward one gave.
                EXPECT_EQ(hit, location);
                // Every character starts inside the area it was laid out in.
                EXPECT_GE(location.x, area.x);
                EXPECT_LT(location.x, area.right());
                ++found;
            }
            EXPECT_EQ(found, 27);
        }
    }
    // Right to left: the first character of a line is drawn last on it.
    Vector2 first, last;
    font->getLocationAtIndex("ab", area, 0, &first, 0, gameplay::Font::ALIGN_TOP_LEFT, true, true);
    font->getLocationAtIndex("ab", area, 0, &last, 1, gameplay::Font::ALIGN_TOP_LEFT, true, true);
    EXPECT_GT(first.x, last.x);
    // The last character of a left-aligned right-to-left line is drawn first, at the area's left
    // edge.
    EXPECT_EQ(last.x, area.x);
    font->release();
}

TEST_F(FontTest, JustifyKeywords)
{
    // Keywords are matched whatever their case.
    EXPECT_EQ(gameplay::Font::getJustify("align_bottom_right"), gameplay::Font::ALIGN_BOTTOM_RIGHT);
    EXPECT_EQ(gameplay::Font::getJustify("ALIGN_VCENTER_HCENTER"), gameplay::Font::ALIGN_VCENTER_HCENTER);
    // Null gives the default without any warning, so nothing is captured for it.
    EXPECT_EQ(gameplay::Font::getJustify(nullptr), gameplay::Font::ALIGN_TOP_LEFT);
    testing::internal::CaptureStderr();
    EXPECT_EQ(gameplay::Font::getJustify("middle"), gameplay::Font::ALIGN_TOP_LEFT);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              warning("gameplay::Font::getJustify", "Invalid alignment string: 'middle'. Defaulting to ALIGN_TOP_LEFT."));
}

TEST_F(FontTest, DrawsGlyphsInsideTheAreaOnly)
{
    writeBundle("d.gpb", fontbundle::Options{});
    gameplay::Font* font = gameplay::Font::create("d.gpb");
    ASSERT_NE(font, nullptr);
    // The clear is black, so any pixel with red above 128 was lit by a glyph.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Two lines fit in the area; the third lies below it and is not drawn.
    font->drawText("HHH\nHHH\nHHH", Rectangle(8, 8, 100, 40), Vector4(1, 1, 1, 1), 0, gameplay::Font::ALIGN_TOP_LEFT, false);
    font->finish();
    const std::vector<unsigned char> pixels = ui.gl.readPixels();
    int inside = 0, outside = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x) {
            const bool lit = GlContext::pixelAt(pixels, 128, 64, x, y)[0] > 128;
            (x >= 8 && x < 108 && y >= 8 && y < 40 ? inside : outside) += lit;
        }
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);
    font->release();
}

// Areas far off any screen (a layout file's position or size in the
// billions, or infinite) are bounded before text is placed in them, so that
// aligning against their far edge cannot run past the int range: text moves
// with its area and never jumps back before it.
TEST_F(FontTest, TextInFarAreasMovesWithThemAndNeverWrapsAround)
{
    writeBundle("far.gpb", fontbundle::Options{});
    gameplay::Font* font = gameplay::Font::create("far.gpb");
    ASSERT_NE(font, nullptr);
    // an area starting at v, v wide and high: its far edges lie at 2v
    const float far[] = {1e3f, 1e6f, 5e8f, 1e9f, 2.2e9f, 1e12f, std::numeric_limits<float>::infinity()};
    for (gameplay::Font::Justify justify :
         {gameplay::Font::ALIGN_TOP_RIGHT, gameplay::Font::ALIGN_TOP_HCENTER, gameplay::Font::ALIGN_BOTTOM_LEFT,
          gameplay::Font::ALIGN_VCENTER_LEFT, gameplay::Font::ALIGN_BOTTOM_RIGHT}) {
        // Reset for each alignment. Within one, each larger area's first character must not lie
        // before the previous area's.
        int lastX = 0, lastY = 0;
        // 2.2e9 is already past the int maximum of 2147483647, and 1e12 and infinity are far
        // beyond it.
        for (float v : far) {
            SCOPED_TRACE(testing::Message() << "justify " << justify << ", area at " << v);
            // Wrap is off. The six entries are every character, the space and the line feed
            // included.
            const gameplay::Font::Layout laid = font->layout("WW W\nW", Rectangle(v, v, v, v), 16, justify, false, false);
            ASSERT_EQ(laid.chars.size(), 6u);
            for (const gameplay::Font::Placed& p : laid.chars) {
                // Every character of this area must lie at or beyond the first character of the
                // previous, nearer area.
                EXPECT_GE(p.x, lastX) << "index " << p.index;
                EXPECT_GE(p.y, lastY) << "index " << p.index;
            }
            lastX = laid.chars[0].x;
            lastY = laid.chars[0].y;
        }
    }
    font->release();
}
