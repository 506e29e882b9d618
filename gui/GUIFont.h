// Text for the GUI elements: a glyph atlas of 1024 x 1024 (FontRender) that
// mirrors its coverage bitmap into an RGBA texture, uploads only what
// changed, and draws its quads with one sprite batch; and the named font
// over it (GUIFont) with the text flags the elements use. Main thread only
// (GL).
#pragma once

#include <memory>
#include <string>

#include "GUITexture.h"
#include "GlyphAtlas.h"
#include "math/Rectangle.h"
#include "math/Vector4.h"

class FontRender {
public:
    // A context of 1024 x 1024 with the callbacks below; empty when it
    // cannot be made.
    static std::shared_ptr<FontRender> create();

    ~FontRender();
    FontRender(const FontRender&) = delete;
    FontRender& operator=(const FontRender&) = delete;

    GlyphAtlas* getContext() const { return context; }
    int getFontId() const { return fontId; }
    void setFontId(int id) { fontId = id; }
    const std::shared_ptr<GUITexture>& getTexture() const { return texture; }

private:
    FontRender() = default;

    static int resizeTexture(void* user, int width, int height);
    static void updateTexture(void* user, const int* rect, const unsigned char* bitmap);
    static void drawQuads(void* user, const float* positions, const float* texels, const unsigned int* colours,
                          int count);
    static void releasePixels(void* user);
    static void reportError(void* user, int error, int value);

    std::shared_ptr<uint32_t[]> pixels;  // the atlas in RGBA, rows bottom first
    GlyphAtlas* context = nullptr;
    int fontId = -1;
    std::shared_ptr<GUITexture> texture;
    std::shared_ptr<GUISprite> sprite;
    int textureWidth = -1;
    int textureHeight = -1;
    bool reportedFull = false;
};

class GUIFont {
public:
    // Text flags of the elements.
    enum Flags { Left = 1, Center = 2, Right = 4, Top = 16, Middle = 32, Bottom = 64 };

    // A render with the TrueType file at `path` registered as `name`;
    // empty when the file cannot be read or is not a usable font, and then
    // `reason`, when given, gets why (a static clause for the log).
    static std::shared_ptr<GUIFont> create(const std::string& name, const std::string& path,
                                           const char** reason = nullptr);

    // Left and top aligned at (x, y).
    void drawText(float x, float y, const std::string& text, const gameplay::Vector4& colour, float size);
    // Aligned about the point (x, y) by the text flags.
    void drawTextAligned(float x, float y, const std::string& text, const gameplay::Vector4& colour, float size,
                         int flags);
    // Anchored at the rectangle's corner, or its centre line on an axis
    // whose flag is Center (x) or Middle (y).
    void drawTextInRect(const std::string& text, const gameplay::Rectangle& rect, const gameplay::Vector4& colour,
                        float size, int flags);
    // The size of the text's ink; 0 x 0 without a context.
    void measureText(float size, const std::string& text, float& width, float& height);

    const std::shared_ptr<FontRender>& getRender() const { return render; }

    // The glyph-atlas alignment of the element flags (9, left and top, for none).
    static int toAtlasAlign(int flags);
    // 0xAARRGGBB of a colour whose channels are 0 to 1, each truncated.
    static unsigned int packColour(const gameplay::Vector4& colour);

private:
    GUIFont() = default;

    void setState(float size, unsigned int colour, int align);

    std::shared_ptr<FontRender> render;
};
