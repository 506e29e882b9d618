// The look of forms: one texture atlas with a sprite batch over it and,
// cut from the atlas, cursor images, image lists (per-control images such
// as check marks and slider parts), nine-patch skins and named styles. A
// style holds margin, padding and one overlay per control state. Themes are
// read from Properties files and cached by path; the default theme comes
// from the "ui" namespace of the game configuration or is built in.
// Ownership: a theme owns its styles; images, lists and skins are counted
// and copied deep when a control overrides its style. Main thread only.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "animation/AnimationTarget.h"
#include "core/Ref.h"
#include "math/Rectangle.h"
#include "math/Vector4.h"
#include "ui/Font.h"

namespace gameplay {

class Properties;
class SpriteBatch;
class Texture;

class Theme : public Ref {
public:
    struct UVs {
        float u1 = 0, v1 = 0, u2 = 0, v2 = 0;
        UVs() = default;
        UVs(float u1, float v1, float u2, float v2) : u1(u1), v1(v1), u2(u2), v2(v2) {}
        // The atlas's rows run bottom-up: v counts from the top as 1 - y / height.
        static UVs fromRegion(const Rectangle& region, float tw, float th);
    };

    struct SideRegions {
        float top = 0, bottom = 0, left = 0, right = 0;
        SideRegions() = default;
        SideRegions(float top, float bottom, float left, float right)
            : top(top), bottom(bottom), left(left), right(right)
        {
        }
        static const SideRegions& empty();
    };
    typedef SideRegions Margin;
    typedef SideRegions Padding;
    typedef SideRegions Border;

    class ThemeImage : public Ref {
    public:
        ThemeImage(float tw, float th, const Rectangle& region, const Vector4& color);
        static ThemeImage* create(float tw, float th, Properties* properties, const Vector4& defaultColor);
        const char* getId() const { return _id.c_str(); }
        const UVs& getUVs() const { return _uvs; }
        const Rectangle& getRegion() const { return _region; }
        const Vector4& getColor() const { return _color; }

    private:
        friend class Theme;
        std::string _id;
        UVs _uvs;
        Rectangle _region;
        Vector4 _color;
    };

    class ImageList : public Ref {
    public:
        ImageList(const Vector4& color);
        // Copies every image.
        ImageList(const ImageList& copy);
        ~ImageList() override;
        static ImageList* create(float tw, float th, Properties* properties);
        const char* getId() const { return _id.c_str(); }
        // Ids compared without letter case; null when absent.
        ThemeImage* getImage(const char* imageId) const;
        const Vector4& getColor() const { return _color; }

    private:
        std::string _id;
        std::vector<ThemeImage*> _images;
        Vector4 _color;
    };

    class Skin : public Ref {
    public:
        enum Part { TOP_LEFT, TOP, TOP_RIGHT, LEFT, CENTER, RIGHT, BOTTOM_LEFT, BOTTOM, BOTTOM_RIGHT };
        Skin(float tw, float th, const Rectangle& region, const Border& border, const Vector4& color);
        static Skin* create(const char* id, float tw, float th, const Rectangle& region, const Border& border,
                            const Vector4& color);
        const char* getId() const { return _id.c_str(); }
        const Border& getBorder() const { return _border; }
        const Rectangle& getRegion() const { return _region; }
        // Recomputes the nine parts.
        void setRegion(const Rectangle& region, float tw, float th);
        const UVs& getUVs(Part part) const { return _uvs[part]; }
        const Vector4& getColor() const { return _color; }

    private:
        std::string _id;
        Border _border;
        UVs _uvs[9];
        Vector4 _color;
        Rectangle _region;
        float _tw, _th;
    };

    class Style {
    public:
        enum OverlayType { OVERLAY_NORMAL, OVERLAY_FOCUS, OVERLAY_ACTIVE, OVERLAY_DISABLED, OVERLAY_HOVER, OVERLAY_MAX };

        class Overlay : public Ref, public AnimationTarget {
        public:
            static const int ANIMATE_OPACITY = 1;

            static Overlay* create();
            // Deep copies of skin, cursor and image list; the font is shared.
            Overlay* clone() const;

            Skin* getSkin() const { return _skin; }
            void setSkin(Skin* skin);
            ThemeImage* getCursor() const { return _cursor; }
            void setCursor(ThemeImage* cursor);
            ImageList* getImageList() const { return _imageList; }
            void setImageList(ImageList* imageList);
            Font* getFont() const { return _font; }
            void setFont(Font* font);
            unsigned int getFontSize() const { return _fontSize; }
            void setFontSize(unsigned int size) { _fontSize = size; }
            Font::Justify getTextAlignment() const { return _alignment; }
            void setTextAlignment(Font::Justify alignment) { _alignment = alignment; }
            bool getTextRightToLeft() const { return _textRightToLeft; }
            void setTextRightToLeft(bool rightToLeft) { _textRightToLeft = rightToLeft; }
            const Vector4& getTextColor() const { return _textColor; }
            void setTextColor(const Vector4& color) { _textColor = color; }
            float getOpacity() const { return _opacity; }
            void setOpacity(float opacity) { _opacity = opacity; }

            // The skin's border, or all zero without a skin.
            const Border& getBorder() const;
            // The image list's entry, or an empty rectangle.
            const Rectangle& getImageRegion(const char* id) const;

            unsigned int getAnimationPropertyComponentCount(int propertyId) const override;
            void getAnimationPropertyValue(int propertyId, AnimationValue* value) override;
            void setAnimationPropertyValue(int propertyId, AnimationValue* value, float blendWeight = 1.0f) override;

        private:
            Overlay();
            ~Overlay() override;
            Overlay(const Overlay&) = delete;
            Overlay& operator=(const Overlay&) = delete;

            Skin* _skin;
            ThemeImage* _cursor;
            ImageList* _imageList;
            Font* _font;
            unsigned int _fontSize;
            Font::Justify _alignment;
            bool _textRightToLeft;
            Vector4 _textColor;
            float _opacity;
        };

        // Takes over the overlay references it is given.
        Style(Theme* theme, const char* id, float tw, float th, const Margin& margin, const Padding& padding,
              Overlay* normal, Overlay* focus, Overlay* active, Overlay* disabled, Overlay* hover);
        // Separate deep copies of the overlays, even where the source shares one.
        Style(const Style& copy);
        ~Style();
        Style& operator=(const Style&) = delete;

        Theme* getTheme() const { return _theme; }
        const char* getId() const { return _id.c_str(); }
        Overlay* getOverlay(OverlayType type) const { return _overlays[type]; }
        const Margin& getMargin() const { return _margin; }
        void setMargin(float top, float bottom, float left, float right) { _margin = Margin(top, bottom, left, right); }
        const Padding& getPadding() const { return _padding; }
        void setPadding(float top, float bottom, float left, float right)
        {
            _padding = Padding(top, bottom, left, right);
        }

    private:
        Theme* _theme;
        std::string _id;
        float _tw, _th;
        Margin _margin;
        Padding _padding;
        Overlay* _overlays[OVERLAY_MAX];
    };

    // The theme of exactly this path with one more reference, a newly read
    // one, or null (unreadable file, not a theme, or no texture).
    static Theme* create(const char* path);
    // No reference added.
    static Theme* getDefault();
    // Drops the default theme (game shut-down).
    static void finalize();

    // Ids compared without letter case.
    Style* getStyle(const char* id) const;
    Style* getEmptyStyle();
    SpriteBatch* getSpriteBatch() const { return _spriteBatch; }
    ThemeImage* getEmptyImage() const { return _emptyImage; }
    const char* getPath() const { return _path.c_str(); }
    Texture* getTexture() const { return _texture; }

    // Fills each output whose key names an entry of the theme.
    void lookUpSprites(const Properties* overlaySpace, ImageList** imageList, ThemeImage** cursor, Skin** skin);

private:
    Theme();
    ~Theme() override;
    Theme(const Theme&) = delete;
    Theme& operator=(const Theme&) = delete;

    // Texture, batch, reciprocals and empty image.
    bool setTexture(Texture* texture);
    static Theme* createBuiltIn();
    Style::Overlay* readOverlay(Properties* space, const Style::Overlay* normal);

    std::string _path;
    Texture* _texture;
    SpriteBatch* _spriteBatch;
    ThemeImage* _emptyImage;
    std::vector<Style*> _styles;
    std::vector<ThemeImage*> _images;
    std::vector<ImageList*> _imageLists;
    std::vector<Skin*> _skins;
    std::set<Font*> _fonts;
    float _tw, _th;
};

}  // namespace gameplay
