/*
 * Lays out, draws and measures text for fonts built from a glyph table, an alpha texture and a
 * sprite batch of their own. It also keeps a non-owning cache of fonts read from bundles, which
 * the path create checks before reading a bundle. The glyph create builds the effect and batch and
 * copies the glyphs. drawText, the rectangle measureText and both location look-ups pick a font
 * with findClosestSize and a draw size with drawSize, then call the one layout routine, so they
 * agree on every position; the width-and-height measureText instead sums token widths per line
 * without wrapping. drawText starts the chosen font's batch but never finishes it; finish does
 * that.
 */
#include "ui/Font.h"

#include <algorithm>
#include <strings.h>

#include "core/Base.h"
#include "game/GameLink.h"
#include "graphics/Effect.h"
#include "graphics/Material.h"
#include "graphics/MaterialParameter.h"
#include "graphics/SpriteBatch.h"
#include "graphics/Texture.h"
#include "math/Matrix.h"
#include "ui/Bundle.h"
#include "ui/PixelBound.h"

namespace gameplay {

namespace {

// Not owning: a font leaves the list when it is destroyed.
std::vector<Font*> loadedFonts;

// One keyword and its value; lookUpJustify scans the table in order and the first match wins.
struct JustifyName {
    const char* name;
    Font::Justify value;
};

const JustifyName kJustifyNames[] = {
    {"ALIGN_LEFT", Font::ALIGN_LEFT},
    {"ALIGN_HCENTER", Font::ALIGN_HCENTER},
    {"ALIGN_RIGHT", Font::ALIGN_RIGHT},
    {"ALIGN_TOP", Font::ALIGN_TOP},
    {"ALIGN_VCENTER", Font::ALIGN_VCENTER},
    {"ALIGN_BOTTOM", Font::ALIGN_BOTTOM},
    {"ALIGN_TOP_LEFT", Font::ALIGN_TOP_LEFT},
    {"ALIGN_VCENTER_LEFT", Font::ALIGN_VCENTER_LEFT},
    {"ALIGN_BOTTOM_LEFT", Font::ALIGN_BOTTOM_LEFT},
    {"ALIGN_TOP_HCENTER", Font::ALIGN_TOP_HCENTER},
    {"ALIGN_VCENTER_HCENTER", Font::ALIGN_VCENTER_HCENTER},
    {"ALIGN_BOTTOM_HCENTER", Font::ALIGN_BOTTOM_HCENTER},
    {"ALIGN_TOP_RIGHT", Font::ALIGN_TOP_RIGHT},
    {"ALIGN_VCENTER_RIGHT", Font::ALIGN_VCENTER_RIGHT},
    {"ALIGN_BOTTOM_RIGHT", Font::ALIGN_BOTTOM_RIGHT},
};

// Sizes asked for beyond this are drawn at it: the layout adds and
// multiplies sizes in int.
const unsigned int kMaxDrawSize = 16384;

bool isLineBreak(char c)
{
    return c == '\n' || c == '\r';
}

bool isWhite(char c)
{
    return c == ' ' || c == '\t' || isLineBreak(c);
}

}  // namespace

Font::Font()
    : _format(BITMAP), _style(0), _size(0), _texture(nullptr), _batch(nullptr), _cutoffParam(nullptr)
{
}

// Leaving the cache first means a later create of the same path can never return this pointer.
// Each font in _sizes holds a reference that is released here, and the texture reference released
// is the one taken in create.
Font::~Font()
{
    const auto it = std::find(loadedFonts.begin(), loadedFonts.end(), this);
    if (it != loadedFonts.end())
        loadedFonts.erase(it);
    for (Font* size : _sizes)
        size->release();
    delete _batch;
    if (_texture)
        _texture->release();
}

// The cache match compares the stored path, and the id only when one is given. So with a null id
// the first cached font of that path is returned even when the bundle's first object has another
// id. A hit gains a reference, so every successful return leaves the caller one to release.
Font* Font::create(const char* path, const char* id)
{
    if (!path)
        return nullptr;
    for (Font* font : loadedFonts) {
        if (font->_path == path && (!id || font->_id == id)) {
            font->addRef();
            return font;
        }
    }
    Bundle* bundle = Bundle::create(path);
    if (!bundle) {
        ENGINE_WARN("Failed to load font bundle '%s'.", path);
        return nullptr;
    }
    // Released on every way out, so a reader that reports through an
    // exception (the fuzz targets) does not keep a half-read bundle cached.
    struct Held {
        Bundle* bundle;
        ~Held() { bundle->release(); }
    } held{bundle};
    // With no id, the bundle's object at index 0 is loaded and its id is used as the key.
    if (!id) {
        id = bundle->getObjectId(0);
        if (!id) {
            ENGINE_WARN("Failed to load font without explicit id; the first object in the font bundle has a null id.");
            return nullptr;
        }
    }
    // Only a loaded font enters the cache, which takes no reference of its own.
    Font* font = bundle->loadFont(id);
    if (font)
        loadedFonts.push_back(font);
    return font;
}

// The distance-field format compiles the same shaders with DISTANCE_FIELD defined; bitmap fonts
// pass no defines.
Font* Font::create(const char* family, int style, unsigned int size, const Glyph* glyphs, int glyphCount,
                   Texture* texture, Format format)
{
    Effect* effect = Effect::createFromFile("res/shaders/font.vert", "res/shaders/font.frag",
                                            format == DISTANCE_FIELD ? "DISTANCE_FIELD" : nullptr);
    if (!effect) {
        ENGINE_WARN("Failed to create effect for font.");
        return nullptr;
    }
    SpriteBatch* batch = SpriteBatch::create(texture, effect, 128);
    effect->release();
    // A failed batch returns before the texture gains its reference or a Font exists, so there is
    // nothing to undo.
    if (!batch) {
        ENGINE_WARN("Failed to create batch for font.");
        return nullptr;
    }
    batch->getSampler()->setFilterMode(GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR);
    batch->getSampler()->setWrapMode(GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_REPEAT);

    // This font is not put in the cache and its path and id stay empty; only the bundle create
    // caches.
    Font* font = new Font();
    texture->addRef();
    font->_texture = texture;
    font->_format = format;
    font->_family = family ? family : "";
    font->_style = static_cast<unsigned int>(style);
    font->_size = size;
    font->_batch = batch;
    // Without glyphs the table is empty, so isCharacterSupported is false for every character and
    // spaceAdvance is 0.
    if (glyphs && glyphCount > 0)
        font->_glyphs.assign(glyphs, glyphs + glyphCount);
    return font;
}

// The keyword must not be null (getJustify checks before calling); on no match *justify is left
// untouched.
bool Font::lookUpJustify(const char* keyword, bool ignoreCase, Justify* justify)
{
    for (const JustifyName& entry : kJustifyNames) {
        if ((ignoreCase ? strcasecmp(keyword, entry.name) : std::strcmp(keyword, entry.name)) == 0) {
            *justify = entry.value;
            return true;
        }
    }
    return false;
}

Font::Justify Font::getJustify(const char* justify)
{
    if (!justify)
        return ALIGN_TOP_LEFT;
    Justify found;
    if (lookUpJustify(justify, true, &found))
        return found;
    ENGINE_WARN("Invalid alignment string: '%s'. Defaulting to ALIGN_TOP_LEFT.", justify);
    return ALIGN_TOP_LEFT;
}

// Distances are unsigned differences taken in whichever order keeps them non-negative. Example:
// this font is 16 with sizes 12 and 20. A request of 18 gives 2, 6 and 2, and the tie goes to 20.
// A request of 14 gives 2, 2 and 6, and 16 stays because 12 is smaller.
Font* Font::findClosestSize(unsigned int size)
{
    if (size == _size || _sizes.empty())
        return this;
    Font* closest = this;
    unsigned int best = size > _size ? size - _size : _size - size;
    for (Font* candidate : _sizes) {
        const unsigned int distance = size > candidate->_size ? size - candidate->_size : candidate->_size - size;
        if (distance < best || (distance == best && candidate->_size > closest->_size)) {
            closest = candidate;
            best = distance;
        }
    }
    return closest;
}

SpriteBatch* Font::getSpriteBatch(unsigned int size)
{
    return size == 0 ? _batch : findClosestSize(size)->_batch;
}

// An already started batch keeps the projection it was started with. The orthographic bounds run
// from viewport.y at the top to viewport.height at the bottom, so y grows downward from the
// top-left; an empty viewport leaves the batch's previous projection.
void Font::start()
{
    if (_batch->isStarted())
        return;
    const Rectangle viewport = GameLink::getViewport();
    if (!viewport.isEmpty()) {
        Matrix projection;
        Matrix::createOrthographicOffCenter(viewport.x, viewport.width, viewport.height, viewport.y, 0, 1,
                                            &projection);
        _batch->setProjectionMatrix(projection);
    }
    _batch->start();
}

void Font::finish()
{
    if (_batch->isStarted())
        _batch->finish();
}

// Example: 0 gives the font's own size, 20000 gives 16384, and 24 stays 24.
unsigned int Font::drawSize(unsigned int size) const
{
    return size == 0 ? _size : std::min(size, kMaxDrawSize);
}

// Entry c - 32 serves character c, so a table of 95 glyphs covers 32 to 126; nothing below 32 is
// ever supported.
bool Font::isCharacterSupported(int character) const
{
    return character >= 32 && static_cast<size_t>(character - 32) < _glyphs.size();
}

// Entry 0 is character 32, the space; its stored advance is returned without scaling.
int Font::spaceAdvance() const
{
    return _glyphs.empty() ? 0 : static_cast<int>(_glyphs[0].advance);
}

// A tab counts as four spaces and unsupported characters add nothing. Each glyph's advance is
// scaled and floored: advance 10 at scale 1.5 adds 15, and advance 7 at scale 0.5 adds 3.
int Font::tokenWidth(const char* begin, const char* end, float scale) const
{
    int width = 0;
    for (const char* p = begin; p < end; ++p) {
        // Goes through unsigned char so bytes above 127 become 128 to 255 instead of negative
        // codes.
        const int c = static_cast<unsigned char>(*p);
        if (c == '\t')
            width += 4 * spaceAdvance();
        else if (c == ' ')
            width += spaceAdvance();
        else if (isCharacterSupported(c))
            width += static_cast<int>(std::floor(_glyphs[c - 32].advance * scale));
    }
    return width;
}

// Works in three steps: pen positions per line, an optional right-to-left reversal, then alignment
// that turns line numbers and relative x into absolute pixels. The glyph scale is s over this
// font's size, so a draw size of 24 on a 16 font scales by 1.5.
Font::Layout Font::layout(const char* text, const Rectangle& given, unsigned int s, Justify justify, bool wrap,
                          bool rightToLeft) const
{
    const Rectangle area = boundPixels(given);
    Layout out;
    out.size = static_cast<int>(s);
    const float scale = static_cast<float>(s) / static_cast<float>(_size);
    const int space = spaceAdvance();
    const int areaWidth = static_cast<int>(area.width);

    // First pass: every character's pen x relative to its line's start, and
    // its line number in y. A token that overflows the area is cut and the
    // rest of the line skipped; a token wider than the area at the start of
    // a line stays there, so wrapping always makes progress.
    std::vector<unsigned int> advances;
    // skipping is set when a glyph would overflow the area and stays set until the next line
    // break.
    int x = 0;
    int line = 0;
    bool skipping = false;
    // The text must not be null; each public caller checks first.
    const size_t length = std::strlen(text);
    for (size_t i = 0; i < length;) {
        const char c = text[i];
        // A line break is placed at the end of its line as white space half a line height wide
        // with no advance, then closes the line.
        if (isLineBreak(c)) {
            out.chars.push_back({static_cast<unsigned int>(i), x, line, static_cast<int>(s) / 2, true});
            advances.push_back(0);
            out.lineWidths.push_back(x);
            ++line;
            x = 0;
            skipping = false;
            ++i;
            continue;
        }
        // Skipped characters get no Placed entry, so look-ups of their index find nothing.
        if (skipping) {
            ++i;
            continue;
        }
        // Spaces and tabs are placed even past the area's right edge and never start a new line
        // themselves.
        if (c == ' ' || c == '\t') {
            const int advance = c == ' ' ? space : 4 * space;
            out.chars.push_back({static_cast<unsigned int>(i), x, line, static_cast<int>(s) / 2, true});
            advances.push_back(static_cast<unsigned int>(advance));
            x += advance;
            ++i;
            continue;
        }
        size_t end = i;
        while (end < length && !isWhite(text[end]))
            ++end;
        // Example: with areaWidth 100, the pen at 80 and a 30-wide token, 110 exceeds 100, so the
        // token opens a new line. At x 0 the test is skipped, which leaves a too-wide token on its
        // own line.
        if (wrap && x > 0 && x + tokenWidth(text + i, text + end, scale) > areaWidth) {
            out.lineWidths.push_back(x);
            ++line;
            x = 0;
        }
        for (size_t k = i; k < end; ++k) {
            const int ch = static_cast<unsigned char>(text[k]);
            // Unsupported characters are dropped without a Placed entry.
            if (!isCharacterSupported(ch))
                continue;
            const Glyph& glyph = _glyphs[ch - 32];
            const int width = static_cast<int>(glyph.width * scale);
            // The test uses the glyph's ink width, not its advance. At x 95, a glyph 8 wide
            // reaches 103 and cuts the line when areaWidth is 100.
            if (width + x > areaWidth) {
                skipping = true;
                break;
            }
            const int advance = static_cast<int>(glyph.advance * scale);
            out.chars.push_back({static_cast<unsigned int>(k), x, line, static_cast<int>(std::floor(glyph.width * scale)), false});
            advances.push_back(static_cast<unsigned int>(advance));
            x += advance;
        }
        i = end;
    }
    // The last line always closes here, so there is at least one line even for empty text;
    // measureText and getLocationAtIndex rely on this.
    out.lineWidths.push_back(x);

    // Right to left: each line's characters in reverse order from its start.
    if (rightToLeft) {
        // The characters of one line are consecutive and share y, which still holds the line
        // number. Walking back from the line's end, the last character gets x 0 and each earlier
        // one sits after the advances of those behind it. Line-break entries then take the final
        // pen, which is the line's right end.
        size_t first = 0;
        while (first < out.chars.size()) {
            size_t last = first;
            while (last < out.chars.size() && out.chars[last].y == out.chars[first].y)
                ++last;
            int pen = 0;
            for (size_t k = last; k-- > first;) {
                if (text[out.chars[k].index] == '\n' || text[out.chars[k].index] == '\r')
                    continue;
                out.chars[k].x = pen;
                pen += static_cast<int>(advances[k]);
            }
            for (size_t k = first; k < last; ++k) {
                if (isLineBreak(text[out.chars[k].index]))
                    out.chars[k].x = pen;
            }
            first = last;
        }
    }

    // The low four bits pick the horizontal rule and the next four the vertical one. A missing
    // half takes its default, so ALIGN_VCENTER alone is centred vertically and left aligned.
    int horizontal = justify & 0x0F;
    int vertical = justify & 0xF0;
    if (!horizontal)
        horizontal = ALIGN_LEFT;
    if (!vertical)
        vertical = ALIGN_TOP;
    for (int width : out.lineWidths) {
        int start = static_cast<int>(area.x);
        if (horizontal & ALIGN_HCENTER)
            start += static_cast<int>(area.width - static_cast<float>(width)) / 2;
        else if (horizontal & ALIGN_RIGHT)
            start += static_cast<int>(area.width - static_cast<float>(width));
        out.lineStarts.push_back(start);
    }
    const int lines = static_cast<int>(out.lineWidths.size());
    // d is negative when the lines are taller than the area, which moves centred or bottom text
    // above area.y. Example: height 100, size 20 and 3 lines give d 40, so firstY gains 20 when
    // centred and 40 at the bottom.
    const int d = static_cast<int>(area.height - static_cast<float>(out.size * lines));
    out.firstY = static_cast<int>(area.y);
    if (vertical & ALIGN_VCENTER)
        out.firstY += d / 2;
    else if (vertical & ALIGN_BOTTOM)
        out.firstY += d;

    // The line number held in y becomes the line's top: firstY plus line times size.
    for (Placed& placed : out.chars) {
        const int lineIndex = placed.y;
        placed.x += out.lineStarts[static_cast<size_t>(lineIndex)];
        placed.y = out.firstY + lineIndex * out.size;
    }
    return out;
}

// The draw size and the font are chosen separately: a request of 24 on a font with sizes 16 and 20
// draws the 20 font's glyphs scaled by 1.2.
void Font::drawText(const char* text, const Rectangle& given, const Vector4& color, unsigned int size,
                    Justify justify, bool wrap, bool rightToLeft, const Rectangle& clip)
{
    if (!text)
        return;
    const Rectangle area = boundPixels(given);
    const unsigned int s = drawSize(size);
    Font* font = size == 0 ? this : findClosestSize(size);
    font->start();
    const float scale = static_cast<float>(s) / static_cast<float>(font->_size);
    // The cutoff parameter is looked up once per font and then set on every draw.
    if (font->_format == DISTANCE_FIELD) {
        if (!font->_cutoffParam)
            font->_cutoffParam = font->_batch->getMaterial()->getParameter("u_cutoff");
        font->_cutoffParam->setValue(Vector2(1, 1));
    }
    const Layout placed = font->layout(text, area, s, justify, wrap, rightToLeft);
    // An all-zero clip selects the unclipped draw call.
    const bool clipped = !(clip.x == 0 && clip.y == 0 && clip.width == 0 && clip.height == 0);
    // A glyph whose top lies below lastY would reach past the area's bottom, and one above
    // firstVisibleY lies a full line above the top. Glyphs placed left of area.x, as from lines
    // wider than a centred or right-aligned area, are dropped.
    const float lastY = area.y + area.height - static_cast<float>(s);
    const float firstVisibleY = area.y - static_cast<float>(s);
    for (const Placed& p : placed.chars) {
        if (p.white)
            continue;
        const float y = static_cast<float>(p.y);
        // Lines only grow downwards: once one lies below the area, so do the rest.
        if (y > lastY)
            break;
        if (y < firstVisibleY || p.x < static_cast<int>(area.x))
            continue;
        // Only non-white entries reach here, and layout places only supported characters, so the
        // index is within the table.
        const Glyph& g = font->_glyphs[static_cast<unsigned char>(text[p.index]) - 32];
        // The scaled bearing is truncated before it is added to the pen; every quad is s high
        // whatever the glyph.
        const float x = static_cast<float>(static_cast<int>(g.bearingX * scale) + p.x);
        const float w = g.width * scale;
        if (clipped)
            font->_batch->draw(x, y, w, static_cast<float>(s), g.uvs[0], g.uvs[1], g.uvs[2], g.uvs[3], color, clip);
        else
            font->_batch->draw(x, y, w, static_cast<float>(s), g.uvs[0], g.uvs[1], g.uvs[2], g.uvs[3], color);
    }
}

// Measures without layout or wrapping: only '\n' splits lines, the widest line gives the width,
// and each line adds s to the height, a trailing newline included. Example: "ab\ncd\n" at size 20
// is three lines, 60 high. The outputs are zeroed before the empty check, so "" gives 0 by 0.
void Font::measureText(const char* text, unsigned int size, unsigned int* width, unsigned int* height)
{
    if (!text || !width || !height)
        return;
    *width = 0;
    *height = 0;
    if (!*text)
        return;
    const unsigned int s = drawSize(size);
    Font* font = size == 0 ? this : findClosestSize(size);
    const float scale = static_cast<float>(s) / static_cast<float>(font->_size);
    *height = s;
    const char* segment = text;
    for (const char* p = text;; ++p) {
        if (*p == '\n' || *p == '\0') {
            const int w = font->tokenWidth(segment, p, scale);
            if (w > 0 && static_cast<unsigned int>(w) > *width)
                *width = static_cast<unsigned int>(w);
            if (*p == '\0')
                break;
            *height += s;
            segment = p + 1;
        }
    }
}

// Returns the box around all laid-out lines, spanning from their starts and widths and running
// down from firstY by one size per line, cut to clip unless ignoreClip. Layout here is always left
// to right and always yields a line, so lineStarts[0] exists. Clipping that leaves nothing gives
// zero width or height.
void Font::measureText(const char* text, const Rectangle& clip, unsigned int size, Rectangle* out, Justify justify,
                       bool wrap, bool ignoreClip)
{
    if (!out)
        return;
    *out = Rectangle(0, 0, 0, 0);
    if (!text || !*text)
        return;
    const unsigned int s = drawSize(size);
    Font* font = size == 0 ? this : findClosestSize(size);
    const Layout placed = font->layout(text, clip, s, justify, wrap, false);
    int left = placed.lineStarts[0];
    int right = left;
    for (size_t i = 0; i < placed.lineStarts.size(); ++i) {
        left = std::min(left, placed.lineStarts[i]);
        right = std::max(right, placed.lineStarts[i] + placed.lineWidths[i]);
    }
    float x = static_cast<float>(left);
    float y = static_cast<float>(placed.firstY);
    float r = static_cast<float>(right);
    float b = y + static_cast<float>(s * placed.lineWidths.size());
    if (!ignoreClip) {
        x = std::max(x, clip.x);
        y = std::max(y, clip.y);
        r = std::min(r, clip.x + clip.width);
        b = std::min(b, clip.y + clip.height);
    }
    *out = Rectangle(x, y, std::max(0.0f, r - x), std::max(0.0f, b - y));
}

// Within a pass the hit with the largest pen x wins, which is the character starting nearest to
// the left of the point. outLocation gets that character's pen position at the top of its line;
// characters cut off by overflow have no place and give -1.
int Font::getIndexAtLocation(const char* text, const Rectangle& area, unsigned int size, const Vector2& location,
                             Vector2* outLocation, Justify justify, bool wrap, bool rightToLeft)
{
    if (!text)
        return -1;
    const unsigned int s = drawSize(size);
    Font* font = size == 0 ? this : findClosestSize(size);
    const Layout placed = font->layout(text, area, s, justify, wrap, rightToLeft);
    // Glyphs first: white space reaches half a line height to its right and
    // would otherwise cover a narrow glyph after it. Where a glyph's ink
    // reaches over the next one, the one starting nearest the point wins.
    for (bool white : {false, true}) {
        const Placed* best = nullptr;
        for (const Placed& p : placed.chars) {
            const float x = static_cast<float>(p.x);
            const float y = static_cast<float>(p.y);
            if (p.white == white && location.x >= x && location.x < x + static_cast<float>(p.width) &&
                location.y >= y && location.y < y + static_cast<float>(s) && (!best || p.x > best->x))
                best = &p;
        }
        if (best) {
            if (outLocation)
                *outLocation = Vector2(static_cast<float>(best->x), static_cast<float>(best->y));
            return static_cast<int>(best->index);
        }
    }
    return -1;
}

int Font::getLocationAtIndex(const char* text, const Rectangle& area, unsigned int size, Vector2* outLocation,
                             unsigned int destIndex, Justify justify, bool wrap, bool rightToLeft)
{
    if (!text)
        return -1;
    const unsigned int s = drawSize(size);
    Font* font = size == 0 ? this : findClosestSize(size);
    const Layout placed = font->layout(text, area, s, justify, wrap, rightToLeft);
    // A character dropped by overflow, or one that is unsupported, has no entry and gives -1
    // unless destIndex is the end.
    for (const Placed& p : placed.chars) {
        if (p.index == destIndex) {
            if (outLocation)
                *outLocation = Vector2(static_cast<float>(p.x), static_cast<float>(p.y));
            return static_cast<int>(destIndex);
        }
    }
    // The place after the last character: the end of the last line.
    if (destIndex == std::strlen(text)) {
        const size_t last = placed.lineStarts.size() - 1;
        int x = placed.lineStarts[last] + placed.lineWidths[last];
        // Right to left, the end sits at the last line's start, because the reversal puts the last
        // character leftmost.
        if (rightToLeft)
            x = placed.lineStarts[last];
        if (outLocation)
            *outLocation = Vector2(static_cast<float>(x),
                                   static_cast<float>(placed.firstY + static_cast<int>(last) * placed.size));
        return static_cast<int>(destIndex);
    }
    return -1;
}

}  // namespace gameplay
