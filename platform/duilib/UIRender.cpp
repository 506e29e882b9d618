/*
 * Draws text and pictures with pango and cairo for the toolkit. Fonts wrap pango font
 * descriptions. Text is measured on a per-thread 1×1 surface, whose layout is shared by
 * measureText, textXFromIndex and textIndexFromX. Pictures are decoded by stb_image, premultiplied
 * into cairo ARGB32 surfaces, and cached per thread by path, failures included. A PaintContext
 * wraps a cairo_t: it saves the cairo state when constructed and restores it when destroyed, and
 * each drawing call saves and restores around its own changes. drawImage parses an image spec,
 * gets the picture through the manager, and draws it in nine stretched parts.
 */
#include "UIRender.h"

#include "UIManager.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
// Skin pictures are small; a header that claims more is refused.
#define STBI_MAX_DIMENSIONS 16384
#include <stb/stb_image.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

namespace DuiLib {
namespace {

// One pango context per thread, for measuring outside any window.
struct MeasureContext {
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    PangoLayout* layout = nullptr;
    // A 1×1 image surface is enough, because the layout is only measured and never shown.
    MeasureContext()
    {
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        cr = cairo_create(surface);
        layout = pango_cairo_create_layout(cr);
    }
    // Objects are released in the reverse order of creation.
    ~MeasureContext()
    {
        g_object_unref(layout);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
};

MeasureContext& measureContext()
{
    // Each thread gets its own context, created on first use and destroyed when the thread exits.
    thread_local MeasureContext context;
    return context;
}

// Maps a path to its loaded Image. An entry with a null surface records a failed load together
// with its reason.
struct ImageCache {
    std::map<std::string, Image> images;
    ~ImageCache() { clear(); }
    // Every Image pointer handed out by loadImage on this thread is invalid after this call.
    void clear()
    {
        for (auto& [path, image] : images)
            if (image.surface)
                cairo_surface_destroy(image.surface);
        images.clear();
    }
};

ImageCache& imageCache()
{
    thread_local ImageCache cache;
    return cache;
}

// An alpha byte of 0 counts as opaque, so plain 0xRRGGBB colours draw solid. For example,
// 0x00336699 gets alpha 255, while 0x80FF0000 is red at 128/255.
void setColor(cairo_t* cr, Color c)
{
    unsigned a = c >> 24;
    if (a == 0)
        a = 255;
    cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, a / 255.0);
}

// A null font means the per-thread default font.
void setLayoutText(PangoLayout* layout, std::wstring_view text, const Font* font)
{
    if (!font)
        font = defaultFont();
    const std::string utf8 = toUtf8(text);
    pango_layout_set_font_description(layout, font->description());
    pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));
    // The attribute list is replaced on every call, so an underline from earlier text on a reused
    // layout does not carry over.
    PangoAttrList* attributes = pango_attr_list_new();
    if (font->underline())
        pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);
}

// Byte offset in the UTF-8 form of the first `index` characters.
int byteOffset(std::wstring_view text, int index)
{
    if (index <= 0)
        return 0;
    return static_cast<int>(toUtf8(text.substr(0, std::min<size_t>(index, text.size()))).size());
}

// The inverse of byteOffset: returns the first character whose start is at or past `byte`, so an
// offset inside a character rounds up. For "aé", byte 1 gives 1, byte 2 gives 2, and byte 3 gives
// 2.
int charIndex(std::wstring_view text, int byte)
{
    int bytes = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (bytes >= byte)
            return static_cast<int>(i);
        bytes += static_cast<int>(toUtf8(text.substr(i, 1)).size());
    }
    return static_cast<int>(text.size());
}

// Finds `key` only at the start of the text or after a space or tab, so "xfile=" does not match
// "file". Spaces are allowed around "=", and the value may use either quote. Example: in
// "file='a.png' dest='0,0,9,9'", the key "dest" gives "0,0,9,9". A missing key or an unclosed
// quote gives an empty result.
std::wstring_view attributeValue(std::wstring_view text, std::wstring_view key)
{
    // key='value' pairs; values may not contain a quote.
    size_t at = 0;
    while ((at = text.find(key, at)) != std::wstring_view::npos) {
        const bool startsWord = at == 0 || text[at - 1] == L' ' || text[at - 1] == L'\t';
        size_t p = at + key.size();
        while (p < text.size() && text[p] == L' ')
            ++p;
        if (startsWord && p < text.size() && text[p] == L'=') {
            ++p;
            while (p < text.size() && text[p] == L' ')
                ++p;
            if (p < text.size() && (text[p] == L'\'' || text[p] == L'"')) {
                const wchar_t quote = text[p];
                const size_t end = text.find(quote, p + 1);
                if (end == std::wstring_view::npos)
                    return {};
                return text.substr(p + 1, end - p - 1);
            }
        }
        at += key.size();
    }
    return {};
}

}  // namespace

// ---- fonts ------------------------------------------------------------------

Font::Font(std::wstring family, int pixelSize, bool bold, bool underline, bool italic)
    : family_(std::move(family)), size_(pixelSize > 0 ? std::min(pixelSize, 512) : 12), bold_(bold), underline_(underline),
      italic_(italic)
{
    // The size is clamped first: a size of zero or less becomes 12, and anything above 512 becomes
    // 512. It is then set as an absolute pixel size through PANGO_SCALE.
    description_ = pango_font_description_new();
    pango_font_description_set_family(description_, family_.empty() ? "DejaVu Sans" : toUtf8(family_).c_str());
    pango_font_description_set_absolute_size(description_, size_ * PANGO_SCALE);
    pango_font_description_set_weight(description_, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(description_, italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
}

Font::~Font()
{
    pango_font_description_free(description_);
}

int Font::lineHeight() const
{
    // Measured once and then kept. A negative value means not yet measured. "Ag" covers both the
    // ascent and the descent.
    if (lineHeight_ < 0)
        lineHeight_ = measureText(L"Ag", this).cy;
    return lineHeight_;
}

const Font* defaultFont()
{
    // One default font per thread, like the measuring context.
    thread_local Font font(L"DejaVu Sans", 12, false, false, false);
    return &font;
}

Size measureText(std::wstring_view text, const Font* font, int maxWidth)
{
    PangoLayout* layout = measureContext().layout;
    setLayoutText(layout, text, font);
    // A negative maxWidth means no wrapping. Otherwise lines wrap at maxWidth pixels, by word or
    // by character.
    pango_layout_set_width(layout, maxWidth < 0 ? -1 : maxWidth * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    // The width is reset because the same layout serves textXFromIndex and textIndexFromX, which
    // rely on a single unwrapped line.
    pango_layout_set_width(layout, -1);
    return {w, h};
}

int textXFromIndex(std::wstring_view text, const Font* font, int index)
{
    PangoLayout* layout = measureContext().layout;
    setLayoutText(layout, text, font);
    PangoRectangle pos;
    pango_layout_index_to_pos(layout, byteOffset(text, index), &pos);
    // Returns the left edge, in pixels, of the character at `index`.
    return PANGO_PIXELS(pos.x);
}

int textIndexFromX(std::wstring_view text, const Font* font, int x)
{
    PangoLayout* layout = measureContext().layout;
    setLayoutText(layout, text, font);
    int byte = 0, trailing = 0;
    // Only the first line is hit-tested, at y 0. A nonzero `trailing` means x lies in the right
    // half of the character, so the caret goes after it: a hit in the right half of index 2 gives
    // 3. The result never exceeds the text length.
    pango_layout_xy_to_index(layout, x * PANGO_SCALE, 0, &byte, &trailing);
    int index = charIndex(text, byte);
    return std::min<int>(index + (trailing > 0 ? 1 : 0), static_cast<int>(text.size()));
}

// ---- images -------------------------------------------------------------------

bool parseImageSpec(std::wstring_view text, ImageSpec& out)
{
    // The output is reset first, so a failed parse never leaves old values behind.
    out = ImageSpec{};
    if (text.empty())
        return false;
    const std::wstring_view file = attributeValue(text, L"file");
    if (file.empty()) {
        // Text containing "=" but no file key is rejected rather than taken as a file name.
        // Example: "btn.png" gives file "btn.png", while "source='0,0,4,4'" gives false.
        if (text.find(L'=') != std::wstring_view::npos)
            return false;
        out.file = std::wstring(text);  // a bare file name
        return true;
    }
    out.file = std::wstring(file);
    out.source = parseRect(attributeValue(text, L"source"));
    out.corner = parseRect(attributeValue(text, L"corner"));
    out.dest = parseRect(attributeValue(text, L"dest"));
    const std::wstring_view fade = attributeValue(text, L"fade");
    // Fade is set only when the key is present, so otherwise the ImageSpec default stays.
    if (!fade.empty())
        out.fade = parseInt(fade);
    return true;
}

namespace {

// The picture at `path` as RGBA bytes, top row first (stbi_image_free
// frees them); null, with why, when it cannot be read or decoded.
unsigned char* decodePicture(const std::string& path, int& w, int& h, std::string& problem)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        problem = std::strerror(errno);
        return nullptr;
    }
    std::vector<unsigned char> bytes;
    unsigned char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(file);
    // stbi_load_from_memory takes an int length, so larger files are refused before the cast.
    if (bytes.empty() || bytes.size() > 0x7FFFFFFF) {
        problem = bytes.empty() ? "the file is empty" : "the file is too large for a picture";
        return nullptr;
    }
    int channels = 0;
    // Asking for 4 channels makes stb return RGBA whatever the file holds.
    unsigned char* rgba = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (!rgba)
        problem = std::string("not a picture that can be read (") + stbi_failure_reason() + ")";
    return rgba;
}

}  // namespace

bool readPicture(const std::string& path, int& width, int& height, std::vector<uint32_t>& argb, std::string& problem)
{
    unsigned char* rgba = decodePicture(path, width, height, problem);
    if (!rgba)
        return false;
    argb.resize(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < argb.size(); ++i) {
        const unsigned char* p = rgba + i * 4;
        // Packs straight, not premultiplied, ARGB. Example: RGBA bytes 10,20,30,80 (hex) give
        // 0x80102030.
        argb[i] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    stbi_image_free(rgba);
    return true;
}

const Image* loadImage(const std::string& path, std::string* problem)
{
    auto& cache = imageCache().images;
    auto found = cache.find(path);
    // A cached failure returns null again with the stored reason, without reading the file a
    // second time.
    if (found != cache.end()) {
        if (!found->second.surface && problem)
            *problem = found->second.problem;
        return found->second.surface ? &found->second : nullptr;
    }
    // std::map nodes do not move, so the returned pointer stays valid until the cache is cleared.
    Image& image = cache[path];  // a failed load is remembered too
    int w = 0, h = 0;
    unsigned char* rgba = decodePicture(path, w, h, image.problem);
    cairo_surface_t* surface = rgba ? cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h) : nullptr;
    // Creating a surface can fail, for example when a picture is too large for cairo. The status
    // carries the reason.
    if (surface && cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        image.problem = cairo_status_to_string(cairo_surface_status(surface));
        cairo_surface_destroy(surface);
        surface = nullptr;
    }
    if (!surface) {
        stbi_image_free(rgba);
        if (problem)
            *problem = image.problem;
        return nullptr;
    }
    // Cairo must be flushed before its pixels are written directly, and marked dirty afterwards.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y) {
        // Rows are addressed through the stride, which may be wider than w * 4.
        uint32_t* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = rgba + (static_cast<size_t>(y) * w + x) * 4;
            const unsigned a = p[3];
            // Cairo ARGB32 is premultiplied. Example: RGBA 255,128,0,128 is stored with r 128, g
            // 64, b 0.
            const unsigned r = p[0] * a / 255, g = p[1] * a / 255, b = p[2] * a / 255;
            row[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    cairo_surface_mark_dirty(surface);
    stbi_image_free(rgba);
    image.width = w;
    image.height = h;
    image.surface = surface;
    return &image;
}

void releaseImageCache()
{
    // Only this thread's cache is cleared.
    imageCache().clear();
}

// ---- paint context ---------------------------------------------------------------

PaintContext::PaintContext(cairo_t* cr, PaintManager* manager) : cr_(cr), manager_(manager)
{
    // Balanced by the restore in the destructor, so nothing this context changes leaks into `cr`.
    cairo_save(cr_);
}

PaintContext::~PaintContext()
{
    // Clips that were pushed but never popped are undone before the final restore.
    while (clipDepth_ > 0)
        popClip();
    cairo_restore(cr_);
}

void PaintContext::fillRect(const Rect& r, Color color)
{
    if (r.empty())
        return;
    setColor(cr_, color);
    cairo_rectangle(cr_, r.left, r.top, r.width(), r.height());
    cairo_fill(cr_);
}

void PaintContext::drawRect(const Rect& r, int width, Color color)
{
    if (r.empty() || width <= 0)
        return;
    setColor(cr_, color);
    cairo_set_line_width(cr_, width);
    // A stroke is centred on its path, so the rectangle is inset by half the width to keep the
    // line inside r. Example: r 0,0,10,10 with width 2 strokes the rectangle 1,1,8,8, which covers
    // exactly 0 to 10.
    cairo_rectangle(cr_, r.left + width / 2.0, r.top + width / 2.0, r.width() - width, r.height() - width);
    cairo_stroke(cr_);
}

void PaintContext::drawLine(Point from, Point to, Color color, int width)
{
    setColor(cr_, color);
    cairo_set_line_width(cr_, width);
    // The half-pixel offset centres a line on the pixel row, so it covers whole pixels instead of
    // blurring across two.
    cairo_move_to(cr_, from.x + 0.5, from.y + 0.5);
    cairo_line_to(cr_, to.x + 0.5, to.y + 0.5);
    cairo_stroke(cr_);
}

void PaintContext::drawEllipse(const Rect& r, Color outline, bool filled, Color fill)
{
    if (r.empty())
        return;
    cairo_new_path(cr_);  // an arc would join a current point with a line
    cairo_save(cr_);
    // A unit circle is scaled to the rectangle. The matrix is restored before stroking so that the
    // outline stays 1 pixel wide instead of being scaled with the ellipse.
    cairo_translate(cr_, (r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0);
    cairo_scale(cr_, (r.width() - 1) / 2.0, (r.height() - 1) / 2.0);
    cairo_arc(cr_, 0, 0, 1, 0, 6.283185307179586);
    cairo_restore(cr_);
    if (filled) {
        setColor(cr_, fill);
        // fill_preserve keeps the path for the outline stroke that follows.
        cairo_fill_preserve(cr_);
    }
    setColor(cr_, outline);
    cairo_set_line_width(cr_, 1);
    cairo_stroke(cr_);
}

void PaintContext::drawText(const Rect& r, std::wstring_view text, Color color, const Font* font, unsigned style)
{
    if (text.empty() || r.empty())
        return;
    // A new layout is created on the target context rather than the shared measuring one, so the
    // text follows the target's font options.
    PangoLayout* layout = pango_cairo_create_layout(cr_);
    setLayoutText(layout, text, font);
    // WordBreak takes precedence over EndEllipsis. Both give the layout the width of r.
    if (style & TextStyle::WordBreak) {
        pango_layout_set_width(layout, r.width() * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    } else if (style & TextStyle::EndEllipsis) {
        pango_layout_set_width(layout, r.width() * PANGO_SCALE);
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    }
    if (style & TextStyle::Center)
        pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    else if (style & TextStyle::Right)
        pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    double x = r.left;
    // With a layout width set, pango does the alignment itself. Without one, the offset is
    // computed here. Example: r 100 wide, text 40 wide and Center give x = left + 30.
    if (!(style & (TextStyle::WordBreak | TextStyle::EndEllipsis))) {
        if (style & TextStyle::Center)
            x = r.left + (r.width() - w) / 2;
        else if (style & TextStyle::Right)
            x = r.right - w;
    }
    double y = r.top;
    if (style & TextStyle::VCenter)
        y = r.top + (r.height() - h) / 2;
    else if (style & TextStyle::Bottom)
        y = r.bottom - h;
    cairo_save(cr_);
    cairo_rectangle(cr_, r.left, r.top, r.width(), r.height());
    // The text is clipped to r, so wrapped or oversized text never spills out.
    cairo_clip(cr_);
    setColor(cr_, color);
    cairo_move_to(cr_, x, y);
    pango_cairo_show_layout(cr_, layout);
    // The path outlives the saved state: leave no current point behind for
    // the next shape to join.
    cairo_new_path(cr_);
    cairo_restore(cr_);
    g_object_unref(layout);
}

bool PaintContext::drawImage(const Rect& controlRect, std::wstring_view imageSpec)
{
    ImageSpec spec;
    if (!parseImageSpec(imageSpec, spec))
        return false;
    // Returns false only when the spec does not parse or the picture cannot be had. A fully
    // clipped picture still counts as drawn.
    const Image* image = manager_ ? manager_->image(spec.file) : nullptr;
    if (!image)
        return false;
    Rect src = spec.source.empty() ? Rect{0, 0, image->width, image->height} : spec.source;
    src = src.intersect({0, 0, image->width, image->height});
    Rect dst = controlRect;
    if (!spec.dest.empty())
        dst = spec.dest.offset(controlRect.left, controlRect.top).intersect(controlRect);
    if (src.empty() || dst.empty())
        return true;
    const Rect& c = spec.corner;
    const double alpha = std::clamp(spec.fade, 0, 255) / 255.0;
    // Nine parts: corners kept at their size, edges stretched one way, the
    // middle both ways.
    const int sx[4] = {src.left, src.left + c.left, src.right - c.right, src.right};
    const int sy[4] = {src.top, src.top + c.top, src.bottom - c.bottom, src.bottom};
    const int dx[4] = {dst.left, dst.left + c.left, dst.right - c.right, dst.right};
    const int dy[4] = {dst.top, dst.top + c.top, dst.bottom - c.bottom, dst.bottom};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            const int sw = sx[i + 1] - sx[i], sh = sy[j + 1] - sy[j];
            const int dw = dx[i + 1] - dx[i], dh = dy[j + 1] - dy[j];
            // Parts with a zero-sized source or destination are skipped, for example the corners
            // when a corner inset is 0.
            if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0)
                continue;
            // Each part samples only its own pixels, so stretching does not
            // bleed a neighbouring part's colour into it.
            cairo_surface_t* part = cairo_surface_create_for_rectangle(image->surface, sx[i], sy[j], sw, sh);
            cairo_save(cr_);
            cairo_rectangle(cr_, dx[i], dy[j], dw, dh);
            cairo_clip(cr_);
            cairo_translate(cr_, dx[i], dy[j]);
            cairo_scale(cr_, static_cast<double>(dw) / sw, static_cast<double>(dh) / sh);
            cairo_set_source_surface(cr_, part, 0, 0);
            // PAD repeats the part's edge pixels at its border instead of fading to transparent
            // when it is scaled.
            cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_PAD);
            cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_BILINEAR);
            cairo_paint_with_alpha(cr_, alpha);
            cairo_restore(cr_);
            cairo_surface_destroy(part);
        }
    return true;
}

void PaintContext::drawPixels(const Rect& dest, const uint8_t* pixels, int width, int height, int stride, bool bgr,
                              bool bottomUp)
{
    // The input is 3 bytes per pixel, with rows `stride` bytes apart.
    if (!pixels || width <= 0 || height <= 0 || dest.empty())
        return;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return;
    }
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int outStride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        // bottomUp reads the rows from the last one upward, so the picture is drawn upright.
        const uint8_t* in = pixels + static_cast<size_t>(bottomUp ? height - 1 - y : y) * stride;
        uint32_t* out = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * outStride);
        for (int x = 0; x < width; ++x, in += 3) {
            const unsigned r = bgr ? in[2] : in[0], g = in[1], b = bgr ? in[0] : in[2];
            // RGB24 ignores the alpha byte. It is set to 0xFF only to keep the word fully formed.
            out[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    }
    cairo_surface_mark_dirty(surface);
    cairo_save(cr_);
    cairo_rectangle(cr_, dest.left, dest.top, dest.width(), dest.height());
    cairo_clip(cr_);
    cairo_translate(cr_, dest.left, dest.top);
    // The picture is scaled to fill dest in both directions, without keeping its aspect ratio.
    cairo_scale(cr_, static_cast<double>(dest.width()) / width, static_cast<double>(dest.height()) / height);
    cairo_set_source_surface(cr_, surface, 0, 0);
    cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_BILINEAR);
    cairo_paint(cr_);
    cairo_restore(cr_);
    cairo_surface_destroy(surface);
}

void PaintContext::pushClip(const Rect& r)
{
    cairo_save(cr_);
    // A negative width or height becomes 0, which clips out everything until the matching popClip.
    cairo_rectangle(cr_, r.left, r.top, std::max(0, r.width()), std::max(0, r.height()));
    cairo_clip(cr_);
    ++clipDepth_;
}

void PaintContext::popClip()
{
    // Extra pops are ignored, so they can never restore state saved by the constructor.
    if (clipDepth_ > 0) {
        cairo_restore(cr_);
        --clipDepth_;
    }
}

}  // namespace DuiLib
