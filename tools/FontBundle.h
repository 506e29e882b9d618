// Writes GPB font bundles from a TrueType file: glyphs 32 to 126 rasterised
// at one or more pixel sizes into one alpha atlas per size. Used by the
// make_font_bundle tool and by tests, which then damage chosen bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fontbundle {

struct Options {
    std::string id = "font";
    std::vector<unsigned int> sizes{16};
    // 2 to 5: which optional fields the file carries (1.x).
    unsigned char versionMinor = 5;
    unsigned int format = 0;  // 0 bitmap, 1 distance field (written as given)
};

// Byte offsets of the fields a test may want to damage, for the first size.
struct Layout {
    size_t referenceCount = 0;
    size_t fontObject = 0;
    size_t sizeCount = 0;   // 0 when the version has none
    size_t firstSize = 0;
    size_t glyphCount = 0;
    size_t firstGlyph = 0;
    size_t textureWidth = 0;  // then height, byte count, data
    size_t textureData = 0;
};

// The bundle's bytes; throws std::runtime_error when the font cannot be read.
std::string build(const std::string& ttfPath, const Options& options, Layout* layout = nullptr);

// Little-endian helpers for writing and patching.
void putU32(std::string& out, uint32_t value);
void patchU32(std::string& bytes, size_t offset, uint32_t value);

}  // namespace fontbundle
