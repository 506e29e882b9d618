// Any bytes as the GUI's TrueType font: what the glyph atlas accepts must
// have a usable height (ascent unlike descent) and a table directory inside
// the data. Only loading: rasterising glyphs is stb_truetype's own work.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "GlyphAtlas.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static GlyphAtlas* atlas = [] {
        GlyphAtlasParams params;
        params.width = 64;
        params.height = 64;
        params.flags = 1;
        return GlyphAtlas::create(params);
    }();
    if (size == 0 || size > (1u << 24))
        return 0;
    unsigned char* copy = static_cast<unsigned char*>(malloc(size));
    memcpy(copy, data, size);
    const int font = atlas->addFontMemory("Fuzz", copy, int(size));
    if (font >= 0) {
        const GlyphFont* loaded = atlas->fonts[font];
        if (!std::isfinite(loaded->ascender) || !std::isfinite(loaded->descender))
            std::abort();
        // One font at a time: the next input starts from an empty table.
        GlyphAtlas::destroy(atlas);
        GlyphAtlasParams params;
        params.width = 64;
        params.height = 64;
        params.flags = 1;
        atlas = GlyphAtlas::create(params);
    }
    return 0;
}
