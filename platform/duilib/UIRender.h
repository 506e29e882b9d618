// Drawing for the toolkit and for custom controls: fonts (pango through
// fontconfig), skin images (decoded once per thread and cached), nine-slice
// image strings as skins write them, and a paint context that controls draw
// through. Backed by cairo; no cairo or pango type is needed to use it.
#pragma once

#include "UIBase.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _PangoFontDescription PangoFontDescription;

namespace DuiLib {

class PaintManager;

// A font of a skin: family, pixel size and style. Immutable once made.
class Font {
public:
    Font(std::wstring family, int pixelSize, bool bold, bool underline, bool italic);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::wstring& family() const { return family_; }
    int pixelSize() const { return size_; }
    bool bold() const { return bold_; }
    bool underline() const { return underline_; }
    bool italic() const { return italic_; }
    // Height of one line of text in pixels.
    int lineHeight() const;
    PangoFontDescription* description() const { return description_; }

private:
    std::wstring family_;
    int size_;
    bool bold_, underline_, italic_;
    PangoFontDescription* description_;
    mutable int lineHeight_ = -1;
};

// The toolkit's default font when a skin names none (DejaVu Sans 12 px).
const Font* defaultFont();

// Text layout flags of drawText and measureText.
namespace TextStyle {
constexpr unsigned Left = 0, Center = 1, Right = 2, Top = 0, VCenter = 4, Bottom = 8, SingleLine = 16,
                   WordBreak = 32, EndEllipsis = 64;
}  // namespace TextStyle

// Measures text in a font without a window. maxWidth < 0: one line, no
// wrapping. Any thread.
Size measureText(std::wstring_view text, const Font* font, int maxWidth = -1);
// Caret positions inside a single line of text: pixel x of the caret before
// character `index`, and the character index nearest to pixel x.
int textXFromIndex(std::wstring_view text, const Font* font, int index);
int textIndexFromX(std::wstring_view text, const Font* font, int x);

// A decoded image, premultiplied ARGB. Owned by the thread's image cache.
struct Image {
    int width = 0, height = 0;
    cairo_surface_t* surface = nullptr;
    std::string problem;  // why it could not be decoded (no surface then)
};

// An image string as skins write it: "file='a.png' corner='l,t,r,b'
// source='l,t,r,b' dest='l,t,r,b' fade='255'" or a bare file name.
struct ImageSpec {
    std::wstring file;
    Rect source;         // empty: the whole image
    Rect corner;         // nine-slice borders kept unscaled
    Rect dest;           // relative to the control; empty: the whole control
    int fade = 255;
};
bool parseImageSpec(std::wstring_view text, ImageSpec& out);

// The image at `path` (already resolved), decoded and cached for this thread;
// null when it cannot be read or decoded, with why in `problem` when given.
const Image* loadImage(const std::string& path, std::string* problem = nullptr);
// The picture at `path` as plain (not premultiplied) 0xAARRGGBB words, top
// row first, uncached: for pictures outside a skin (a window's icon). False,
// with why in `problem`, when it cannot be read or decoded.
bool readPicture(const std::string& path, int& width, int& height, std::vector<uint32_t>& argb, std::string& problem);
// Drops this thread's cached images and fonts' layouts.
void releaseImageCache();

// What a control paints through. Valid only during one paint.
class PaintContext {
public:
    PaintContext(cairo_t* cr, PaintManager* manager);
    ~PaintContext();
    PaintContext(const PaintContext&) = delete;
    PaintContext& operator=(const PaintContext&) = delete;

    PaintManager* manager() const { return manager_; }
    cairo_t* cairo() const { return cr_; }

    void fillRect(const Rect& r, Color color);
    // A border of the given width inside r.
    void drawRect(const Rect& r, int width, Color color);
    void drawLine(Point from, Point to, Color color, int width = 1);
    // Outline and, when filled, the inside of the ellipse in r.
    void drawEllipse(const Rect& r, Color outline, bool filled, Color fill);
    void drawText(const Rect& r, std::wstring_view text, Color color, const Font* font, unsigned style);
    // A skin image string into the control rectangle; false when the
    // image cannot be found or read.
    bool drawImage(const Rect& controlRect, std::wstring_view imageSpec);
    // 24-bit pixel rows stretched into dest. bgr: blue first in each pixel;
    // bottomUp: the first row in memory is the bottom one. Rows are `stride`
    // bytes apart.
    void drawPixels(const Rect& dest, const uint8_t* pixels, int width, int height, int stride, bool bgr,
                    bool bottomUp);

    void pushClip(const Rect& r);
    void popClip();

private:
    cairo_t* cr_;
    PaintManager* manager_;
    int clipDepth_ = 0;
};

}  // namespace DuiLib
