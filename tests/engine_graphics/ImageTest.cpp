// PNG decoding: each colour type ends as 8-bit RGB or RGBA, bottom row
// first; damaged files are refused without reading past their data.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include "GraphicsTestSupport.h"
#include "support/FatalUnwinding.h"
#include "core/Logger.h"
#include "graphics/Image.h"

using gameplay::Image;
using gfxtest::engineMessage;
using gfxtest::makePng;

namespace {

struct PngCase {
    const char* name;
    int width;
    int height;
    int colorType;
    int bitDepth;
    std::vector<uint8_t> samples;  // PNG rows, top first
    std::vector<uint8_t> palette;
    std::vector<uint8_t> transparency;
    bool interlaced;
    Image::Format format;
    std::vector<uint8_t> expected;  // decoded pixels, bottom row first
};

std::vector<PngCase> pngCases()
{
    return {
        // Odd width: 9-byte rows, no padding between them.
        {"rgb_width_3", 3, 2, PNG_COLOR_TYPE_RGB, 8,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, /**/ 10, 11, 12, 13, 14, 15, 16, 17, 18},
         {}, {}, false, Image::RGB,
         {10, 11, 12, 13, 14, 15, 16, 17, 18, /**/ 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"grey_alpha", 2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {50, 200, 90, 10}, {}, {}, false, Image::RGBA,
         {50, 50, 50, 200, 90, 90, 90, 10}},
        // 2-bit palette indices, packed four to a byte: 0, 1, 2, 1.
        {"palette", 4, 1, PNG_COLOR_TYPE_PALETTE, 2, {0b00011001}, {255, 0, 0, 0, 255, 0, 0, 0, 255}, {}, false,
         Image::RGB, {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 255, 0}},
        {"palette_with_transparency", 2, 1, PNG_COLOR_TYPE_PALETTE, 8, {1, 0}, {9, 8, 7, 6, 5, 4}, {128}, false,
         Image::RGBA, {6, 5, 4, 255, 9, 8, 7, 128}},
        // 16-bit samples keep their high byte.
        {"rgb_16_bit", 1, 2, PNG_COLOR_TYPE_RGB, 16, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, /**/ 1, 0, 2, 0, 3, 0},
         {}, {}, false, Image::RGB, {1, 2, 3, 0x12, 0x56, 0x9A}},
        {"rgba_16_bit", 1, 1, PNG_COLOR_TYPE_RGBA, 16, {0xFF, 0, 0x80, 0, 0x40, 0, 0x20, 0}, {}, {}, false,
         Image::RGBA, {0xFF, 0x80, 0x40, 0x20}},
        // 1-bit grey: a packed byte becomes eight RGB pixels.
        {"grey_1_bit", 3, 1, PNG_COLOR_TYPE_GRAY, 1, {0b10100000}, {}, {}, false, Image::RGB,
         {255, 255, 255, 0, 0, 0, 255, 255, 255}},
        {"interlaced", 3, 3, PNG_COLOR_TYPE_RGB, 8,
         {1, 1, 1, 2, 2, 2, 3, 3, 3, /**/ 4, 4, 4, 5, 5, 5, 6, 6, 6, /**/ 7, 7, 7, 8, 8, 8, 9, 9, 9}, {}, {}, true,
         Image::RGB,
         {7, 7, 7, 8, 8, 8, 9, 9, 9, /**/ 4, 4, 4, 5, 5, 5, 6, 6, 6, /**/ 1, 1, 1, 2, 2, 2, 3, 3, 3}},
    };
}

uint32_t bigEndian(const std::string& bytes, size_t at)
{
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint8_t(bytes[at + 3]);
}

void putBigEndian(std::string& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

// Rewrites the IHDR size fields of a PNG with a valid CRC, so that only the
// promised size is wrong.
std::string withSize(std::string png, uint32_t width, uint32_t height)
{
    putBigEndian(png, 16, width);
    putBigEndian(png, 20, height);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17);
    putBigEndian(png, 29, static_cast<uint32_t>(crc));
    return png;
}

std::string smallRgbPng()
{
    return makePng(2, 2, PNG_COLOR_TYPE_RGB, 8, std::vector<uint8_t>(12, 77));
}

}  // namespace

TEST(Image, DecodesEveryColourTypeToRgbOrRgbaBottomRowFirst)
{
    gfxtest::ScratchFolder folder;
    for (const PngCase& c : pngCases()) {
        SCOPED_TRACE(c.name);
        const std::string file = std::string(c.name) + ".png";
        folder.write(file, makePng(c.width, c.height, c.colorType, c.bitDepth, c.samples, c.palette,
                                   c.transparency, c.interlaced));
        Image* image = Image::create(file.c_str());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->getFormat(), c.format);
        EXPECT_EQ(image->getWidth(), static_cast<unsigned>(c.width));
        EXPECT_EQ(image->getHeight(), static_cast<unsigned>(c.height));
        const std::vector<uint8_t> pixels(image->getData(), image->getData() + c.expected.size());
        EXPECT_EQ(pixels, c.expected);
        EXPECT_EQ(image->getRefCount(), 1u);
        image->release();
    }
}

TEST(Image, MissingFileIsAWarningAndNull)
{
    gfxtest::ScratchFolder folder;
    testing::internal::CaptureStderr();
    Image* image = Image::create("res/none.png");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(image, nullptr);
    EXPECT_NE(log.find("gameplay::Image::create -- Failed to open image file 'res/none.png'."), std::string::npos)
        << log;
}

TEST(Image, FileThatIsNotAPngIsFatal)
{
    gfxtest::ScratchFolder folder;
    folder.write("fake.png", "GIF89a, not a png at all");
    folder.write("tiny.png", "\x89PN");
    EXPECT_EXIT(Image::create("fake.png"), testing::ExitedWithCode(255),
                engineMessage("gameplay::Image::create", "Failed to load file 'fake.png'; not a valid PNG."));
    EXPECT_EXIT(Image::create("tiny.png"), testing::ExitedWithCode(255), "not a valid PNG");
}

TEST(Image, DamagedPngsAreRefusedWithoutReadingPastTheirData)
{
    gfxtest::ScratchFolder folder;
    const std::string good = smallRgbPng();
    ASSERT_EQ(good.substr(12, 4), "IHDR");

    std::string badCrc = good;
    badCrc[good.size() - 20] ^= 0x55;  // inside the IDAT data
    std::string badColorType = good;
    badColorType[25] = 5;  // no such colour type
    const std::vector<std::pair<const char*, std::string>> damaged = {
        {"truncated", good.substr(0, good.size() - 30)},
        {"header_only", good.substr(0, 33)},
        {"bad_crc", badCrc},
        {"bad_color_type", badColorType},
        // Billions of pixels promised by a file of a hundred bytes: refused
        // before anything that size is allocated.
        {"huge_size", withSize(good, 0x7FFFFFFF, 0x7FFFFFFF)},
        {"huge_width", withSize(good, 1000000, 1)},
        {"largest_allowed_size", withSize(good, 1000000, 1000000)},
        {"zero_width", withSize(good, 0, 2)},
    };
    const std::string message =
        engineMessage("gameplay::Image::create", "Failed to set up error handling for reading PNG file '");
    for (const auto& [name, bytes] : damaged) {
        SCOPED_TRACE(name);
        const std::string file = std::string(name) + ".png";
        folder.write(file, bytes);
        EXPECT_EXIT(Image::create(file.c_str()), testing::ExitedWithCode(255), message + file);
    }
    EXPECT_EQ(bigEndian(withSize(good, 5, 6), 16), 5u);
}

// libpng's own words never reach stderr, where a program has one line to
// say: they go with the fatal error, for the program's log. Warnings about
// a picture that decodes are dropped with it.
TEST(Image, LibpngSaysNothingOnStderrAndItsWordsGoWithTheFatalError)
{
    gfxtest::ScratchFolder folder;
    const std::string good = smallRgbPng();
    std::string badData = good;
    badData[good.size() - 20] ^= 0x55;  // inside the IDAT data
    // a text chunk with a wrong check sum after the header: libpng warns and
    // drops it
    std::string badText = good;
    badText.insert(33, std::string("\0\0\0\4tEXtab\0c\0\0\0\0", 16));
    const struct {
        const char* name;
        std::string bytes;
        const char* said;  // how libpng's words begin, with the fatal error; null: it decodes
    } cases[] = {
        {"truncated", good.substr(0, good.size() - 30), "libpng: Error reading PNG."},
        {"bad_data", badData, "libpng: IDAT: "},
        {"text_with_bad_crc", badText, nullptr},
    };
    const unwinding::ThrowOnFatal throwing;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = std::string(c.name) + ".png";
        folder.write(file, c.bytes);
        testing::internal::CaptureStderr();
        std::vector<std::string> context{"(decoded)"};
        try {
            Image* image = Image::create(file.c_str());
            EXPECT_NE(image, nullptr);
            if (image)
                image->release();
        } catch (const unwinding::FatalThrown& fatal) {
            context = fatal.context;
        }
        const std::string said = testing::internal::GetCapturedStderr();
        if (c.said) {
            EXPECT_EQ(said,
                      "gameplay::Image::create -- Failed to set up error handling for reading PNG file '" + file + "'.\n");
            ASSERT_EQ(context.size(), 1u);
            EXPECT_EQ(context[0].rfind(c.said, 0), 0u) << context[0];
        } else {
            EXPECT_EQ(said, "");
            EXPECT_EQ(context, std::vector<std::string>{"(decoded)"});
        }
    }
}

namespace {

// A chunk whose check sum is wrong: libpng warns about it and reads on.
std::string chunkWithBadCrc(const char* type, const std::string& data)
{
    std::string chunk(4, '\0');
    putBigEndian(chunk, 0, static_cast<uint32_t>(data.size()));
    chunk += type;
    chunk += data;
    chunk += std::string(4, '\0');
    return chunk;
}

// The reason that goes with the fatal error, or "(decoded)".
std::string reasonFor(const std::string& file)
{
    const unwinding::ThrowOnFatal throwing;
    testing::internal::CaptureStderr();
    std::string reason = "(decoded)";
    try {
        if (Image* image = Image::create(file.c_str()))
            image->release();
    } catch (const unwinding::FatalThrown& fatal) {
        reason = fatal.context.empty() ? "(no context)" : fatal.context[0];
    }
    testing::internal::GetCapturedStderr();
    return reason;
}

}  // namespace

// A file of many bad chunks gives libpng as many warnings (a log's entry of
// 8 KiB holds some 500 of them); the reason keeps the first few and a count of the rest, so a log's bounded
// entry still holds the error that refused the file, last. A file cut short
// says so.
TEST(Image, LibpngsWordsAreBoundedAndEndWithTheError)
{
    gfxtest::ScratchFolder folder;
    const std::string good = smallRgbPng();
    const std::string header = good.substr(0, 33);  // signature and IHDR
    const std::string badChunk = chunkWithBadCrc("tEXt", std::string("a\0b", 3));
    std::string badChunks;
    const int chunks = 900;  // below libpng's cache of 1000, which would warn once more
    for (int i = 0; i < chunks; ++i)
        badChunks += badChunk;
    const std::string idat = good.substr(33);
    std::string badData = idat;
    badData[idat.size() - 20] ^= 0x55;  // inside the IDAT data

    const struct {
        const char* name;
        std::string bytes;
        unsigned warnings;  // kept, before the count of the rest
        bool counted;       // a count of more warnings
        std::string error;  // how the reason ends
    } cases[] = {
        {"bad chunks, then cut short", header + badChunks, 3, true, "Error reading PNG. The file is cut short."},
        {"cut short in the data", good.substr(0, good.size() - 30), 0, false,
         "Error reading PNG. The file is cut short."},
        {"bad chunks, then bad data", header + badChunks + badData, 3, true, "IDAT: incorrect data check"},
        {"two bad chunks, then cut short", header + badChunk + badChunk, 2, false,
         "Error reading PNG. The file is cut short."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        folder.write("damaged.png", c.bytes);
        const std::string reason = reasonFor("damaged.png");
        ASSERT_EQ(reason.rfind("libpng: ", 0), 0u) << reason.substr(0, 300);
        EXPECT_LT(reason.size(), 400u) << reason.substr(0, 300);
        ASSERT_GE(reason.size(), c.error.size());
        EXPECT_EQ(reason.substr(reason.size() - c.error.size()), c.error) << reason.substr(0, 300);

        std::vector<std::string> pieces;
        for (size_t at = 8, end; at <= reason.size(); at = end + 2) {
            end = std::min(reason.find("; ", at), reason.size());
            pieces.push_back(reason.substr(at, end - at));
        }
        ASSERT_EQ(pieces.size(), c.warnings + (c.counted ? 1 : 0) + 1) << reason;
        for (unsigned i = 0; i < c.warnings; ++i) {
            EXPECT_EQ(pieces[i], "tEXt: CRC error") << reason;
        }
        if (c.counted) {
            EXPECT_EQ(pieces[c.warnings], std::to_string(chunks - int(c.warnings)) + " more warnings") << reason;
        }
    }
}
