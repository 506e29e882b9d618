/*
 * Shows one text string in its state's font and keeps its size in step with that text. The state
 * update caches the font and the per-frame update the colour. The bounds update sizes an
 * auto-sized label from the measured text, and the absolute-bounds update snaps the text's origin
 * to whole pixels. Nothing is drawn until a state update has supplied a font.
 */
#include "ui/Label.h"

#include "core/Base.h"
#include "core/Properties.h"
#include "graphics/SpriteBatch.h"
#include "ui/Form.h"
#include "ui/PixelBound.h"

namespace gameplay {

Label::Label() : _font(nullptr)
{
}

Label* Label::create(Theme::Style* style, Properties* properties)
{
    return initialized(new Label(), "Label", style, properties);
}

void Label::initialize(const char* typeName, Theme::Style* style, Properties* properties)
{
    Control::initialize(typeName, style, properties);
    // Only a present "text" key sets the text, so a label made without one keeps the empty
    // default.
    if (properties && properties->exists("text"))
        setText(properties->getString("text"));
}

void Label::addListener(Listener* listener, int eventFlags)
{
    // A label raises neither text nor value changes, so asking for either is reported through
    // ENGINE_FATAL before the base registers the listener.
    if (eventFlags & Listener::TEXT_CHANGED)
        ENGINE_FATAL("TEXT_CHANGED event is not applicable to this control.");
    if (eventFlags & Listener::VALUE_CHANGED)
        ENGINE_FATAL("VALUE_CHANGED event is not applicable to this control.");
    Control::addListener(listener, eventFlags);
}

void Label::setText(const char* text)
{
    // A null text counts as empty. An unchanged text leaves the bounds alone, and only an
    // auto-sized label is marked for a new layout.
    const std::string value = text ? text : "";
    if (value != _text) {
        _text = value;
        if (_autoSize != AUTO_SIZE_NONE)
            _dirtyBits |= DIRTY_BOUNDS;
    }
}

void Label::update(float elapsedTime)
{
    Control::update(elapsedTime);
    _textColor = getTextColor(getState());
    // Recomputed on every update so that a change of state or opacity reaches the next draw; an
    // opacity of 0.5 halves the alpha.
    _textColor.w *= _opacity;
}

void Label::updateState(State state)
{
    Control::updateState(state);
    _font = getFont(state);
}

void Label::updateBounds()
{
    Control::updateBounds();
    if (_autoSize == AUTO_SIZE_NONE || !_font)
        return;
    if (_autoSize & AUTO_SIZE_WIDTH)
        setWidthInternal(textWidth());
    if (_autoSize & AUTO_SIZE_HEIGHT)
        setHeightInternal(textHeight());
}

float Label::textWidth() const
{
    unsigned int w = 0, h = 0;
    if (_font)
        _font->measureText(_text.c_str(), getFontSize(NORMAL), &w, &h);
    const Theme::Border border = getBorder(NORMAL);
    const Theme::Padding& padding = getPadding();
    return static_cast<float>(w) + border.left + border.right + padding.left + padding.right;
}

float Label::textHeight() const
{
    unsigned int w = 0, h = 0;
    if (_font)
        _font->measureText(_text.c_str(), getFontSize(NORMAL), &w, &h);
    const Theme::Border border = getBorder(NORMAL);
    const Theme::Padding& padding = getPadding();
    return static_cast<float>(h) + border.top + border.bottom + padding.top + padding.bottom;
}

void Label::updateAbsoluteBounds(const Vector2& offset)
{
    Control::updateAbsoluteBounds(offset);
    // Only the origin is bounded and truncated to whole pixels, so text never starts between
    // pixels; the width and height are kept as they are.
    _textBounds = Rectangle(static_cast<float>(pixelsToInt(_viewportBounds.x)),
                            static_cast<float>(pixelsToInt(_viewportBounds.y)), _viewportBounds.width,
                            _viewportBounds.height);
}

unsigned int Label::drawText(Form* form, const Rectangle&)
{
    return drawTextAs(form, _text);
}

unsigned int Label::drawTextAs(Form* form, const std::string& text)
{
    // Returns the number of batches drawn, 0 or 1, so callers can add it to their own count.
    if (text.empty() || !_font)
        return 0;
    const State state = getState();
    const unsigned int size = getFontSize(state);
    SpriteBatch* batch = _font->getSpriteBatch(size);
    startBatch(form, batch);
    _font->drawText(text.c_str(), _textBounds, _textColor, size, getTextAlignment(state), true,
                    getTextRightToLeft(state), _viewportClipBounds);
    finishBatch(form, batch);
    return 1;
}

}  // namespace gameplay
