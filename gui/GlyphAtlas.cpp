/*
 * Implements the text engine. Fonts are read into memory and checked before they join the font
 * array. Glyphs are rasterised on first request into cells that the skyline packer places in the
 * shared coverage bitmap. drawText and textBounds both lay out UTF-8 through layOut, driven by the
 * top state's font, size, blur, alignment and spacing. Each new cell widens the dirty rectangle,
 * and flush hands that rectangle and the batched quads to the render callbacks and resets both.
 */
#include "GlyphAtlas.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "NumberText.h"
#include "os/os.h"
#include "TrueTypeCheck.h"

namespace {

// Growth shared by the node, glyph and font arrays: double, or 8 from nothing.
template <class T>
bool grow(T** items, int* capacity, int needed)
{
    // Callers ask for count + 1 at most one past capacity, so one doubling covers it: capacity 8
    // with 9 needed becomes 16.
    if (needed <= *capacity)
        return true;
    const int bigger = *capacity == 0 ? 8 : *capacity * 2;
    T* moved = static_cast<T*>(realloc(*items, sizeof(T) * static_cast<size_t>(bigger)));
    // On failure the old array and capacity stay as they were, so the caller's items remain valid.
    if (!moved)
        return false;
    *items = moved;
    *capacity = bigger;
    return true;
}

// Mixes the codepoint's bits so that neighbouring codepoints spread over the 256 buckets, which
// getGlyph takes from the low 8 bits.
uint32_t hashInt(uint32_t a)
{
    a += ~(a << 15);
    a ^= (a >> 10);
    a += (a << 3);
    a ^= (a >> 6);
    a += ~(a << 11);
    a ^= (a >> 16);
    return a;
}

// Sizes and blurs are kept x 10 in 16 bits; anything beyond that range
// (or NaN) must not reach a float-to-integer conversion.
int16_t toInt16(float value)
{
    // The negated test also catches NaN, which fails every comparison. Examples: NaN gives 0, -1e9
    // gives -32768, 40000 gives 32767, and 12.7 truncates to 12.
    if (!(value > INT16_MIN))
        return value != value ? 0 : INT16_MIN;
    if (value >= INT16_MAX)
        return INT16_MAX;
    return static_cast<int16_t>(value);
}

// TrueType stores signed big-endian values; the int16_t cast restores the sign, so bytes FF 38
// give -200.
int readBigEndian16(const unsigned char* p) { return static_cast<int16_t>((p[0] << 8) | p[1]); }

}  // namespace

// ---------------------------------------------------------------- UTF-8

bool decodeUtf8(const char** text, const char* end, uint32_t* codepoint)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(*text);
    const unsigned char* stop = reinterpret_cast<const unsigned char*>(end);
    // Precondition: *text < end, because the lead byte is read unchecked. *text moves one byte
    // first, so every failure below leaves it just past the lead.
    const unsigned char lead = *p;
    *text += 1;
    int length;
    uint32_t value;
    uint32_t smallest;
    if (lead < 0x80) {
        *codepoint = lead;
        return true;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1Fu, smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0Fu, smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07u, smallest = 0x10000;
    } else {
        return false;
    }
    // A sequence cut short by end fails here instead of being read past end.
    if (stop - p < length)
        return false;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return false;
        // Example E2 82 AC: value starts at 2, becomes (2<<6)|2 = 0x82, then (0x82<<6)|0x2C =
        // 0x20AC.
        value = (value << 6) | (p[i] & 0x3Fu);
    }
    // smallest rejects overlong forms such as E0 80 80, which would decode to 0.
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return false;
    *text = reinterpret_cast<const char*>(p + length);
    *codepoint = value;
    return true;
}

// ---------------------------------------------------------------- packer

SkylinePacker* SkylinePacker::create(int width, int height)
{
    // calloc zeroes the remaining fields. One node of the full width at height 0 is the empty
    // skyline.
    SkylinePacker* packer = static_cast<SkylinePacker*>(calloc(1, sizeof(SkylinePacker)));
    if (!packer)
        return nullptr;
    packer->width = width;
    packer->height = height;
    packer->capacity = 256;
    packer->nodes = static_cast<SkylineNode*>(malloc(sizeof(SkylineNode) * 256));
    if (!packer->nodes) {
        free(packer);
        return nullptr;
    }
    packer->nodes[0] = {0, 0, static_cast<int16_t>(width)};
    packer->count = 1;
    return packer;
}

void SkylinePacker::destroy(SkylinePacker* packer)
{
    if (!packer)
        return;
    free(packer->nodes);
    free(packer);
}

bool SkylinePacker::insertNode(int index, int x, int y, int w)
{
    if (!grow(&nodes, &capacity, count + 1))
        return false;
    // Shifts nodes index..count-1 one place right to open the slot.
    memmove(&nodes[index + 1], &nodes[index], sizeof(SkylineNode) * static_cast<size_t>(count - index));
    nodes[index] = {static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(w)};
    ++count;
    return true;
}

void SkylinePacker::removeNode(int index)
{
    memmove(&nodes[index], &nodes[index + 1], sizeof(SkylineNode) * static_cast<size_t>(count - index - 1));
    --count;
}

// The rectangle sits on the highest node it spans. With nodes (0,0,10) and (10,5,10), a 15-wide
// rectangle at i = 0 covers both and gets y = 5.
int SkylinePacker::rectFits(int i, int w, int h) const
{
    if (nodes[i].x + w > width)
        return -1;
    int y = nodes[i].y;
    int remaining = w;
    while (remaining > 0) {
        // The rectangle would reach past the last node, which ends at width.
        if (i == count)
            return -1;
        if (nodes[i].y > y)
            y = nodes[i].y;
        if (y + h > height)
            return -1;
        remaining -= nodes[i].width;
        ++i;
    }
    return y;
}

bool SkylinePacker::addSkylineLevel(int index, int x, int y, int w, int h)
{
    // The new node at the rectangle's top covers [x, x+w). Later nodes it overlaps are trimmed
    // from the left and removed when nothing is left. Example: inserting (0,h,15) before
    // (0,0,10),(10,5,10) removes the first and cuts the second to (15,5,5).
    if (!insertNode(index, x, y + h, w))
        return false;
    // Nodes now under the new one shrink or go.
    for (int i = index + 1; i < count; ++i) {
        const int previousEnd = nodes[i - 1].x + nodes[i - 1].width;
        // A node starting at or after the new node's end is untouched, and so is everything to its
        // right.
        if (nodes[i].x >= previousEnd)
            break;
        const int shrink = previousEnd - nodes[i].x;
        nodes[i].x = static_cast<int16_t>(nodes[i].x + shrink);
        nodes[i].width = static_cast<int16_t>(nodes[i].width - shrink);
        // Only partly covered, so the nodes after it cannot overlap.
        if (nodes[i].width > 0)
            break;
        removeNode(i);
        --i;
    }
    // Neighbours at one height become one node.
    for (int i = 0; i < count - 1; ++i) {
        // Equal heights merge so the skyline keeps as few nodes as possible; i steps back to
        // compare the grown node again.
        if (nodes[i].y == nodes[i + 1].y) {
            nodes[i].width = static_cast<int16_t>(nodes[i].width + nodes[i + 1].width);
            removeNode(i + 1);
            --i;
        }
    }
    return true;
}

bool SkylinePacker::addRect(int w, int h, int* x, int* y)
{
    if (w < 1 || h < 1)
        return false;
    int bestHeight = height, bestWidth = width, bestIndex = -1, bestX = -1, bestY = -1;
    // Scores every node by where the rectangle's top would end: lower wins, and on a tie the
    // narrower node wins.
    for (int i = 0; i < count; ++i) {
        const int fitY = rectFits(i, w, h);
        if (fitY == -1)
            continue;
        if (fitY + h < bestHeight || (fitY + h == bestHeight && nodes[i].width < bestWidth)) {
            bestIndex = i;
            bestWidth = nodes[i].width;
            bestHeight = fitY + h;
            bestX = nodes[i].x;
            bestY = fitY;
        }
    }
    if (bestIndex == -1)
        return false;
    // The skyline is updated before the position is returned, so a failure here leaves x and y
    // unwritten.
    if (!addSkylineLevel(bestIndex, bestX, bestY, w, h))
        return false;
    *x = bestX;
    *y = bestY;
    return true;
}

// ---------------------------------------------------------------- context

GlyphAtlas* GlyphAtlas::create(const GlyphAtlasParams& params)
{
    // Packer nodes and glyph cells store coordinates as int16_t, so larger atlases are refused.
    if (params.width <= 0 || params.height <= 0 || params.width > INT16_MAX || params.height > INT16_MAX)
        return nullptr;
    GlyphAtlas* atlas = static_cast<GlyphAtlas*>(calloc(1, sizeof(GlyphAtlas)));
    if (!atlas)
        return nullptr;
    atlas->params = params;
    // renderCreate returns 0 on failure. destroy still calls renderDelete, so the owner's callback
    // must cope with a half-made renderer.
    if (params.renderCreate && params.renderCreate(params.userData, params.width, params.height) == 0) {
        destroy(atlas);
        return nullptr;
    }
    atlas->packer = SkylinePacker::create(params.width, params.height);
    atlas->fontCapacity = 4;
    atlas->fonts = static_cast<GlyphFont**>(calloc(4, sizeof(GlyphFont*)));
    atlas->bitmap = static_cast<unsigned char*>(
        calloc(static_cast<size_t>(params.width) * static_cast<size_t>(params.height), 1));
    // calloc left every pointer null, so destroy frees exactly what succeeded.
    if (!atlas->packer || !atlas->fonts || !atlas->bitmap) {
        destroy(atlas);
        return nullptr;
    }
    atlas->invWidth = 1.0f / params.width;
    atlas->invHeight = 1.0f / params.height;
    // (width, height, 0, 0) is the clean sentinel; any touch then sets the rectangle exactly.
    atlas->dirty[0] = params.width;
    atlas->dirty[1] = params.height;
    atlas->dirty[2] = 0;
    atlas->dirty[3] = 0;

    // A white cell for drawing plain rectangles; glyphs pack around it.
    int x, y;
    // On the fresh packer this 2 x 2 cell lands at (0, 0).
    if (!atlas->packer->addRect(2, 2, &x, &y)) {
        destroy(atlas);
        return nullptr;
    }
    for (int row = y; row < y + 2; ++row)
        for (int column = x; column < x + 2; ++column)
            atlas->bitmap[column + row * params.width] = 255;
    // Marks the white cell dirty so that the first flush uploads it.
    atlas->touch(x, y, x + 2, y + 2);

    // The stack starts with one state holding the defaults from clearState, so getState always has
    // a top.
    atlas->pushState();
    atlas->clearState();
    return atlas;
}

void GlyphAtlas::destroy(GlyphAtlas* atlas)
{
    if (!atlas)
        return;
    // The renderer is released before the CPU-side data.
    if (atlas->params.renderDelete)
        atlas->params.renderDelete(atlas->params.userData);
    for (int i = 0; i < atlas->fontCount; ++i) {
        GlyphFont* font = atlas->fonts[i];
        free(font->glyphs);
        if (font->freeData)
            free(font->data);
        free(font);
    }
    free(atlas->fonts);
    SkylinePacker::destroy(atlas->packer);
    free(atlas->bitmap);
    free(atlas);
}

void GlyphAtlas::setErrorCallback(void (*callback)(void*, int, int), void* user)
{
    handleError = callback;
    errorUser = user;
}

void GlyphAtlas::touch(int x0, int y0, int x1, int y1)
{
    // Example: from clean (512,512,0,0), touch(0,0,2,2) gives (0,0,2,2); a later touch(10,4,20,9)
    // widens it to (0,0,20,9).
    if (x0 < dirty[0])
        dirty[0] = x0;
    if (y0 < dirty[1])
        dirty[1] = y0;
    if (x1 > dirty[2])
        dirty[2] = x1;
    if (y1 > dirty[3])
        dirty[3] = y1;
}

int GlyphAtlas::addFont(const char* name, const char* path, const char** reason)
{
    const char* ignored;
    // why binds to the caller's pointer or to a local, so the code below can set it without
    // checking for null.
    const char*& why = reason ? *reason : ignored;
    // never waits on a pipe in the font's place
    os::FileKind found;
    FILE* file = os::openRegularFile(path, found);
    if (!file) {
        const char* kind = os::describeFileKind(found);
        // describeFileKind names a non-regular file; otherwise errno explains the failed open.
        why = kind ? kind : errno == ENOENT ? "there is no such file" : std::strerror(errno);
        return -1;
    }
    unsigned char* data = nullptr;
    long size = -1;
    // size stays -1 when seeking fails, which ends in "it cannot be read".
    if (fseek(file, 0, SEEK_END) == 0)
        size = ftell(file);
    // An empty file holds no font.
    why = size == 0 ? "it is empty" : "it cannot be read";
    // addFontMemory takes an int size, so files above INT_MAX are not read.
    if (size > 0 && size <= INT_MAX && fseek(file, 0, SEEK_SET) == 0) {
        data = static_cast<unsigned char*>(malloc(static_cast<size_t>(size)));
        if (!data)
            why = "there is not enough memory for it";
        else if (fread(data, 1, static_cast<size_t>(size), file) != static_cast<size_t>(size)) {
            free(data);
            data = nullptr;
        }
    }
    fclose(file);
    if (!data)
        return -1;
    // Ownership of data passes to addFontMemory, which frees it on failure.
    return addFontMemory(name, data, static_cast<int>(size), reason);
}

int GlyphAtlas::addFontMemory(const char* name, unsigned char* data, int dataSize, const char** reason)
{
    const char* ignored;
    const char*& why = reason ? *reason : ignored;
    // Every failure path frees data, which keeps the ownership rule in the header; freeing null
    // does nothing.
    if (!data || dataSize <= 0) {
        free(data);
        why = "it is empty";
        return -1;
    }
    // The font array grows before the font is allocated, so a failure leaves fonts and fontCount
    // unchanged.
    GlyphFont* font = grow(&fonts, &fontCapacity, fontCount + 1)
                          ? static_cast<GlyphFont*>(calloc(1, sizeof(GlyphFont)))
                          : nullptr;
    if (!font) {
        free(data);
        why = "there is not enough memory for it";
        return -1;
    }
    // snprintf cuts the name to 63 bytes plus the NUL; a null name becomes empty.
    snprintf(font->name, sizeof font->name, "%s", name ? name : "");
    // -1 marks an empty hash chain.
    for (int& head : font->lut)
        head = -1;
    font->data = data;
    font->dataSize = dataSize;
    font->freeData = true;
    font->glyphCapacity = 256;
    font->glyphs = static_cast<Glyph*>(malloc(sizeof(Glyph) * 256));

    // Each check runs only while why is still null, so the first refusal found is the one
    // reported.
    why = !font->glyphs ? "there is not enough memory for it" : trueTypeDirectoryRefusal(data, dataSize);
    if (!why && stbtt_InitFont(&font->font, data, stbtt_GetFontOffsetForIndex(data, 0)) == 0)
        why = "its tables cannot be read";
    if (!why)
        why = trueTypeTablesRefusal(&font->font);
    if (!why) {
        // hhea stores ascender, descender and lineGap as signed 16-bit values at offsets 4, 6 and
        // 8.
        const unsigned char* hhea = data + font->font.hhea;
        const int ascent = readBigEndian16(hhea + 4);
        const int descent = readBigEndian16(hhea + 6);
        const int lineGap = readBigEndian16(hhea + 8);
        // Every size is a fraction of ascent - descent: a zero span has no
        // size, and a negative one turns stb's scale negative, which
        // mirrors each glyph out of the box its bitmap is made for.
        const int span = ascent - descent;
        // Example: ascent 1900 and descent -500 give span 2400, so ascender is about 0.79,
        // descender about -0.21, and lineHeight 1.0 with a zero gap.
        if (span > 0) {
            font->ascender = static_cast<float>(ascent) / span;
            font->descender = static_cast<float>(descent) / span;
            font->lineHeight = static_cast<float>(span + lineGap) / span;
        } else {
            why = "its ascent is not above its descent";
        }
    }
    if (why) {
        free(font->glyphs);
        free(font->data);
        free(font);
        return -1;
    }
    fonts[fontCount] = font;
    // Index of the new font, then the count grows.
    return fontCount++;
}

// ---------------------------------------------------------------- states

GlyphState* GlyphAtlas::getState() { return &states[stateCount - 1]; }

void GlyphAtlas::pushState()
{
    // On overflow the stack is left as it was, so the current top stays in use.
    if (stateCount >= maxStates) {
        if (handleError)
            handleError(errorUser, GLYPH_STATES_OVERFLOW, 0);
        return;
    }
    // A push inherits the top state; only the very first state starts zeroed.
    if (stateCount > 0)
        states[stateCount] = states[stateCount - 1];
    else
        states[0] = GlyphState{};
    ++stateCount;
}

void GlyphAtlas::clearState()
{
    // Defaults: font 0, left and baseline alignment, 12 px, opaque white, no blur or spacing.
    GlyphState* state = getState();
    state->font = 0;
    state->align = GLYPH_ALIGN_LEFT | GLYPH_ALIGN_BASELINE;
    state->size = 12.0f;
    state->colour = 0xFFFFFFFFu;
    state->blur = 0;
    state->spacing = 0;
}

GlyphFont* GlyphAtlas::stateFont()
{
    // A font index checked against fontCount makes text calls do nothing while no font is loaded.
    if (stateCount <= 0 || stateCount > maxStates)
        return nullptr;
    const GlyphState* state = getState();
    if (state->font < 0 || state->font >= fontCount)
        return nullptr;
    GlyphFont* font = fonts[state->font];
    return font->data ? font : nullptr;
}

// ---------------------------------------------------------------- glyphs

void GlyphAtlas::blur(unsigned char* cell, int w, int h, int stride, int amount)
{
    // sigma is amount / sqrt(3). alpha is the smoothing weight in 16.16 fixed point, larger for
    // small blurs, so the filter follows the pixels more closely.
    const float sigma = static_cast<float>(amount) * 0.57735f;
    const int alpha = static_cast<int>((1 << 16) * (1.0f - expf(-2.3f / (sigma + 1.0f))));
    // One pass: exponential smoothing forwards then backwards along `count`
    // pixels `step` apart, for `lines` lines `lineStep` apart; the end pixels
    // are cleared so the cell's border stays empty.
    const auto pass = [&](int count, int step, int lines, int lineStep) {
        for (int line = 0; line < lines; ++line) {
            unsigned char* p = cell + line * lineStep;
            int z = 0;
            for (int i = 1; i < count; ++i) {
                // z carries 7 fraction bits (pixel << 7) so that small steps are not lost to
                // rounding.
                z += (alpha * ((p[i * step] << 7) - z)) >> 16;
                p[i * step] = static_cast<unsigned char>(z >> 7);
            }
            // Clearing the last and first pixels of each line keeps the cell's one-pixel border
            // empty.
            p[(count - 1) * step] = 0;
            z = 0;
            for (int i = count - 2; i >= 0; --i) {
                z += (alpha * ((p[i * step] << 7) - z)) >> 16;
                p[i * step] = static_cast<unsigned char>(z >> 7);
            }
            p[0] = 0;
        }
    };
    const auto vertical = [&] { pass(h, stride, w, 1); };
    const auto horizontal = [&] { pass(w, 1, h, stride); };
    // Two rounds of vertical then horizontal passes approximate a Gaussian.
    vertical();
    horizontal();
    vertical();
    horizontal();
}

Glyph* GlyphAtlas::getGlyph(GlyphFont* font, uint32_t codepoint, int16_t isize, int16_t iblur)
{
    // isize is tenths of a pixel, so sizes below 0.2 px give no glyph.
    if (isize < 2)
        return nullptr;
    const int16_t blurAmount = iblur > maxBlur ? maxBlur : (iblur < 0 ? 0 : iblur);
    // pad leaves room for the blur to spread, plus the cleared border.
    const int pad = blurAmount + 2;

    // Glyphs are cached per codepoint, size and blur; a hit returns without touching the bitmap.
    const int bucket = static_cast<int>(hashInt(codepoint) & 255);
    for (int i = font->lut[bucket]; i != -1; i = font->glyphs[i].next) {
        Glyph& glyph = font->glyphs[i];
        if (glyph.codepoint == codepoint && glyph.size == isize && glyph.blur == blurAmount)
            return &glyph;
    }

    // Example: 12 px gives isize 120 and a scale for a 12.0-pixel height.
    const float scale = stbtt_ScaleForPixelHeight(&font->font, isize / 10.0f);
    // The character map may name a glyph the font does not have: that is
    // the missing-character glyph, not an index for stb to read beyond its
    // tables with.
    int index = stbtt_FindGlyphIndex(&font->font, static_cast<int>(codepoint));
    if (index < 0 || index >= font->font.numGlyphs)
        index = 0;
    int advance = 0, leftBearing = 0;
    stbtt_GetGlyphHMetrics(&font->font, index, &advance, &leftBearing);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&font->font, index, scale, scale, &x0, &y0, &x1, &y1);
    // The box comes from the font file: an inverted one is an empty glyph,
    // not a cell of negative size to write around; so is an outline that
    // does not keep to its box, which the rasteriser cannot take.
    if (x1 < x0)
        x1 = x0;
    if (y1 < y0)
        y1 = y0;
    // An outline the bitmap box cannot contain is handled as an empty box.
    if (x0 < x1 && y0 < y1 && !trueTypeOutlineInsideBox(&font->font, index)) {
        x1 = x0;
        y1 = y0;
    }
    // Example: a 7 x 9 box with no blur gives pad 2 and an 11 x 13 cell.
    const int gw = x1 - x0 + pad * 2;
    const int gh = y1 - y0 + pad * 2;

    int gx, gy;
    // The error callback gets one chance to react before a second attempt; if that also fails, no
    // glyph is returned.
    if (!packer->addRect(gw, gh, &gx, &gy)) {
        if (handleError)
            handleError(errorUser, GLYPH_ATLAS_FULL, 0);
        if (!packer->addRect(gw, gh, &gx, &gy))
            return nullptr;
    }
    if (!grow(&font->glyphs, &font->glyphCapacity, font->glyphCount + 1))
        return nullptr;

    Glyph* glyph = &font->glyphs[font->glyphCount];
    glyph->codepoint = codepoint;
    glyph->index = index;
    glyph->size = isize;
    glyph->blur = blurAmount;
    glyph->x0 = static_cast<int16_t>(gx);
    glyph->y0 = static_cast<int16_t>(gy);
    glyph->x1 = static_cast<int16_t>(gx + gw);
    glyph->y1 = static_cast<int16_t>(gy + gh);
    // Advance in tenths of a pixel, clamped to int16 by toInt16.
    glyph->xadv = toInt16(scale * advance * 10.0f);
    // The offset includes the padding, so the cell's top left is placed relative to the pen.
    glyph->xoff = static_cast<int16_t>(x0 - pad);
    glyph->yoff = static_cast<int16_t>(y0 - pad);
    // The new glyph becomes the head of its bucket's chain.
    glyph->next = font->lut[bucket];
    font->lut[bucket] = font->glyphCount++;

    const int width = params.width;
    unsigned char* cell = &bitmap[gx + gy * width];
    // Rasterises into the inner area, pad pixels in from the cell's corner, using the atlas width
    // as the row stride.
    stbtt_MakeGlyphBitmapSubpixel(&font->font, cell + pad + pad * width, gw - pad * 2, gh - pad * 2, width, scale,
                                  scale, 0.0f, 0.0f, index);

    // An empty border keeps neighbouring cells from bleeding into each other.
    for (int y = 0; y < gh; ++y) {
        // Clears the outer rows and columns of the cell so that bilinear sampling at a quad's edge
        // reads zero.
        cell[y * width] = 0;
        cell[gw - 1 + y * width] = 0;
    }
    for (int x = 0; x < gw; ++x) {
        cell[x] = 0;
        cell[x + (gh - 1) * width] = 0;
    }
    // Blurring follows the rasterising, so it spreads coverage into the padding.
    if (blurAmount > 0)
        blur(cell, gw, gh, width, blurAmount);

    // The whole cell is marked dirty for the next flush.
    touch(gx, gy, gx + gw, gy + gh);
    return glyph;
}

float GlyphAtlas::getVertAlign(const GlyphFont* font, int align, int16_t isize) const
{
    // Returns the y shift that brings the chosen line to the pen. Example: TOP at 12 px with
    // ascender 0.79 moves the pen down 9.48 px. The first matching flag wins, in the order shown.
    const float s = isize / 10.0f;
    if (align & GLYPH_ALIGN_TOP)
        return font->ascender * s;
    if (align & GLYPH_ALIGN_MIDDLE)
        return (font->ascender + font->descender) * 0.5f * s - 0.5f;
    if (align & GLYPH_ALIGN_BASELINE)
        return 0.0f;
    if (align & GLYPH_ALIGN_BOTTOM)
        return font->descender * s;
    return 0.0f;
}

void GlyphAtlas::getQuad(GlyphFont* font, int previousIndex, const Glyph* glyph, float scale, float spacing,
                         float* x, float* y, GlyphQuad* quad)
{
    if (previousIndex != -1) {
        // Kerning against the previous glyph plus the state's spacing, rounded to whole pixels by
        // adding 0.5 and truncating.
        const float kern = stbtt_GetGlyphKernAdvance(&font->font, previousIndex, glyph->index) * scale;
        *x += truncateToInt(kern + spacing + 0.5f);
    }
    // The +1 and -1 insets skip the cleared border, both on screen and in the atlas.
    const float ox = glyph->xoff + 1.0f;
    const float oy = glyph->yoff + 1.0f;
    // s and t are in atlas pixels, not normalised.
    quad->s0 = glyph->x0 + 1.0f;
    quad->t0 = glyph->y0 + 1.0f;
    quad->s1 = glyph->x1 - 1.0f;
    quad->t1 = glyph->y1 - 1.0f;
    // The pen comes from layout positions, which may be huge or NaN.
    quad->x0 = static_cast<float>(truncateToInt(*x + ox));
    quad->y0 = static_cast<float>(truncateToInt(*y + oy));
    // The quad is as large as its texel area, so glyphs map 1:1 to pixels. The pen then moves by
    // the advance rounded to whole pixels: xadv 65 moves it 7.
    quad->x1 = quad->x0 + quad->s1 - quad->s0;
    quad->y1 = quad->y0 + quad->t1 - quad->t0;
    *x += static_cast<int>(glyph->xadv / 10.0f + 0.5f);
}

template <class Visit>
float GlyphAtlas::layOut(GlyphFont* font, const GlyphState& state, float x, float y, const char* text,
                         const char* end, Visit visit)
{
    // Size is stored times 10; blur is passed as is and clamped to 0..20 by getGlyph.
    const int16_t isize = toInt16(state.size * 10.0f);
    const int16_t iblur = toInt16(state.blur);
    const float scale = stbtt_ScaleForPixelHeight(&font->font, isize / 10.0f);
    int previous = -1;
    for (const char* p = text; p < end;) {
        uint32_t codepoint;
        // On failure p has moved past the one bad byte.
        if (!decodeUtf8(&p, end, &codepoint))
            continue;  // only the invalid byte is lost
        const Glyph* glyph = getGlyph(font, codepoint, isize, iblur);
        // Without a glyph there is no kerning pair across the gap.
        if (!glyph) {
            previous = -1;
            continue;
        }
        GlyphQuad quad;
        getQuad(font, previous, glyph, scale, state.spacing, &x, &y, &quad);
        previous = glyph->index;
        visit(quad);
    }
    return x;
}

void GlyphAtlas::drawText(float x, float y, const char* text)
{
    GlyphFont* font = stateFont();
    if (!font || !text)
        return;
    // A copy, so that textBounds and flush inside the call cannot change the state used here.
    const GlyphState state = *getState();
    const char* end = text + strlen(text);

    // Right alignment shifts by the whole advance; centring shifts by half minus 0.5, so an
    // advance of 40 moves x back 19.5.
    if (state.align & GLYPH_ALIGN_RIGHT)
        x -= textBounds(x, y, text, end, nullptr);
    else if (state.align & GLYPH_ALIGN_CENTER)
        x -= textBounds(x, y, text, end, nullptr) * 0.5f - 0.5f;
    y += getVertAlign(font, state.align, toInt16(state.size * 10.0f));

    layOut(font, state, x, y, text, end, [&](const GlyphQuad& q) {
        // When the 512-quad batch is full it is drawn before more quads are added.
        if (quadCount == maxQuads)
            flush();
        float* position = &positions[quadCount * 4];
        float* texel = &texels[quadCount * 4];
        position[0] = q.x0, position[1] = q.y0, position[2] = q.x1, position[3] = q.y1;
        texel[0] = q.s0, texel[1] = q.t0, texel[2] = q.s1, texel[3] = q.t1;
        colours[quadCount] = state.colour;
        ++quadCount;
    });
    // Always flushes, so newly rasterised glyphs are uploaded and all quads drawn before
    // returning.
    flush();
}

float GlyphAtlas::textBounds(float x, float y, const char* text, const char* end, float* bounds)
{
    GlyphFont* font = stateFont();
    if (!font || !text)
        return 0.0f;
    const GlyphState state = *getState();
    // A null end measures up to the NUL.
    if (!end)
        end = text + strlen(text);

    y += getVertAlign(font, state.align, toInt16(state.size * 10.0f));
    // The box starts at the pen, so empty text gives a zero-size box there.
    float minX = x, maxX = x, minY = y, maxY = y;
    const float advance = layOut(font, state, x, y, text, end, [&](const GlyphQuad& q) {
        minX = std::min(minX, q.x0);
        maxX = std::max(maxX, q.x1);
        minY = std::min(minY, q.y0);
        maxY = std::max(maxY, q.y1);
    }) - x;
    // Only the bounds are shifted for alignment; the returned advance is always measured from x.
    if (state.align & GLYPH_ALIGN_RIGHT) {
        minX -= advance;
        maxX -= advance;
    } else if (state.align & GLYPH_ALIGN_CENTER) {
        minX -= advance * 0.5f;
        maxX -= advance * 0.5f;
    }
    if (bounds) {
        bounds[0] = minX;
        bounds[1] = minY;
        bounds[2] = maxX;
        bounds[3] = maxY;
    }
    return advance;
}

void GlyphAtlas::flush()
{
    // New glyph pixels are uploaded before the quads that sample them are drawn; both are then
    // reset.
    if (dirty[0] < dirty[2] && dirty[1] < dirty[3]) {
        if (params.renderUpdate)
            params.renderUpdate(params.userData, dirty, bitmap);
        dirty[0] = params.width;
        dirty[1] = params.height;
        dirty[2] = 0;
        dirty[3] = 0;
    }
    if (quadCount > 0) {
        if (params.renderDraw)
            params.renderDraw(params.userData, positions, texels, colours, quadCount);
        quadCount = 0;
    }
}
