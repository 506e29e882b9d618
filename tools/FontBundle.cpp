/*
 * Builds a font bundle as one byte string. build reads the whole TrueType file with stb_truetype
 * and writes the header: version, id and an offset to the font object, patched in place. It then
 * calls writeSize once per requested size. Each writeSize packs the printable ASCII glyphs 32 to
 * 126 into rows of a 512-pixel-wide alpha atlas, rasterises them, and appends the glyph records
 * followed by the atlas. When a Layout is passed, the offset of each field a test may damage is
 * recorded for the first size only. Every integer is written little-endian.
 */
#include "FontBundle.h"

#include <stb_truetype.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fontbundle {

namespace {

// The range is inclusive on both ends, so each size holds 95 glyphs.
constexpr int kFirst = 32;
constexpr int kLast = 126;
constexpr int kAtlasWidth = 512;

// The string is written as a u32 byte count followed by the raw bytes, with no terminator.
void putString(std::string& out, const std::string& text)
{
    putU32(out, static_cast<uint32_t>(text.size()));
    out += text;
}

// memcpy moves the float's raw bit pattern into a u32, so the file holds its exact bits in
// little-endian order.
void putFloat(std::string& out, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    putU32(out, bits);
}

// x and y give the cell's top-left corner in the atlas, in pixels. bearing is the bitmap box's
// left edge x0, and advance is the scaled horizontal advance rounded to whole pixels.
struct Cell {
    int x, y, width, bearing, advance;
};

// One size: the glyph records and the atlas, in the order the file holds them.
void writeSize(std::string& out, const stbtt_fontinfo& info, unsigned int size, const Options& options,
               Layout* layout, bool first)
{
    // The scale maps the font's ascent minus descent onto `size` pixels.
    const float scale = stbtt_ScaleForPixelHeight(&info, static_cast<float>(size));
    int ascent, descent, gap;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    // baseline is the distance in pixels from the top of a cell down to the glyph baseline.
    const int baseline = static_cast<int>(std::lround(ascent * scale));
    // Each row is one pixel taller than the size, which leaves a blank line between rows.
    const int rowHeight = static_cast<int>(size) + 1;

    std::vector<Cell> cells;
    int penX = 0, penY = 0;
    for (int c = kFirst; c <= kLast; ++c) {
        int advance, bearing, x0, y0, x1, y1;
        stbtt_GetCodepointHMetrics(&info, c, &advance, &bearing);
        stbtt_GetCodepointBitmapBox(&info, c, scale, scale, &x0, &y0, &x1, &y1);
        const int width = x1 - x0;
        // The row wraps when the glyph plus its one-pixel gap would pass 512. For example, penX
        // 500 with width 12 gives 513, so the glyph moves to x 0 of the next row.
        if (penX + width + 1 > kAtlasWidth) {
            penX = 0;
            penY += rowHeight;
        }
        cells.push_back({penX, penY, width, x0, static_cast<int>(std::lround(advance * scale))});
        penX += width + 1;
    }
    // Height is the last row's top plus one row. At size 16, glyphs filling two rows give penY 17
    // and a height of 34.
    const int atlasHeight = penY + rowHeight;
    std::vector<unsigned char> atlas(static_cast<size_t>(kAtlasWidth) * atlasHeight, 0);
    for (int c = kFirst; c <= kLast; ++c) {
        const Cell& cell = cells[static_cast<size_t>(c - kFirst)];
        int w, h, xoff, yoff;
        unsigned char* bitmap = stbtt_GetCodepointBitmap(&info, scale, scale, c, &w, &h, &xoff, &yoff);
        for (int row = 0; row < h; ++row) {
            // y is measured from the top of the cell. Rows falling outside 0 to size-1 are
            // dropped, so a glyph never spills into the row below.
            const int y = baseline + yoff + row;
            if (y < 0 || y >= static_cast<int>(size))
                continue;
            // Columns are clipped to the cell width measured from the bitmap box.
            for (int col = 0; col < w && col < cell.width; ++col)
                atlas[static_cast<size_t>(cell.y + y) * kAtlasWidth + cell.x + col] = bitmap[row * w + col];
        }
        stbtt_FreeBitmap(bitmap, nullptr);
    }

    // Each Layout offset is taken just before its field is written, so it points at that field's
    // first byte.
    if (first && layout)
        layout->firstSize = out.size();
    putU32(out, size);
    putString(out, "ASCII");
    if (first && layout)
        layout->glyphCount = out.size();
    putU32(out, static_cast<uint32_t>(cells.size()));
    if (first && layout)
        layout->firstGlyph = out.size();
    for (int c = kFirst; c <= kLast; ++c) {
        const Cell& cell = cells[static_cast<size_t>(c - kFirst)];
        putU32(out, static_cast<uint32_t>(c));
        putU32(out, static_cast<uint32_t>(cell.width));
        // Bearing and advance are present only from version 1.5.
        if (options.versionMinor >= 5) {
            putU32(out, static_cast<uint32_t>(cell.bearing));
            putU32(out, static_cast<uint32_t>(cell.advance));
        }
        // Texture coordinates are normalised left, top, right, bottom. The bottom edge uses
        // `size`, not the row height, so the spare line is excluded.
        putFloat(out, static_cast<float>(cell.x) / kAtlasWidth);
        putFloat(out, static_cast<float>(cell.y) / atlasHeight);
        putFloat(out, static_cast<float>(cell.x + cell.width) / kAtlasWidth);
        putFloat(out, static_cast<float>(cell.y + static_cast<int>(size)) / atlasHeight);
    }
    if (first && layout)
        layout->textureWidth = out.size();
    // The texture is written as width, height and byte count, then the raw alpha bytes.
    putU32(out, kAtlasWidth);
    putU32(out, static_cast<uint32_t>(atlasHeight));
    putU32(out, static_cast<uint32_t>(atlas.size()));
    if (first && layout)
        layout->textureData = out.size();
    out.append(reinterpret_cast<const char*>(atlas.data()), atlas.size());
    // The format trailer is present only from version 1.3.
    if (options.versionMinor >= 3)
        putU32(out, options.format);
}

}  // namespace

// Writes the least significant byte first.
void putU32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Overwrites 4 existing bytes. at() throws std::out_of_range when offset + 3 is past the end.
void patchU32(std::string& bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.at(offset + static_cast<size_t>(i)) = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string build(const std::string& ttfPath, const Options& options, Layout* layout)
{
    std::ifstream in(ttfPath, std::ios::binary);
    // A missing or unreadable file yields an empty string, which the next check reports as an
    // unreadable font.
    const std::string ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    stbtt_fontinfo info;
    const auto* data = reinterpret_cast<const unsigned char*>(ttf.data());
    if (ttf.empty() || !stbtt_InitFont(&info, data, stbtt_GetFontOffsetForIndex(data, 0)))
        throw std::runtime_error("cannot read the TrueType font " + ttfPath);
    // An empty size list is rejected with the same message as several sizes before version 1.4.
    if (options.sizes.empty() || (options.versionMinor < 4 && options.sizes.size() > 1))
        throw std::runtime_error("several sizes need version 1.4 or later");

    std::string out("\xAB\x47\x50\x42\xBB\x0D\x0A\x1A\x0A", 9);
    // The major version is always 1, followed by the requested minor version.
    out += static_cast<char>(1);
    out += static_cast<char>(options.versionMinor);
    if (layout)
        layout->referenceCount = out.size();
    putU32(out, 1);
    putString(out, options.id);
    putU32(out, 128);
    // A zero placeholder is written first, then patched with the position just after it. With the
    // default id "font", the placeholder sits at 27 and the font object starts at 31.
    const size_t offsetAt = out.size();
    putU32(out, 0);
    const size_t fontObject = out.size();
    patchU32(out, offsetAt, static_cast<uint32_t>(fontObject));
    if (layout)
        layout->fontObject = fontObject;

    putString(out, "DejaVu");
    putU32(out, 0);
    // The size count exists only from version 1.4. Earlier versions carry exactly one size.
    if (options.versionMinor >= 4) {
        if (layout)
            layout->sizeCount = out.size();
        putU32(out, static_cast<uint32_t>(options.sizes.size()));
    }
    // Only the first size passes `first`, so Layout describes that size alone.
    for (size_t i = 0; i < options.sizes.size(); ++i)
        writeSize(out, info, options.sizes[i], options, layout, i == 0);
    return out;
}

}  // namespace fontbundle
