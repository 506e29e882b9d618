// Any bytes as the GUI's TrueType font: what the glyph atlas accepts must
// have a usable height (ascent unlike descent), and drawing and measuring
// text with it must stay inside the font's bytes. The characters drawn are
// a few fixed ones and two taken from the input's last bytes, so the
// fuzzer reaches every entry of a character map. stb_truetype is compiled
// into this program with the sanitizers (tests/support/CheckedTrueType.cpp).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "GlyphAtlas.h"

namespace {

// Two characters of the input's last four bytes, as UTF-8.
std::string charactersFrom(const uint8_t* data, size_t size)
{
    std::string text;
    for (size_t i = size >= 4 ? size - 4 : size; i + 1 < size; i += 2) {
        uint32_t c = (uint32_t(data[i]) << 8) | data[i + 1];
        if (c == 0 || (c >= 0xD800 && c <= 0xDFFF))
            continue;
        if (c < 0x80) {
            text += char(c);
        } else if (c < 0x800) {
            text += char(0xC0 | (c >> 6));
            text += char(0x80 | (c & 63));
        } else {
            text += char(0xE0 | (c >> 12));
            text += char(0x80 | ((c >> 6) & 63));
            text += char(0x80 | (c & 63));
        }
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 24))
        return 0;
    GlyphAtlasParams params;
    params.width = 256;
    params.height = 256;
    params.flags = 1;
    GlyphAtlas* atlas = GlyphAtlas::create(params);
    unsigned char* copy = static_cast<unsigned char*>(malloc(size));
    memcpy(copy, data, size);
    const int font = atlas->addFontMemory("Fuzz", copy, int(size));
    if (font >= 0) {
        const GlyphFont* loaded = atlas->fonts[font];
        if (!std::isfinite(loaded->ascender) || !std::isfinite(loaded->descender))
            std::abort();
        const std::string text = "AVa\xC3\xA9 " + charactersFrom(data, size);
        GlyphState* state = atlas->getState();
        state->font = font;
        for (float pixels : {12.0f, 40.0f}) {
            state->size = pixels;
            state->blur = pixels > 20 ? 2.0f : 0.0f;
            atlas->drawText(10, 60, text.c_str());
            float bounds[4];
            atlas->textBounds(10, 60, text.c_str(), nullptr, bounds);
        }
    }
    GlyphAtlas::destroy(atlas);
    return 0;
}
