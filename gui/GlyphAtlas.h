// A small C-style text engine: loads TrueType fonts, rasterises glyphs on
// demand at any size into one 8-bit coverage bitmap packed by a skyline
// packer, optionally blurs them, lays out UTF-8 strings with kerning and
// alignment, measures them, and hands finished quads and the changed part of
// the bitmap to its owner through callbacks. Glyph metrics and rasterising
// are stb_truetype's; everything else is here. Coordinates are pixels, origin
// top left, y down. Glyphs are never evicted. Main thread only; the callbacks
// run inside drawText, textBounds and flush.
#pragma once

#include <cstdint>

#include <stb_truetype.h>

struct GlyphAtlasParams {
    int width = 0;
    int height = 0;
    unsigned char flags = 0;  // 1: top-left origin, the only mode there is
    void* userData = nullptr;
    int (*renderCreate)(void* userData, int width, int height) = nullptr;  // non-zero: success
    int (*renderResize)(void* userData, int width, int height) = nullptr;
    // rect = (minX, minY, maxX, maxY), max exclusive; bitmap = the whole atlas.
    void (*renderUpdate)(void* userData, const int* rect, const unsigned char* bitmap) = nullptr;
    // Per quad: four positions (x0, y0, x1, y1), four texels (s0, t0, s1, t1), one 0xAARRGGBB colour.
    void (*renderDraw)(void* userData, const float* positions, const float* texels, const unsigned int* colours,
                       int count) = nullptr;
    void (*renderDelete)(void* userData) = nullptr;
};

struct SkylineNode {
    int16_t x, y, width;
};

// Packs rectangles into width x height along a skyline of the tops of what
// was placed so far.
struct SkylinePacker {
    int width;
    int height;
    SkylineNode* nodes;
    int count;
    int capacity;

    // One node (0, 0, width), room for 256; null when out of memory.
    static SkylinePacker* create(int width, int height);
    static void destroy(SkylinePacker* packer);
    // The y at which a w x h rectangle starting at node i fits, or -1.
    int rectFits(int i, int w, int h) const;
    // Places a w x h rectangle where its top ends lowest (then on the
    // narrowest node); false when it fits nowhere or is empty.
    bool addRect(int w, int h, int* x, int* y);

private:
    bool addSkylineLevel(int index, int x, int y, int w, int h);
    bool insertNode(int index, int x, int y, int w);
    void removeNode(int index);
};

struct Glyph {
    uint32_t codepoint;
    int index;     // TrueType glyph index
    int next;      // next glyph of the same hash chain, -1 ends
    int16_t size;  // pixel size x 10
    int16_t blur;
    int16_t x0, y0, x1, y1;  // cell in the atlas, padding included, max exclusive
    int16_t xadv;            // advance x 10
    int16_t xoff, yoff;      // cell offset from the pen position
};

struct GlyphFont {
    stbtt_fontinfo font;
    char name[64];
    unsigned char* data;
    int dataSize;
    bool freeData;
    float ascender;  // in units of the font's pixel height
    float descender;
    float lineHeight;
    Glyph* glyphs;
    int glyphCapacity;
    int glyphCount;
    int lut[256];
};

struct GlyphState {
    int font;
    int align;
    float size;
    unsigned int colour;  // 0xAARRGGBB, passed through to renderDraw
    float blur;
    float spacing;
};

struct GlyphQuad {
    float x0, y0, s0, t0;
    float x1, y1, s1, t1;
};

enum GlyphAlign {
    GLYPH_ALIGN_LEFT = 1,
    GLYPH_ALIGN_CENTER = 2,
    GLYPH_ALIGN_RIGHT = 4,
    GLYPH_ALIGN_TOP = 8,
    GLYPH_ALIGN_MIDDLE = 16,
    GLYPH_ALIGN_BOTTOM = 32,
    GLYPH_ALIGN_BASELINE = 64,
};

enum GlyphAtlasError {
    GLYPH_ATLAS_FULL = 1,
    GLYPH_STATES_OVERFLOW = 3,
};

struct GlyphAtlas {
    static constexpr int maxStates = 20;
    static constexpr int maxQuads = 512;
    static constexpr int maxBlur = 20;

    GlyphAtlasParams params;
    float invWidth, invHeight;
    unsigned char* bitmap;  // width x height coverage, zeroed at start
    int dirty[4];           // minX, minY, maxX, maxY; (width, height, 0, 0) when clean
    GlyphFont** fonts;
    int fontCapacity;
    int fontCount;
    SkylinePacker* packer;
    float positions[maxQuads * 4];
    float texels[maxQuads * 4];
    unsigned int colours[maxQuads];
    int quadCount;
    GlyphState states[maxStates];
    int stateCount;
    void (*handleError)(void* user, int error, int value);
    void* errorUser;

    // Null on any failure; what was made so far is freed (renderDelete too).
    static GlyphAtlas* create(const GlyphAtlasParams& params);
    static void destroy(GlyphAtlas* atlas);

    // The font's index, -1 when the file cannot be read or is not a usable
    // font; then `reason`, when given, gets why, a static clause for the
    // log ("there is no such file", "its outlines are CFF, not TrueType").
    // The name is cut to 63 characters.
    int addFont(const char* name, const char* path, const char** reason = nullptr);
    // Takes ownership of `data` (malloc'ed) whatever the result.
    int addFontMemory(const char* name, unsigned char* data, int dataSize, const char** reason = nullptr);

    void setErrorCallback(void (*callback)(void* user, int error, int value), void* user);

    void pushState();
    void clearState();
    GlyphState* getState();

    // Lays out the NUL-terminated UTF-8 text with the top state and delivers
    // it through the callbacks. An invalid byte is skipped on its own.
    void drawText(float x, float y, const char* text);
    // The advance of the text up to `end` (null: the NUL); `bounds`, when
    // given, gets minX, minY, maxX, maxY. 0 when the state's font is invalid.
    float textBounds(float x, float y, const char* text, const char* end, float* bounds);
    void flush();

    // The cached or newly rasterised glyph; null when the size is below 0.2
    // pixels or the atlas is full.
    Glyph* getGlyph(GlyphFont* font, uint32_t codepoint, int16_t isize, int16_t iblur);

private:
    GlyphFont* stateFont();
    float getVertAlign(const GlyphFont* font, int align, int16_t isize) const;
    // Lays the text out from the pen (x, y), handing every glyph's quad to
    // `visit`; returns the pen's final x.
    template <class Visit>
    float layOut(GlyphFont* font, const GlyphState& state, float x, float y, const char* text, const char* end,
                 Visit visit);
    void getQuad(GlyphFont* font, int previousIndex, const Glyph* glyph, float scale, float spacing, float* x,
                 float* y, GlyphQuad* quad);
    void blur(unsigned char* cell, int w, int h, int stride, int blur);
    void touch(int x0, int y0, int x1, int y1);
};

// Decodes one UTF-8 character from [*text, end) and moves *text past it.
// False for a byte that starts no valid sequence (overlong forms, surrogates
// and values above U+10FFFF included): *text then moves past that byte only.
bool decodeUtf8(const char** text, const char* end, uint32_t* codepoint);
