// Text drawn and measured with pre-rasterised glyphs from one alpha
// texture, through the font's own sprite batch. A font read from a bundle
// may carry other pixel sizes of the same face; a request for a size uses
// the closest one, scaled. Loaded fonts are cached by path and id (the
// cache holds no reference). Drawing, measuring and the two location
// look-ups share one layout, so a caret or a hit test lands where the text
// was drawn. Main thread only (GL).
#pragma once

#include <string>
#include <vector>

#include "core/Ref.h"
#include "math/Rectangle.h"
#include "math/Vector2.h"
#include "math/Vector4.h"

namespace gameplay {

class MaterialParameter;
class SpriteBatch;
class Texture;

class Font : public Ref {
    friend class Bundle;

public:
    enum Format { BITMAP = 0, DISTANCE_FIELD = 1 };

    // The bits of the control alignment: horizontal 1, 2, 4; vertical 16,
    // 32, 64.
    enum Justify {
        ALIGN_LEFT = 0x01,
        ALIGN_HCENTER = 0x02,
        ALIGN_RIGHT = 0x04,
        ALIGN_TOP = 0x10,
        ALIGN_VCENTER = 0x20,
        ALIGN_BOTTOM = 0x40,
        ALIGN_TOP_LEFT = ALIGN_TOP | ALIGN_LEFT,
        ALIGN_VCENTER_LEFT = ALIGN_VCENTER | ALIGN_LEFT,
        ALIGN_BOTTOM_LEFT = ALIGN_BOTTOM | ALIGN_LEFT,
        ALIGN_TOP_HCENTER = ALIGN_TOP | ALIGN_HCENTER,
        ALIGN_VCENTER_HCENTER = ALIGN_VCENTER | ALIGN_HCENTER,
        ALIGN_BOTTOM_HCENTER = ALIGN_BOTTOM | ALIGN_HCENTER,
        ALIGN_TOP_RIGHT = ALIGN_TOP | ALIGN_RIGHT,
        ALIGN_VCENTER_RIGHT = ALIGN_VCENTER | ALIGN_RIGHT,
        ALIGN_BOTTOM_RIGHT = ALIGN_BOTTOM | ALIGN_RIGHT
    };

    // Entry c - 32 is the glyph of character c; the stored code is not used.
    struct Glyph {
        unsigned int code;
        unsigned int width;
        int bearingX;
        unsigned int advance;
        float uvs[4];
    };

    // The cached font of exactly this path (and id, when given) with one more
    // reference, or one loaded from the bundle; null after a warning. A null
    // id means the bundle's first object.
    static Font* create(const char* path, const char* id = nullptr);

    // Takes a reference on the texture and copies the glyphs. Null after a
    // warning when the effect or the batch cannot be made.
    static Font* create(const char* family, int style, unsigned int size, const Glyph* glyphs, int glyphCount,
                        Texture* texture, Format format);

    // Keyword compared without letter case; null gives ALIGN_TOP_LEFT, an
    // unknown word a warning and ALIGN_TOP_LEFT.
    static Justify getJustify(const char* justify);
    // The fifteen keywords, shared with the control alignment (which matches
    // them exactly); false for any other word.
    static bool lookUpJustify(const char* keyword, bool ignoreCase, Justify* justify);

    unsigned int getSize() const { return _size; }
    Format getFormat() const { return _format; }
    const char* getFamily() const { return _family.c_str(); }
    const char* getPath() const { return _path.c_str(); }
    const char* getId() const { return _id.c_str(); }
    unsigned int getSizeCount() const { return static_cast<unsigned int>(_sizes.size()) + 1; }
    unsigned int getGlyphCount() const { return static_cast<unsigned int>(_glyphs.size()); }
    Texture* getTexture() const { return _texture; }

    // Among this font and its other sizes, the one closest to `size` (the
    // larger on a tie).
    Font* findClosestSize(unsigned int size);
    // Size 0: this font's batch.
    SpriteBatch* getSpriteBatch(unsigned int size = 0);
    // Starts the batch unless a form already did, over the game's viewport.
    void start();
    void finish();
    bool isCharacterSupported(int character) const;

    // Size 0 is the font's own size. A clip rectangle of all zeros clips
    // nothing.
    void drawText(const char* text, const Rectangle& area, const Vector4& color, unsigned int size = 0,
                  Justify justify = ALIGN_TOP_LEFT, bool wrap = true, bool rightToLeft = false,
                  const Rectangle& clip = Rectangle(0, 0, 0, 0));

    void measureText(const char* text, unsigned int size, unsigned int* width, unsigned int* height);
    void measureText(const char* text, const Rectangle& clip, unsigned int size, Rectangle* out,
                     Justify justify = ALIGN_TOP_LEFT, bool wrap = true, bool ignoreClip = false);

    // -1 when the location hits no character.
    int getIndexAtLocation(const char* text, const Rectangle& area, unsigned int size, const Vector2& location,
                           Vector2* outLocation, Justify justify = ALIGN_TOP_LEFT, bool wrap = true,
                           bool rightToLeft = false);
    // The index (the text's length is the place after its last character),
    // or -1 when it is not laid out.
    int getLocationAtIndex(const char* text, const Rectangle& area, unsigned int size, Vector2* outLocation,
                           unsigned int destIndex, Justify justify = ALIGN_TOP_LEFT, bool wrap = true,
                           bool rightToLeft = false);

    // One laid-out character: its index in the text, pen position, the width
    // it covers and whether it is white space.
    struct Placed {
        unsigned int index;
        int x;
        int y;
        int width;
        bool white;
    };
    struct Layout {
        std::vector<Placed> chars;
        std::vector<int> lineStarts;
        std::vector<int> lineWidths;
        int firstY;
        int size;
    };
    // The layout every operation above shares, at draw size s with this
    // font's glyphs.
    Layout layout(const char* text, const Rectangle& area, unsigned int s, Justify justify, bool wrap,
                  bool rightToLeft) const;

private:
    Font();
    ~Font() override;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    int tokenWidth(const char* begin, const char* end, float scale) const;
    int spaceAdvance() const;

    Format _format;
    std::string _path;
    std::string _id;
    std::string _family;
    unsigned int _style;
    unsigned int _size;
    std::vector<Font*> _sizes;
    std::vector<Glyph> _glyphs;
    Texture* _texture;
    SpriteBatch* _batch;
    MaterialParameter* _cutoffParam;
};

}  // namespace gameplay
