/*
 * Makes a focusable label that carries a gamepad button mapping, taken from a "mapping" property
 * when present and otherwise left at BUTTON_A. It also supplies shared pieces for check-box style
 * subclasses: sizeAroundImage during bounds updates, moveTextPastImage once absolute bounds are
 * placed, and drawStateImage when images are drawn.
 */
#include "ui/Button.h"

#include <algorithm>

#include "core/Properties.h"
#include "graphics/SpriteBatch.h"
#include "ui/Form.h"

namespace gameplay {

Button::Button() : _mapping(Gamepad::BUTTON_A)
{
    _canFocus = true;
}

Button* Button::create(Theme::Style* style, Properties* properties)
{
    return initialized(new Button(), "Button", style, properties);
}

void Button::initialize(const char* typeName, Theme::Style* style, Properties* properties)
{
    Label::initialize(typeName, style, properties);
    if (properties && properties->exists("mapping"))
        _mapping = Gamepad::getButtonMappingFromString(properties->getString("mapping"));
}

void Button::sizeAroundImage(const char* onImage, const char* offImage, bool on)
{
    // Height grows to fit the image inside border and padding but never shrinks: borders 1 + 1,
    // padding 2 + 2 and a 16-pixel image give 22. Width is the square's side, a 5-pixel gap, then
    // the text.
    if (_autoSize & AUTO_SIZE_HEIGHT) {
        const Theme::Border border = getBorder(NORMAL);
        const Theme::Padding& padding = getPadding();
        const float imageHeight = getImageRegion(on ? onImage : offImage, NORMAL).height;
        const float height = border.top + border.bottom + padding.top + padding.bottom + imageHeight;
        setHeightInternal(std::max(_bounds.height, height));
    }
    if (_autoSize & AUTO_SIZE_WIDTH)
        setWidthInternal(_bounds.height + 5 + textWidth());
}

void Button::moveTextPastImage()
{
    _textBounds.x += _bounds.height + 5;
}

unsigned int Button::drawStateImage(Form* form, Theme::ThemeImage* image)
{
    // Returns 1 when an image is drawn and 0 without one, so callers can add it to a draw count.
    if (!image)
        return 0;
    SpriteBatch* batch = _style->getTheme()->getSpriteBatch();
    startBatch(form, batch);
    Vector4 color = image->getColor();
    color.w *= _opacity;
    const Theme::UVs& uvs = image->getUVs();
    const float side = _viewportBounds.height;
    batch->draw(_viewportBounds.x, _viewportBounds.y, side, side, uvs.u1, uvs.v1, uvs.u2, uvs.v2, color,
                _viewportClipBounds);
    finishBatch(form, batch);
    return 1;
}

}  // namespace gameplay
