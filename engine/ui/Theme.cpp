/*
 * Loads UI themes from Properties descriptions and builds their parts: atlas images, image lists,
 * nine-patch skins, and styles that hold margin, padding and one overlay per control state.
 * Theme::create first looks for a theme already loaded from the same path, then reads the root
 * "theme" namespace, creates the atlas texture and its sprite batch, and walks the namespaces
 * twice: once for images, lists and skins, then for styles. Styles refer to sprites by id, so they
 * can appear anywhere in the file. State overlays inherit unset fields from the style's normal
 * overlay. The file-level cache list and default-theme pointer are kept in step by the theme's
 * destructor.
 */
#include "ui/Theme.h"

#include <algorithm>
#include <memory>
#include <strings.h>

#include "core/Base.h"
#include "core/FileSystem.h"
#include "core/Properties.h"
#include "game/GameLink.h"
#include "graphics/SpriteBatch.h"
#include "graphics/Texture.h"

namespace gameplay {

namespace {

// Not owning: a theme leaves the list when it is destroyed.
std::vector<Theme*> loadedThemes;
// Set by getDefault and dropped by finalize; the destructor clears it when this theme dies first.
Theme* defaultTheme = nullptr;

// Namespace names match without letter case, so "Style" and "style" both count.
bool named(const Properties* space, const char* name)
{
    return strcasecmp(space->getNamespace(), name) == 0;
}

// Returns early on the same pointer, so reassigning an object whose last reference is held by this
// slot does not release it. Either side may be null.
template <class T>
void replaceRef(T*& slot, T* value)
{
    if (slot == value)
        return;
    if (value)
        value->addRef();
    if (slot)
        slot->release();
    slot = value;
}

// SideRegions takes top, bottom, left, right in that order, which differs from the usual left/top
// order.
Theme::SideRegions readSides(const Properties* space)
{
    return Theme::SideRegions(space->getFloat("top"), space->getFloat("bottom"), space->getFloat("left"),
                              space->getFloat("right"));
}

// Gives the fallback both when the key is absent and when its value does not parse as a color.
Vector4 colorOr(const Properties* space, const char* name, const Vector4& fallback)
{
    Vector4 color;
    return space->exists(name) && space->getColor(name, &color) ? color : fallback;
}

// Trilinear minification and linear magnification. Clamping u and v stops sprites that touch the
// atlas edge from sampling the opposite edge.
void setupSampler(SpriteBatch* batch)
{
    batch->getSampler()->setFilterMode(GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR);
    batch->getSampler()->setWrapMode(GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_REPEAT);
}

}  // namespace

// --- shared value types ---

Theme::UVs Theme::UVs::fromRegion(const Rectangle& region, float tw, float th)
{
    // tw and th are the reciprocals of the atlas width and height. Example: on a 512×256 atlas,
    // region x=32, y=0, 32×64 gives u1=0.0625, u2=0.125, v1=1 and v2=1−64/256=0.75.
    return UVs(region.x * tw, 1 - region.y * th, (region.x + region.width) * tw, 1 - (region.y + region.height) * th);
}

const Theme::SideRegions& Theme::SideRegions::empty()
{
    // A single all-zero instance, returned by reference to every overlay without a skin.
    static const SideRegions none;
    return none;
}

// --- images, lists and skins ---

Theme::ThemeImage::ThemeImage(float tw, float th, const Rectangle& region, const Vector4& color)
    : _uvs(UVs::fromRegion(region, tw, th)), _region(region), _color(color)
{
}

// The "region" vector is read as x, y, width, height. The color falls back to defaultColor, which
// is the list's color for list entries and white for top-level images.
Theme::ThemeImage* Theme::ThemeImage::create(float tw, float th, Properties* properties, const Vector4& defaultColor)
{
    Vector4 regionVector;
    properties->getVector4("region", &regionVector);
    const Rectangle region(regionVector.x, regionVector.y, regionVector.z, regionVector.w);
    ThemeImage* image = new ThemeImage(tw, th, region, colorOr(properties, "color", defaultColor));
    image->_id = properties->getId();
    return image;
}

Theme::ImageList::ImageList(const Vector4& color) : _color(color)
{
}

// Each image is copied with new, so the copy owns independent images that its destructor releases.
Theme::ImageList::ImageList(const ImageList& copy) : Ref(copy), _id(copy._id), _color(copy._color)
{
    for (const ThemeImage* image : copy._images) {
        ThemeImage* clone = new ThemeImage(*image);
        _images.push_back(clone);
    }
}

Theme::ImageList::~ImageList()
{
    for (ThemeImage* image : _images)
        image->release();
}

// Every nested namespace becomes an image, whatever its name. An image without its own color takes
// the list's color, which defaults to white.
Theme::ImageList* Theme::ImageList::create(float tw, float th, Properties* properties)
{
    ImageList* list = new ImageList(colorOr(properties, "color", Vector4::one()));
    list->_id = properties->getId();
    properties->rewind();
    while (Properties* space = properties->getNextNamespace())
        list->_images.push_back(ThemeImage::create(tw, th, space, list->_color));
    return list;
}

// A linear search in which the first of any duplicate ids wins. A null id finds nothing.
Theme::ThemeImage* Theme::ImageList::getImage(const char* imageId) const
{
    if (!imageId)
        return nullptr;
    for (ThemeImage* image : _images) {
        if (strcasecmp(image->getId(), imageId) == 0)
            return image;
    }
    return nullptr;
}

// _border is set in the initializer list before setRegion runs, because setRegion reads it to
// place the inner cuts.
Theme::Skin::Skin(float tw, float th, const Rectangle& region, const Border& border, const Vector4& color)
    : _border(border), _color(color), _tw(tw), _th(th)
{
    setRegion(region, tw, th);
}

Theme::Skin* Theme::Skin::create(const char* id, float tw, float th, const Rectangle& region, const Border& border,
                                 const Vector4& color)
{
    Skin* skin = new Skin(tw, th, region, border, color);
    skin->_id = id ? id : "";
    return skin;
}

// Cuts the region into a 3×3 grid whose index row*3+column follows the Part order. Example: a
// 32×32 region at 0,0 with an 8-pixel border on a 64×64 atlas gives us = 0, 0.125, 0.375, 0.5 and
// vs = 1, 0.875, 0.625, 0.5, so CENTER spans u 0.125–0.375.
void Theme::Skin::setRegion(const Rectangle& region, float tw, float th)
{
    _region = region;
    _tw = tw;
    _th = th;
    const float us[4] = {region.x * tw, (region.x + _border.left) * tw, (region.x + region.width - _border.right) * tw,
                         (region.x + region.width) * tw};
    const float vs[4] = {1 - region.y * th, 1 - (region.y + _border.top) * th,
                         1 - (region.y + region.height - _border.bottom) * th, 1 - (region.y + region.height) * th};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            _uvs[row * 3 + column] = UVs(us[column], vs[row], us[column + 1], vs[row + 1]);
}

// --- overlays and styles ---

Theme::Style::Overlay::Overlay()
    : _skin(nullptr), _cursor(nullptr), _imageList(nullptr), _font(nullptr), _fontSize(0),
      _alignment(Font::ALIGN_TOP_LEFT), _textRightToLeft(false), _textColor(1, 1, 1, 1), _opacity(1.0f)
{
}

// Routes each held reference through replaceRef with null, which releases it when present.
Theme::Style::Overlay::~Overlay()
{
    replaceRef<Skin>(_skin, nullptr);
    replaceRef<ThemeImage>(_cursor, nullptr);
    replaceRef<ImageList>(_imageList, nullptr);
    replaceRef<Font>(_font, nullptr);
}

Theme::Style::Overlay* Theme::Style::Overlay::create()
{
    return new Overlay();
}

// The copies of skin, cursor and list are stored directly rather than through the setters, so the
// overlay keeps the reference each was created with. The font is shared and goes through setFont,
// which adds a reference.
Theme::Style::Overlay* Theme::Style::Overlay::clone() const
{
    Overlay* copy = new Overlay();
    if (_skin)
        copy->_skin = new Skin(*_skin);
    if (_cursor)
        copy->_cursor = new ThemeImage(*_cursor);
    if (_imageList)
        copy->_imageList = new ImageList(*_imageList);
    copy->setFont(_font);
    copy->_fontSize = _fontSize;
    copy->_alignment = _alignment;
    copy->_textRightToLeft = _textRightToLeft;
    copy->_textColor = _textColor;
    copy->_opacity = _opacity;
    return copy;
}

void Theme::Style::Overlay::setSkin(Skin* skin) { replaceRef(_skin, skin); }
void Theme::Style::Overlay::setCursor(ThemeImage* cursor) { replaceRef(_cursor, cursor); }
void Theme::Style::Overlay::setImageList(ImageList* imageList) { replaceRef(_imageList, imageList); }
void Theme::Style::Overlay::setFont(Font* font) { replaceRef(_font, font); }

const Theme::Border& Theme::Style::Overlay::getBorder() const
{
    return _skin ? _skin->getBorder() : SideRegions::empty();
}

const Rectangle& Theme::Style::Overlay::getImageRegion(const char* id) const
{
    static const Rectangle empty;
    ThemeImage* image = _imageList ? _imageList->getImage(id) : nullptr;
    return image ? image->getRegion() : empty;
}

// Opacity is the only animatable property and has one component. Any other id reports the unsigned
// maximum.
unsigned int Theme::Style::Overlay::getAnimationPropertyComponentCount(int propertyId) const
{
    return propertyId == ANIMATE_OPACITY ? 1 : static_cast<unsigned int>(-1);
}

void Theme::Style::Overlay::getAnimationPropertyValue(int propertyId, AnimationValue* value)
{
    if (propertyId == ANIMATE_OPACITY)
        value->setFloat(0, _opacity);
}

// Blends from the current opacity toward the animated value. A weight of 1 sets the value
// outright; 0.5 lands midway.
void Theme::Style::Overlay::setAnimationPropertyValue(int propertyId, AnimationValue* value, float blendWeight)
{
    if (propertyId == ANIMATE_OPACITY)
        _opacity = Curve::lerp(blendWeight, _opacity, value->getFloat(0));
}

// The overlays are stored in OverlayType order, and the style takes over the references it is
// handed.
Theme::Style::Style(Theme* theme, const char* id, float tw, float th, const Margin& margin, const Padding& padding,
                    Overlay* normal, Overlay* focus, Overlay* active, Overlay* disabled, Overlay* hover)
    : _theme(theme), _id(id ? id : ""), _tw(tw), _th(th), _margin(margin), _padding(padding),
      _overlays{normal, focus, active, disabled, hover}
{
}

// Each non-null slot is cloned on its own, so focus and disabled slots that share the normal
// overlay become three separate copies.
Theme::Style::Style(const Style& copy)
    : _theme(copy._theme), _id(copy._id), _tw(copy._tw), _th(copy._th), _margin(copy._margin),
      _padding(copy._padding), _overlays{}
{
    for (int i = 0; i < OVERLAY_MAX; ++i)
        _overlays[i] = copy._overlays[i] ? copy._overlays[i]->clone() : nullptr;
}

// Releases once per slot, which matches the extra reference taken for each slot that shares an
// overlay in create and getEmptyStyle.
Theme::Style::~Style()
{
    for (Overlay* overlay : _overlays) {
        if (overlay)
            overlay->release();
    }
}

// --- the theme ---

Theme::Theme() : _texture(nullptr), _spriteBatch(nullptr), _emptyImage(nullptr), _tw(1), _th(1)
{
}

// Styles are deleted rather than released. Leaving loadedThemes makes a later create of the same
// path read the file again.
Theme::~Theme()
{
    for (Style* style : _styles)
        delete style;
    for (ThemeImage* image : _images)
        image->release();
    for (ImageList* list : _imageLists)
        list->release();
    for (Skin* skin : _skins)
        skin->release();
    delete _spriteBatch;
    if (_texture)
        _texture->release();
    const auto it = std::find(loadedThemes.begin(), loadedThemes.end(), this);
    if (it != loadedThemes.end())
        loadedThemes.erase(it);
    if (_emptyImage)
        _emptyImage->release();
    if (defaultTheme == this)
        defaultTheme = nullptr;
    _fonts.clear();
}

// Takes over the texture reference. _tw and _th become reciprocals used for all UV math. The empty
// image has a zero region and a transparent color.
bool Theme::setTexture(Texture* texture)
{
    _texture = texture;
    _spriteBatch = SpriteBatch::create(texture);
    if (!_spriteBatch)
        return false;
    setupSampler(_spriteBatch);
    _tw = 1.0f / static_cast<float>(texture->getWidth());
    _th = 1.0f / static_cast<float>(texture->getHeight());
    _emptyImage = new ThemeImage(_tw, _th, Rectangle(), Vector4::zero());
    return true;
}

// With normal null (the normal state itself), missing fields take defaults: black text and opacity
// 1. Otherwise a missing field copies normal's. Example: a stateFocus that sets only textColor
// keeps normal's font, size, alignment and sprites.
Theme::Style::Overlay* Theme::readOverlay(Properties* space, const Style::Overlay* normal)
{
    // Held until it is read whole: a value that does not parse is fatal.
    RefHolder<Style::Overlay> overlay(Style::Overlay::create());
    const bool inherit = normal != nullptr;
    if (space->exists("textColor") || !inherit)
        overlay->setTextColor(colorOr(space, "textColor", Vector4(0, 0, 0, 1)));
    else
        overlay->setTextColor(normal->getTextColor());

    Font* font = nullptr;
    std::string fontPath;
    if (space->exists("font") && space->getPath("font", &fontPath))
        font = Font::create(fontPath.c_str());
    // The created font carries one reference. setFont adds the overlay's own, _fonts records the
    // pointer, and release drops the creation reference.
    if (font) {
        overlay->setFont(font);
        _fonts.insert(font);
        font->release();
    } else if (inherit) {
        overlay->setFont(normal->getFont());
    }

    overlay->setFontSize(space->exists("fontSize") || !inherit ? static_cast<unsigned int>(space->getInt("fontSize"))
                                                               : normal->getFontSize());
    overlay->setTextAlignment(space->exists("textAlignment") || !inherit
                                  ? Font::getJustify(space->getString("textAlignment"))
                                  : normal->getTextAlignment());
    overlay->setTextRightToLeft(space->exists("rightToLeft") || !inherit ? space->getBool("rightToLeft")
                                                                         : normal->getTextRightToLeft());
    // Opacity is the explicit value if given, otherwise normal's, otherwise 1.
    overlay->setOpacity(space->exists("opacity") ? space->getFloat("opacity") : inherit ? normal->getOpacity() : 1.0f);

    // Starts from normal's sprites, so lookUpSprites replaces only those this state names. An id
    // that matches nothing keeps the inherited sprite.
    ImageList* imageList = inherit ? normal->getImageList() : nullptr;
    ThemeImage* cursor = inherit ? normal->getCursor() : nullptr;
    Skin* skin = inherit ? normal->getSkin() : nullptr;
    lookUpSprites(space, &imageList, &cursor, &skin);
    overlay->setImageList(imageList);
    overlay->setCursor(cursor);
    overlay->setSkin(skin);
    return overlay.release();
}

Theme* Theme::create(const char* path)
{
    if (!path)
        return nullptr;
    // Paths compare exactly and with case, unlike style and sprite ids.
    for (Theme* theme : loadedThemes) {
        if (theme->_path == path) {
            theme->addRef();
            return theme;
        }
    }
    // The description and the theme are owned here until the theme is
    // whole: reading its parts may end in a fatal error.
    const std::unique_ptr<Properties> properties(Properties::create(path));
    if (!properties)
        return nullptr;
    Properties* root = properties.get();
    // When the root itself is unnamed, the first nested namespace must be the theme.
    if (!*properties->getNamespace()) {
        properties->rewind();
        root = properties->getNextNamespace();
    }
    std::string texturePath;
    if (!root || !named(root, "theme") || !root->getPath("texture", &texturePath))
        return nullptr;
    // A theme without its atlas is no theme: the caller falls back to the default.
    Texture* texture = Texture::create(texturePath.c_str(), true);
    if (!texture)
        return nullptr;
    RefHolder<Theme> theme(new Theme());
    theme->_path = path;
    // On failure, the holder releases the half-built theme.
    if (!theme->setTexture(texture))
        return nullptr;

    // First pass: sprites only, so that styles read later can find them by id.
    root->rewind();
    while (Properties* space = root->getNextNamespace()) {
        if (named(space, "image")) {
            theme->_images.push_back(ThemeImage::create(theme->_tw, theme->_th, space, Vector4::one()));
        } else if (named(space, "imageList")) {
            theme->_imageLists.push_back(ImageList::create(theme->_tw, theme->_th, space));
        } else if (named(space, "skin")) {
            // Only the skin's first nested namespace is checked for a border. A border placed
            // after another namespace is ignored and the border stays all zero.
            Border border;
            space->rewind();
            Properties* first = space->getNextNamespace();
            if (first && named(first, "border"))
                border = readSides(first);
            Vector4 regionVector;
            space->getVector4("region", &regionVector);
            const Rectangle region(regionVector.x, regionVector.y, regionVector.z, regionVector.w);
            theme->_skins.push_back(Skin::create(space->getId(), theme->_tw, theme->_th, region, border,
                                                 colorOr(space, "color", Vector4::one())));
        }
    }

    root->rewind();
    while (Properties* space = root->getNextNamespace()) {
        if (!named(space, "style"))
            continue;
        // The style's overlays, held until the style takes them over.
        RefHolder<Style::Overlay> overlays[Style::OVERLAY_MAX];
        space->rewind();
        // Only the first stateNormal is read; it must exist before the other states so they can
        // inherit from it.
        while (Properties* inner = space->getNextNamespace()) {
            if (named(inner, "stateNormal")) {
                overlays[0].reset(theme->readOverlay(inner, nullptr));
                break;
            }
        }
        // A style without stateNormal gets a default overlay, so normal is never null below.
        if (!overlays[0])
            overlays[0].reset(Style::Overlay::create());
        Style::Overlay* normal = overlays[0].get();

        Margin margin;
        Padding padding;
        const struct {
            const char* name;
            Style::OverlayType type;
        } states[] = {{"stateFocus", Style::OVERLAY_FOCUS},
                      {"stateActive", Style::OVERLAY_ACTIVE},
                      {"stateDisabled", Style::OVERLAY_DISABLED},
                      {"stateHover", Style::OVERLAY_HOVER}};
        space->rewind();
        // stateNormal is not in states and is skipped here. A repeated state replaces the earlier
        // overlay through reset.
        while (Properties* inner = space->getNextNamespace()) {
            if (named(inner, "margin")) {
                margin = readSides(inner);
            } else if (named(inner, "padding")) {
                padding = readSides(inner);
            } else {
                for (const auto& state : states) {
                    if (named(inner, state.name))
                        overlays[state.type].reset(theme->readOverlay(inner, normal));
                }
            }
        }
        // Missing focus and disabled states share the normal overlay with one extra reference
        // each. Missing active and hover stay null.
        for (Style::OverlayType shared : {Style::OVERLAY_FOCUS, Style::OVERLAY_DISABLED}) {
            if (!overlays[shared]) {
                normal->addRef();
                overlays[shared].reset(normal);
            }
        }
        // Releasing the holders hands their references to the Style.
        theme->_styles.push_back(new Style(theme.get(), space->getId(), theme->_tw, theme->_th, margin, padding,
                                           overlays[0].release(), overlays[1].release(), overlays[2].release(),
                                           overlays[3].release(), overlays[4].release()));
    }
    // The theme is cached only once it is complete.
    loadedThemes.push_back(theme.get());
    return theme.release();
}

Theme* Theme::createBuiltIn()
{
    // A 1×1 transparent atlas. The built-in theme has no styles until getEmptyStyle adds one.
    const unsigned char pixel[4] = {0, 0, 0, 0};
    Texture* texture = Texture::create(GL_RGBA, 1, 1, pixel, false);
    if (!texture)
        return nullptr;
    Theme* theme = new Theme();
    if (!theme->setTexture(texture)) {
        delete theme;
        return nullptr;
    }
    return theme;
}

// The configured path is used only if the file exists. A failed load falls back to the built-in
// theme. No reference is added; finalize drops the one held here.
Theme* Theme::getDefault()
{
    if (defaultTheme)
        return defaultTheme;
    if (Properties* config = GameLink::getConfig()) {
        const Properties* ui = config->getNamespace("ui", true);
        const char* path = ui ? ui->getString("theme") : nullptr;
        if (path && FileSystem::fileExists(path))
            defaultTheme = create(path);
    }
    if (!defaultTheme)
        defaultTheme = createBuiltIn();
    return defaultTheme;
}

void Theme::finalize()
{
    if (defaultTheme)
        defaultTheme->release();
    defaultTheme = nullptr;
}

Theme::Style* Theme::getStyle(const char* id) const
{
    if (!id)
        return nullptr;
    for (Style* style : _styles) {
        if (strcasecmp(style->getId(), id) == 0)
            return style;
    }
    return nullptr;
}

Theme::Style* Theme::getEmptyStyle()
{
    // Later calls find the style by its id instead of adding another.
    if (Style* style = getStyle("EMPTY_STYLE"))
        return style;
    Style::Overlay* overlay = Style::Overlay::create();
    // One overlay fills the normal, focus and disabled slots, so it needs three references in all,
    // which ~Style releases one per slot.
    overlay->addRef();
    overlay->addRef();
    Style* style = new Style(this, "EMPTY_STYLE", _tw, _th, Margin(), Padding(), overlay, overlay, nullptr, overlay,
                             nullptr);
    _styles.push_back(style);
    return style;
}

// Outputs stay untouched when a key is absent or names no entry. The lambda returns the vector's
// element type, and the first case-insensitive match wins.
void Theme::lookUpSprites(const Properties* overlaySpace, ImageList** imageList, ThemeImage** cursor, Skin** skin)
{
    auto find = [](const auto& list, const char* id) -> typename std::decay_t<decltype(list)>::value_type {
        for (const auto& entry : list) {
            if (strcasecmp(entry->getId(), id) == 0)
                return entry;
        }
        return nullptr;
    };
    if (const char* id = overlaySpace->getString("imageList")) {
        if (ImageList* found = find(_imageLists, id))
            *imageList = found;
    }
    if (const char* id = overlaySpace->getString("cursor")) {
        if (ThemeImage* found = find(_images, id))
            *cursor = found;
    }
    if (const char* id = overlaySpace->getString("skin")) {
        if (Skin* found = find(_skins, id))
            *skin = found;
    }
}

}  // namespace gameplay
