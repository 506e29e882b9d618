// Textures: the path cache, loading by extension, raw and cube uploads,
// and the DDS and PVR readers, whose headers are checked against the data
// before anything is allocated or uploaded.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>

#include "GraphicsTestSupport.h"
#include "graphics/Image.h"
#include "graphics/Texture.h"
#include "support/GlContext.h"

using gameplay::Texture;
using gfxtest::engineMessage;

namespace {

// ---- watching compressed uploads -------------------------------------------

struct Upload {
    // The arguments of one glCompressedTexImage2D call except border and data pointer; firstByte
    // holds the marker numberedData put at the start of each level.
    GLenum target;
    GLint level;
    GLenum format;
    GLsizei width;
    GLsizei height;
    GLsizei size;
    unsigned char firstByte;
    bool operator==(const Upload&) const = default;
};
// Every compressed upload since SetUp, in call order.
std::vector<Upload> uploads;

void GLAPIENTRY recordCompressedUpload(GLenum target, GLint level, GLenum format, GLsizei width, GLsizei height,
                                       GLint, GLsizei size, const void* data)
{
    // Stands in for glCompressedTexImage2D and does not forward, so nothing compressed reaches GL.
    uploads.push_back({target, level, format, width, height, size, *static_cast<const unsigned char*>(data)});
}

// Counted, not forwarded: Mesa's mipmap generator keeps allocations that
// the leak checker cannot attribute to it.
int mipmapGenerations = 0;
void GLAPIENTRY countGenerateMipmap(GLenum)
{
    ++mipmapGenerations;
}

void put32(std::string& bytes, size_t at, uint32_t value)
{
    // Writes in host byte order at the offset; the string must already be long enough, as each
    // file builder makes it.
    std::memcpy(&bytes[at], &value, 4);
}

// Data whose every level starts with a byte naming it, so uploads can be
// matched to where they were read from.
std::string numberedData(const std::vector<uint32_t>& sizes)
{
    std::string data;
    for (size_t i = 0; i < sizes.size(); ++i) {
        std::string level(sizes[i], '\0');
        // 0x10 plus the level's position, so the first level starts with 0x10 and the second with
        // 0x11.
        level[0] = static_cast<char>(0x10 + i);
        data += level;
    }
    return data;
}

// ---- DDS files ----------------------------------------------------------------

struct Dds {
    // The defaults describe an 8 x 8 DXT1 texture of one level, 32 bytes: 2 x 2 blocks of 4 x 4
    // pixels at 8 bytes per DXT1 block.
    uint32_t flags = 0x1007;
    uint32_t height = 8;
    uint32_t width = 8;
    uint32_t mipCount = 1;
    uint32_t formatFlags = 0x4;
    const char* fourCC = "DXT1";
    uint32_t bits = 0;
    uint32_t masks[4] = {0, 0, 0, 0};
    uint32_t caps2 = 0;
    std::string data;
};

std::string ddsFile(const Dds& d)
{
    // "DDS " and a 124-byte header; offsets are from the file start: header size 4, flags 8,
    // height 12, width 16, mip count 28, pixel format flags 80, four-character code 84, bit count
    // 88, masks 92 to 107, caps2 112.
    std::string bytes = "DDS " + std::string(124, '\0');
    put32(bytes, 4, 124);
    put32(bytes, 8, d.flags);
    put32(bytes, 12, d.height);
    put32(bytes, 16, d.width);
    put32(bytes, 28, d.mipCount);
    put32(bytes, 80, d.formatFlags);
    std::memcpy(&bytes[84], d.fourCC, 4);
    put32(bytes, 88, d.bits);
    for (int i = 0; i < 4; ++i)
        put32(bytes, 92 + 4 * i, d.masks[i]);
    put32(bytes, 112, d.caps2);
    return bytes + d.data;
}

// ---- PVR files ----------------------------------------------------------------

struct Pvr3 {
    uint32_t formatLow = 2;  // RGB 4 bits per pixel
    uint32_t formatHigh = 0;
    // The other defaults give 8 x 8, one face, one level, no metadata.
    uint32_t height = 8;
    uint32_t width = 8;
    uint32_t faces = 1;
    uint32_t mipCount = 1;
    std::string metadata;
    std::string data;
};

std::string pvr3File(const Pvr3& p)
{
    // A 52-byte version 3 header: version word 0, pixel format 8 and 12, height 24, width 28,
    // depth and surface count fixed at 1, faces 40, mip count 44, metadata length 48.
    std::string bytes(52, '\0');
    put32(bytes, 0, 0x03525650);
    put32(bytes, 8, p.formatLow);
    put32(bytes, 12, p.formatHigh);
    put32(bytes, 24, p.height);
    put32(bytes, 28, p.width);
    put32(bytes, 32, 1);
    put32(bytes, 36, 1);
    put32(bytes, 40, p.faces);
    put32(bytes, 44, p.mipCount);
    put32(bytes, 48, static_cast<uint32_t>(p.metadata.size()));
    return bytes + p.metadata + p.data;
}

std::string pvrMetadata(const char* fourCC, uint32_t key, const std::string& value, uint32_t declaredSize)
{
    // A 12-byte block header of code, key and declared length, then the value; the declared length
    // may disagree with the value's real length, which the damaged-file cases use.
    std::string block(12, '\0');
    std::memcpy(&block[0], fourCC, 4);
    put32(block, 4, key);
    put32(block, 8, declaredSize);
    return block + value;
}

struct PvrLegacy {
    // Defaults: 8 x 8 at 4 bits per pixel, no extra level, 32 bytes of 0x10, so the first upload's
    // marker is 0x10.
    uint32_t height = 8;
    uint32_t width = 8;
    uint32_t mipCount = 0;  // levels beyond the first
    uint32_t flags = 0;
    uint32_t dataSize = 32;
    uint32_t bits = 4;
    uint32_t alphaMask = 0;
    const char* tag = "PVR!";
    uint32_t surfaces = 1;
    std::string data = std::string(32, '\x10');
};

std::string pvrLegacyFile(const PvrLegacy& p)
{
    // A 52-byte legacy header that starts with its own size, with the tag at 44 and the surface
    // count at 48.
    std::string bytes(52, '\0');
    put32(bytes, 0, 52);
    put32(bytes, 4, p.height);
    put32(bytes, 8, p.width);
    put32(bytes, 12, p.mipCount);
    put32(bytes, 16, p.flags);
    put32(bytes, 20, p.dataSize);
    put32(bytes, 24, p.bits);
    put32(bytes, 40, p.alphaMask);
    std::memcpy(&bytes[44], p.tag, 4);
    put32(bytes, 48, p.surfaces);
    return bytes + p.data;
}

class TextureTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The globals outlive each test; clearing them here leaves each test only its own uploads
        // and generations.
        uploads.clear();
        mipmapGenerations = 0;
    }

    // Loads the bytes as a texture file while recording compressed uploads.
    Texture* load(const std::string& name, const std::string& bytes)
    {
        folder.write(name, bytes);
        // The hook is a local, so only uploads made during this create are recorded.
        gfxtest::GlHook hook(__glewCompressedTexImage2D, &recordCompressedUpload);
        return Texture::create(name.c_str());
    }

    std::vector<uint8_t> textureBytes(Texture* texture, GLenum target, GLenum format, size_t size)
    {
        std::vector<uint8_t> bytes(size);
        glBindTexture(texture->getType(), texture->getHandle());
        // Alignment 1 lets rows of odd byte width, such as three RGB pixels, come back without
        // padding.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(target, 0, format, GL_UNSIGNED_BYTE, bytes.data());
        // The raw bind above bypassed Texture's record; noteBinding brings it back in line with
        // GL, so later binds are not skipped by mistake.
        Texture::noteBinding(texture->getType(), texture->getHandle());
        return bytes;
    }

    GlContext gl;
    gfxtest::ScratchFolder folder;
};

// Damaged files are refused before anything reaches GL, so these need no
// context: each death test's child starts the program again, and a GL
// context in every child made them the slowest tests of all.
class TextureReaderDeathTest : public testing::Test {
protected:
    gfxtest::ScratchFolder folder;
};

}  // namespace

TEST_F(TextureTest, CacheSharesByExactPathAndForgetsDestroyedTextures)
{
    folder.write("res/a.png", gfxtest::makePng(2, 1, PNG_COLOR_TYPE_RGB, 8, std::vector<uint8_t>(6, 1)));
    Texture* first = Texture::create("res/a.png");
    // The same path returns the same object with a second reference.
    Texture* second = Texture::create("res/a.png");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->getRefCount(), 2u);
    EXPECT_STREQ(first->getPath(), "res/a.png");

    // Another spelling of the same file is another cache entry.
    folder.write("res/A.png", gfxtest::makePng(2, 1, PNG_COLOR_TYPE_RGB, 8, std::vector<uint8_t>(6, 1)));
    // The cache key is the exact path string, so a different spelling is a different entry.
    Texture* other = Texture::create("res/A.png");
    EXPECT_NE(other, first);
    other->release();

    first->release();
    second->release();
    // Destroyed and gone from the cache: the file is read again.
    folder.write("res/a.png", gfxtest::makePng(5, 3, PNG_COLOR_TYPE_RGB, 8, std::vector<uint8_t>(45, 1)));
    Texture* reloaded = Texture::create("res/a.png");
    EXPECT_EQ(reloaded->getWidth(), 5u);
    EXPECT_EQ(reloaded->getHeight(), 3u);
    EXPECT_EQ(reloaded->getRefCount(), 1u);
    reloaded->release();
}

TEST_F(TextureTest, LoadsByExtensionInAnyCaseAndRefusesOthers)
{
    const std::string png = gfxtest::makePng(1, 1, PNG_COLOR_TYPE_RGBA, 8, {1, 2, 3, 4});
    folder.write("upper.PNG", png);
    Texture* upper = Texture::create("upper.PNG");
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(upper->getFormat(), static_cast<GLenum>(GL_RGBA));
    upper->release();

    // Each file holds valid PNG bytes, yet all three exit with code 255, so the choice rests on
    // the name's extension alone.
    for (const char* name : {"photo.jpeg", "noextension", "image.tga"}) {
        SCOPED_TRACE(name);
        folder.write(name, png);
        EXPECT_EXIT(Texture::create(name), testing::ExitedWithCode(255),
                    engineMessage("gameplay::Texture::create",
                                  std::string("Failed to load texture from file '") + name + "'."));
    }
}

TEST_F(TextureTest, MissingFileIsAWarningAndNull)
{
    // Missing files of each supported extension return null with a warning naming the file,
    // instead of exiting.
    for (const char* name : {"res/gone.png", "res/gone.dds", "res/gone.pvr"}) {
        SCOPED_TRACE(name);
        testing::internal::CaptureStderr();
        Texture* texture = Texture::create(name);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(texture, nullptr);
        EXPECT_NE(log.find(name), std::string::npos) << log;
        EXPECT_NE(log.find("gameplay::Texture::create -- "), std::string::npos) << log;
    }
}

TEST_F(TextureTest, CachedTextureGetsMipmapsOnceWhenFirstAskedFor)
{
    folder.write("m.png", gfxtest::makePng(4, 4, PNG_COLOR_TYPE_RGB, 8, std::vector<uint8_t>(48, 9)));
    // Generations are counted, not performed.
    gfxtest::GlHook hook(__glewGenerateMipmap, &countGenerateMipmap);

    Texture* plain = Texture::create("m.png", false);
    EXPECT_FALSE(plain->isMipmapped());
    EXPECT_EQ(mipmapGenerations, 0);
    // Asking the cached texture for mipmaps generates them once on the same object; the third
    // request finds it mipmapped already.
    Texture* mipmapped = Texture::create("m.png", true);
    Texture* again = Texture::create("m.png", true);
    EXPECT_EQ(plain, mipmapped);
    EXPECT_TRUE(plain->isMipmapped());
    EXPECT_EQ(mipmapGenerations, 1);
    plain->release();
    mipmapped->release();
    again->release();
}

TEST_F(TextureTest, RgbImageOfOddWidthUploadsRowsUnpadded)
{
    const std::vector<uint8_t> top = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const std::vector<uint8_t> bottom = {11, 12, 13, 14, 15, 16, 17, 18, 19};
    std::vector<uint8_t> rows = top;
    rows.insert(rows.end(), bottom.begin(), bottom.end());
    // Three RGB pixels make 9-byte rows, not a multiple of GL's default unpack alignment of 4, so
    // the upload must not assume padded rows.
    folder.write("odd.png", gfxtest::makePng(3, 2, PNG_COLOR_TYPE_RGB, 8, rows));

    Texture* texture = Texture::create("odd.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getFormat(), static_cast<GLenum>(GL_RGB));
    // GL rows run bottom-up, as the image buffer does.
    std::vector<uint8_t> expected = bottom;
    expected.insert(expected.end(), top.begin(), top.end());
    // 18 bytes are two rows of 9.
    EXPECT_EQ(textureBytes(texture, GL_TEXTURE_2D, GL_RGB, 18), expected);
    texture->release();
}

TEST_F(TextureTest, RawCubeMapTakesSixConsecutiveFaces)
{
    std::vector<uint8_t> data;
    for (uint8_t face = 0; face < 6; ++face)
        for (int i = 0; i < 2 * 2 * 3; ++i)
            data.push_back(static_cast<uint8_t>(face * 20 + i));
    // Six 2 x 2 RGB faces of 12 bytes each, one after another in GL's face order +X, -X, +Y, -Y,
    // +Z, -Z, so -Y is the fourth, bytes 36 to 47.
    Texture* cube = Texture::create(GL_RGB, 2, 2, data.data(), false, GL_TEXTURE_CUBE_MAP);
    EXPECT_EQ(cube->getType(), static_cast<GLenum>(GL_TEXTURE_CUBE_MAP));
    const std::vector<uint8_t> negativeY(data.begin() + 3 * 12, data.begin() + 4 * 12);
    EXPECT_EQ(textureBytes(cube, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, GL_RGB, 12), negativeY);
    cube->release();

    // Null data allocates a 4 x 4 texture without contents.
    Texture* empty = Texture::create(GL_RGBA, 4, 4, nullptr);
    EXPECT_EQ(empty->getWidth(), 4u);
    empty->release();

    // Format 0 has no known size per pixel, which is fatal.
    EXPECT_EXIT(Texture::create(0, 2, 2, data.data(), false, GL_TEXTURE_CUBE_MAP), testing::ExitedWithCode(255),
                engineMessage("gameplay::Texture::create",
                              "Failed to determine texture size because format is UNKNOWN."));
}

TEST_F(TextureTest, DdsFilesUploadEveryFaceAndLevelInFileOrder)
{
    const GLenum dxt1 = GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
    {
        SCOPED_TRACE("2D DXT1 with 4 levels: 8x8, 4x4, 2x2, 1x1");
        Dds dds;
        dds.flags |= 0x20000;
        dds.mipCount = 4;
        // DXT1 stores at least one 8-byte block per level, so 4 x 4, 2 x 2 and 1 x 1 each take 8
        // bytes after the 32 of 8 x 8.
        dds.data = numberedData({32, 8, 8, 8});
        Texture* texture = load("levels.dds", ddsFile(dds));
        const std::vector<Upload> expected = {{GL_TEXTURE_2D, 0, dxt1, 8, 8, 32, 0x10},
                                              {GL_TEXTURE_2D, 1, dxt1, 4, 4, 8, 0x11},
                                              {GL_TEXTURE_2D, 2, dxt1, 2, 2, 8, 0x12},
                                              {GL_TEXTURE_2D, 3, dxt1, 1, 1, 8, 0x13}};
        EXPECT_EQ(uploads, expected);
        EXPECT_TRUE(texture->isCompressed());
        EXPECT_TRUE(texture->isMipmapped());
        EXPECT_EQ(texture->getFormat(), dxt1);
        texture->release();
    }
    {
        SCOPED_TRACE("mip count ignored without its flag");
        uploads.clear();
        Dds dds;
        dds.mipCount = 4;
        dds.fourCC = "DXT5";
        // DXT5 8 x 8 is 4 blocks of 16 bytes.
        dds.data = numberedData({64});
        Texture* texture = load("one.dds", ddsFile(dds));
        ASSERT_EQ(uploads.size(), 1u);
        EXPECT_EQ(uploads[0].size, 64);
        EXPECT_FALSE(texture->isMipmapped());
        texture->release();
    }
    {
        SCOPED_TRACE("mipmap flag with a count of 0: the one level");
        uploads.clear();
        Dds dds;
        dds.flags |= 0x20000;
        dds.mipCount = 0;
        dds.data = numberedData({32});
        Texture* texture = load("zero.dds", ddsFile(dds));
        ASSERT_EQ(uploads.size(), 1u);
        EXPECT_EQ(uploads[0].level, 0);
        texture->release();
    }
    {
        SCOPED_TRACE("cube map listing only +X and -Y");
        uploads.clear();
        Dds dds;
        dds.caps2 = 0x200 | 0x400 | 0x2000;
        // Only the listed faces are read, in file order, 32 bytes each.
        dds.data = numberedData({32, 32});
        Texture* texture = load("cube.dds", ddsFile(dds));
        const std::vector<Upload> expected = {{GL_TEXTURE_CUBE_MAP_POSITIVE_X, 0, dxt1, 8, 8, 32, 0x10},
                                              {GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, 0, dxt1, 8, 8, 32, 0x11}};
        EXPECT_EQ(uploads, expected);
        EXPECT_EQ(texture->getType(), static_cast<GLenum>(GL_TEXTURE_CUBE_MAP));
        texture->release();
    }
}

TEST_F(TextureTest, UncompressedDdsIsReorderedToRgb)
{
    struct Case {
        const char* name;
        uint32_t bits;
        uint32_t masks[4];
        std::string stored;
        GLenum format;
        std::vector<uint8_t> expected;
    };
    // Masks say which byte holds each channel: a red mask of 0xFF0000 puts red in the third byte,
    // so stored 03 02 01 reads back as 1, 2, 3; with 32 bits, 0xFF000000 puts alpha in the fourth
    // byte, kept as 9 and 8.
    const std::vector<Case> cases = {
        {"B8G8R8", 24, {0xFF0000, 0xFF00, 0xFF, 0}, std::string("\x03\x02\x01\x06\x05\x04", 6), GL_RGB,
         {1, 2, 3, 4, 5, 6}},
        {"R8G8B8", 24, {0xFF, 0xFF00, 0xFF0000, 0}, std::string("\x01\x02\x03\x04\x05\x06", 6), GL_RGB,
         {1, 2, 3, 4, 5, 6}},
        {"A8R8G8B8", 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, std::string("\x03\x02\x01\x09\x06\x05\x04\x08", 8),
         GL_RGBA, {1, 2, 3, 9, 4, 5, 6, 8}},
        {"A8B8G8R8", 32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, std::string("\x01\x02\x03\x09\x04\x05\x06\x08", 8),
         GL_RGBA, {1, 2, 3, 9, 4, 5, 6, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dds dds;
        dds.width = 2;
        dds.height = 1;
        // Flag 0x40 selects the uncompressed reader, which uses the bit count and masks instead of
        // the four-character code.
        dds.formatFlags = 0x40;
        dds.bits = c.bits;
        std::copy(c.masks, c.masks + 4, dds.masks);
        dds.data = c.stored;
        Texture* texture = load(std::string(c.name) + ".dds", ddsFile(dds));
        EXPECT_EQ(texture->getFormat(), c.format);
        EXPECT_FALSE(texture->isCompressed());
        EXPECT_EQ(textureBytes(texture, GL_TEXTURE_2D, c.format, c.expected.size()), c.expected);
        texture->release();
    }
}

TEST_F(TextureReaderDeathTest, DamagedDdsFilesAreRefused)
{
    // Starts from a valid 8 x 8 DXT1 file with its 32 data bytes and applies one change.
    const auto with = [](auto change) {
        Dds dds;
        dds.data = std::string(32, '\0');
        change(dds);
        return ddsFile(dds);
    };
    const std::string fn = "gameplay::Texture::createCompressedDDS";
    const std::string shortCompressed = "Failed to load dds compressed texture bytes for texture: ";
    const std::string badRgb = "Failed to create texture from uncompressed DDS file '";
    struct Case {
        const char* name;
        std::string bytes;
        std::string message;
    };
    // 60 bytes cannot hold the 124-byte header; two levels need 32 + 8 = 40 bytes where only 32
    // exist; and sizes from the header, however large, must be compared against the bytes the file
    // really holds before anything is allocated.
    const std::vector<Case> cases = {
        {"magic", "DDX " + std::string(124, '\0'), "invalid DDS magic number."},
        {"short_header", std::string("DDS ") + std::string(60, '\0'), "Failed to read header for DDS file"},
        {"volume", with([](Dds& d) { d.caps2 = 0x200000; }), "volume textures are unsupported."},
        {"fourcc", with([](Dds& d) { d.fourCC = "BC7 "; }), "Unsupported compressed texture format (540492610)"},
        {"flags", with([](Dds& d) { d.formatFlags = 0x2; }), "unsupported flags (2)."},
        {"truncated", with([](Dds& d) { d.data.resize(31); }), shortCompressed},
        {"truncated_level", with([](Dds& d) { d.flags |= 0x20000; d.mipCount = 2; }), shortCompressed},
        // Sizes that would need gigabytes, or billions of levels, from a tiny file.
        {"huge_width", with([](Dds& d) { d.width = 0xFFFFFFFF; }), shortCompressed},
        {"huge_both", with([](Dds& d) { d.width = d.height = 0xFFFFFFFF; }), shortCompressed},
        {"huge_levels", with([](Dds& d) { d.flags |= 0x20000; d.mipCount = 0xFFFFFFFF; }), shortCompressed},
        {"huge_cube", with([](Dds& d) { d.caps2 = 0xFE00; d.width = d.height = 0x10000; }), shortCompressed},
        // A cube map flag with no face bits: nothing would be uploaded.
        {"cube_without_faces", with([](Dds& d) { d.caps2 = 0x200; }), shortCompressed},
        {"rgb_cube_without_faces", with([](Dds& d) { d.caps2 = 0x200; d.formatFlags = 0x40; d.bits = 24;
                                                     // Valid 24-bit masks and a full 8 × 8 × 3 = 192-byte
                                                     // image, so the missing face bits alone make it
                                                     // fail.
                                                     d.masks[0] = 0xFF; d.masks[1] = 0xFF00; d.masks[2] = 0xFF0000;
                                                     d.data.resize(8 * 8 * 3); }),
         "Failed to load bytes for RGB dds texture: "},
        {"rgb_16_bit", with([](Dds& d) { d.formatFlags = 0x40; d.bits = 16; }), badRgb},
        // A mask that names no byte would index outside the pixel.
        {"rgb_unknown_mask", with([](Dds& d) { d.formatFlags = 0x40; d.bits = 24;
                                               d.masks[0] = 0x7C00; d.masks[1] = 0xFF00; d.masks[2] = 0xFF; }),
         badRgb},
        {"rgb_alpha_byte_as_red", with([](Dds& d) { d.formatFlags = 0x40; d.bits = 24;
                                                    // 0xFF000000 names a fourth byte, which a 24-bit
                                                    // pixel does not have.
                                                    d.masks[0] = 0xFF000000; d.masks[1] = 0xFF00; d.masks[2] = 0xFF; }),
         badRgb},
        {"rgb_truncated", with([](Dds& d) { d.formatFlags = 0x40; d.bits = 24; d.masks[0] = 0xFF;
                                            // One byte short of 192.
                                            d.masks[1] = 0xFF00; d.masks[2] = 0xFF0000; d.data.resize(8 * 8 * 3 - 1); }),
         "Failed to load bytes for RGB dds texture: "},
        {"rgb_huge", with([](Dds& d) { d.formatFlags = 0x40; d.bits = 32; d.masks[0] = 0xFF;
                                       // 2^31 × 2^31 pixels × 4 bytes is 2^64, which wraps to
                                       // exactly 0 in 64-bit unsigned arithmetic; the file must
                                       // still be refused.
                                       d.masks[1] = 0xFF00; d.masks[2] = 0xFF0000; d.width = d.height = 0x80000000; }),
         "Failed to load bytes for RGB dds texture: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string(c.name) + ".dds";
        folder.write(name, c.bytes);
        // Each file is read in a child process that must exit with code 255 and print fn with the
        // case's message.
        EXPECT_EXIT(Texture::createCompressedDDS(name.c_str()), testing::ExitedWithCode(255),
                    gfxtest::engineMessageWith(fn, c.message));
    }
}

TEST_F(TextureTest, PvrFilesUploadEveryLevelAndFace)
{
    const GLenum rgb4 = GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG;
    {
        SCOPED_TRACE("version 3, 2D, two levels: 8x8 then 4x4, each at least 2x2 blocks");
        Pvr3 pvr;
        pvr.mipCount = 2;
        // Two 32-byte levels, the 4 x 4 level padded to the same size as the 8 x 8 one.
        pvr.data = numberedData({32, 32});
        Texture* texture = load("two.pvr", pvr3File(pvr));
        const std::vector<Upload> expected = {{GL_TEXTURE_2D, 0, rgb4, 8, 8, 32, 0x10},
                                              {GL_TEXTURE_2D, 1, rgb4, 4, 4, 32, 0x11}};
        EXPECT_EQ(uploads, expected);
        EXPECT_TRUE(texture->isCompressed());
        EXPECT_TRUE(texture->isMipmapped());
        texture->release();
    }
    {
        SCOPED_TRACE("version 3 cube whose face order lists -Z first");
        uploads.clear();
        Pvr3 pvr;
        pvr.formatLow = 1;  // RGBA 2 bits per pixel: 8x8 is 2x2 blocks of 8 bytes
        pvr.faces = 6;
        // The unknown code's block is skipped by its declared length of 4; the "PVR\3" key 2 block
        // gives the face order, lowercase for negative, so zZyYxX makes the file's first face -Z
        // and its last +X.
        pvr.metadata = pvrMetadata("ABCD", 7, "skip", 4) + pvrMetadata("PVR\3", 2, "zZyYxX", 6);
        pvr.data = numberedData({32, 32, 32, 32, 32, 32});
        Texture* texture = load("cube.pvr", pvr3File(pvr));
        ASSERT_EQ(uploads.size(), 6u);
        EXPECT_EQ(uploads[0].target, static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z));
        EXPECT_EQ(uploads[0].firstByte, 0x10);
        EXPECT_EQ(uploads[1].target, static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_Z));
        EXPECT_EQ(uploads[5].target, static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X));
        EXPECT_EQ(uploads[0].format, static_cast<GLenum>(GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG));
        EXPECT_EQ(texture->getType(), static_cast<GLenum>(GL_TEXTURE_CUBE_MAP));
        texture->release();
    }
    {
        SCOPED_TRACE("legacy, RGBA 4 bits, one extra level");
        uploads.clear();
        PvrLegacy pvr;
        // A nonzero alpha mask selects the RGBA format; a data size of 64 covers both 32-byte
        // levels.
        pvr.alphaMask = 0xFF;
        pvr.mipCount = 1;
        pvr.dataSize = 64;
        pvr.data = numberedData({32, 32});
        Texture* texture = load("legacy.pvr", pvrLegacyFile(pvr));
        const GLenum rgba4 = GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG;
        const std::vector<Upload> expected = {{GL_TEXTURE_2D, 0, rgba4, 8, 8, 32, 0x10},
                                              {GL_TEXTURE_2D, 1, rgba4, 4, 4, 32, 0x11}};
        EXPECT_EQ(uploads, expected);
        texture->release();
    }
}

TEST_F(TextureReaderDeathTest, DamagedPvrFilesAreRefused)
{
    const auto v3 = [](auto change) {
        Pvr3 pvr;
        // A valid 8 x 8 version 3 file with its 32 data bytes, before the change.
        pvr.data = std::string(32, '\0');
        change(pvr);
        return pvr3File(pvr);
    };
    const auto legacy = [](auto change) {
        PvrLegacy pvr;
        change(pvr);
        return pvrLegacyFile(pvr);
    };
    // Version 3 data errors come from createCompressedPVRTC, header and metadata errors from
    // readCompressedPVRTC, legacy errors from readCompressedPVRTCLegacy; each case names its own.
    const std::string noData = "Failed to read texture data from PVR file '";
    const std::string legacyData = "Failed to load texture data for pvrtc file '";
    struct Case {
        const char* name;
        std::string bytes;
        std::string function;
        std::string message;
    };
    const std::string create = "gameplay::Texture::createCompressedPVRTC";
    const std::string read3 = "gameplay::Texture::readCompressedPVRTC";
    const std::string readLegacy = "gameplay::Texture::readCompressedPVRTCLegacy";
    // Two bytes cannot hold the version word; 40 of 52 header bytes; metadata lengths of 1000 or
    // 0x7FFFFFF0 reach past the file; 5 bytes cannot hold a 12-byte block header; a face order of
    // 6 bytes where the file ends, or with a letter outside xXyYzZ; legacy levels 8 x 8 to 1 x 1
    // at 32 bytes each need 128 and six cube surfaces 192, both above the declared 32.
    const std::vector<Case> cases = {
        {"no_version", "PV", create, "Failed to read PVR version."},
        {"v3_short_header", pvr3File(Pvr3()).substr(0, 40), read3, "Failed to read PVR header data for file"},
        {"v3_format_msb", v3([](Pvr3& p) { p.formatHigh = 1; }), read3, "(MSB == 1 != 0)"},
        {"v3_format_value", v3([](Pvr3& p) { p.formatLow = 7; }), read3, "Unsupported pixel format value (7)"},
        {"v3_truncated", v3([](Pvr3& p) { p.data.resize(31); }), create, noData},
        {"v3_huge_size", v3([](Pvr3& p) { p.width = p.height = 0xFFFFFFFF; }), create, noData},
        {"v3_huge_levels", v3([](Pvr3& p) { p.mipCount = 0xFFFFFFFF; }), create, noData},
        // No face has nothing to upload, and a level count that would then
        // never reach the end of the file.
        {"v3_no_faces", v3([](Pvr3& p) { p.faces = 0; }), create, noData},
        {"v3_metadata_past_end", [] { std::string b = pvr3File(Pvr3()); put32(b, 48, 1000); return b; }(), read3,
         "Failed to seek past header meta data"},
        {"v3_cube_block_past_metadata",
         v3([](Pvr3& p) { p.faces = 2; p.metadata = pvrMetadata("ABCD", 1, "", 0x7FFFFFF0); }), read3,
         "Failed to seek to next meta data header"},
        {"v3_cube_short_block_header", v3([](Pvr3& p) { p.faces = 2; p.metadata = std::string(5, '\0'); }), read3,
         "Failed to read PVR metadata header data"},
        {"v3_cube_short_face_order",
         v3([](Pvr3& p) { p.faces = 6; p.metadata = pvrMetadata("PVR\3", 2, "", 6); p.data.clear(); }), read3,
         "Failed to read cubemap face order meta data"},
        {"v3_cube_bad_face_letter",
         v3([](Pvr3& p) { p.faces = 6; p.metadata = pvrMetadata("PVR\3", 2, "XxYyZq", 6); }), read3,
         "Failed to read cubemap face order meta data"},
        {"legacy_short_header", pvrLegacyFile(PvrLegacy()).substr(0, 50), readLegacy,
         "Failed to read file header for pvrtc file"},
        {"legacy_tag", legacy([](PvrLegacy& p) { p.tag = "PVR?"; }), readLegacy, "invalid header."},
        {"legacy_bits", legacy([](PvrLegacy& p) { p.bits = 8; }), readLegacy,
         "invalid pvrtc compressed texture format flags."},
        {"legacy_volume", legacy([](PvrLegacy& p) { p.flags = 0x4000; }), readLegacy,
         "volume texture is not supported."},
        {"legacy_size_past_end", legacy([](PvrLegacy& p) { p.dataSize = 0xFFFFFFFF; }), readLegacy, legacyData},
        // The header's own data size is too small for the levels it lists.
        {"legacy_levels_past_data", legacy([](PvrLegacy& p) { p.mipCount = 3; }), readLegacy, legacyData},
        {"legacy_cube_past_data", legacy([](PvrLegacy& p) { p.flags = 0x1000; p.surfaces = 6; }), readLegacy,
         legacyData},
        {"legacy_huge_size", legacy([](PvrLegacy& p) { p.width = p.height = 0xFFFFFFFF; }), readLegacy, legacyData},
        {"legacy_cube_no_surfaces", legacy([](PvrLegacy& p) { p.flags = 0x1000; p.surfaces = 0; }), readLegacy,
         legacyData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string(c.name) + ".pvr";
        folder.write(name, c.bytes);
        // As for DDS, each file must make the child exit with code 255 and the case's function and
        // message.
        EXPECT_EXIT(Texture::createCompressedPVRTC(name.c_str()), testing::ExitedWithCode(255),
                    gfxtest::engineMessageWith(c.function, c.message));
    }
}

TEST_F(TextureTest, SamplerBindTrustsOnlyATrueRecordOfTheBoundTexture)
{
    const unsigned char pixel[4] = {1, 2, 3, 4};
    Texture* a = Texture::create(GL_RGBA, 1, 1, pixel);
    Texture::Sampler* sampler = Texture::Sampler::create(a);
    // The sampler holds a reference of its own.
    EXPECT_EQ(a->getRefCount(), 2u);
    GLint bound = 0;

    // Nothing of a is recorded as bound yet, so this bind reaches GL.
    sampler->bind();
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), a->getHandle());

    // Outside code binds its own texture and says so: the sampler binds again.
    GLuint outside = 0;
    glGenTextures(1, &outside);
    glBindTexture(GL_TEXTURE_2D, outside);
    // noteBinding records the outside texture, so the sampler cannot take a as still bound and
    // binds it again.
    Texture::noteBinding(GL_TEXTURE_2D, outside);
    sampler->bind();
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), a->getHandle());
    glDeleteTextures(1, &outside);
    sampler->release();

    a->release();

    // A destroyed texture leaves no record of being bound: GL unbinds it,
    // and a later creation must restore that, not rebind the dead name.
    Texture* b = Texture::create(GL_RGBA, 1, 1, pixel);
    Texture::Sampler* samplerB = Texture::Sampler::create(b);
    samplerB->bind();
    samplerB->release();
    b->release();
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    // Creating c binds it to upload, then puts back the previous binding, which must be 0, not b's
    // deleted name.
    Texture* c = Texture::create(GL_RGBA, 1, 1, pixel);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    c->release();
}
