/*
 * Keeps a float value in [min, max] that the pointer, the arrow keys, the mouse wheel and a
 * gamepad stick can move. Every change goes through setValue, which clamps the value, notifies
 * listeners when it changes and refreshes the value text. Pointer, wheel and stepped stick moves
 * are first rounded to the step by quantised. The state update caches the four images, the bounds
 * update makes room for the track and the value text, and drawing centres the track, caps and
 * marker in the band the texts leave free.
 */
#include "ui/Slider.h"

#include <algorithm>
#include <cstdio>

#include "core/Base.h"
#include "core/Properties.h"
#include "graphics/SpriteBatch.h"
#include "input/Gamepad.h"
#include "ui/Container.h"
#include "ui/Form.h"

namespace gameplay {

namespace {
const int KEY_LEFT_ARROW = 4177;
const int KEY_RIGHT_ARROW = 4179;
const int kMaxPrecision = 16;
}  // namespace

Slider::Slider()
    : _min(0), _max(0), _step(0), _value(0), _gamepadValue(0), _minImage(nullptr), _maxImage(nullptr),
      _trackImage(nullptr), _markerImage(nullptr), _valueTextVisible(false),
      _valueTextAlignment(Font::ALIGN_BOTTOM_HCENTER), _valueTextPrecision(0), _trackHeight(0),
      _gamepadAccumulatedValue(0)
{
    _canFocus = true;
}

Slider* Slider::create(Theme::Style* style, Properties* properties)
{
    return initialized(new Slider(), "Slider", style, properties);
}

void Slider::initialize(const char* typeName, Theme::Style* style, Properties* properties)
{
    Label::initialize(typeName, style, properties);
    if (properties) {
        _min = properties->getFloat("min");
        _max = properties->getFloat("max");
        _value = properties->getFloat("value");
        _step = properties->getFloat("step");
        _valueTextVisible = properties->getBool("valueTextVisible");
        setValueTextPrecision(properties->getInt("valueTextPrecision"));
        if (properties->exists("valueTextAlignment"))
            _valueTextAlignment = Font::getJustify(properties->getString("valueTextAlignment"));
    }
    // This runs even without properties, so the value is always clamped and its text formatted
    // once.
    setValue(_value);
}

void Slider::addListener(Listener* listener, int eventFlags)
{
    if (eventFlags & Listener::TEXT_CHANGED)
        ENGINE_FATAL("TEXT_CHANGED event is not applicable to Slider.");
    Control::addListener(listener, eventFlags);
}

void Slider::setValue(float value)
{
    if (value < _min)
        value = _min;
    else if (value > _max)
        value = _max;
    // The value is clamped before the comparison, so a value beyond the range that clamps to the
    // current one sends no event.
    if (value != _value) {
        _value = value;
        notifyListeners(Listener::VALUE_CHANGED);
    }
    if (_valueTextVisible)
        formatValueText();
}

void Slider::formatValueText()
{
    // The precision is bounded, and no double has more than 309 digits
    // before the point, so the text always fits and is never cut.
    char text[400];
    const int precision = std::clamp(_valueTextPrecision, 0, kMaxPrecision);
    std::snprintf(text, sizeof text, "%.*f", precision, static_cast<double>(_value));
    _valueText = text;
}

void Slider::setValueTextVisible(bool visible)
{
    if (visible != _valueTextVisible) {
        _valueTextVisible = visible;
        _dirtyBits |= DIRTY_BOUNDS;
        if (visible)
            formatValueText();
    }
}

void Slider::setValueTextPrecision(int precision)
{
    _valueTextPrecision = std::clamp(precision, 0, kMaxPrecision);
}

float Slider::quantised(float value) const
{
    // A step of zero or less turns off rounding. The grid counts from zero, not from min: a step
    // of 0.25 turns 0.6 into round(2.4) * 0.25 = 0.5.
    if (_step <= 0)
        return value;
    // In double and without an int in between: a value far beyond the step
    // cannot overflow; setValue clamps the result.
    return static_cast<float>(std::round(static_cast<double>(value) / _step) * _step);
}

bool Slider::touchEvent(int evt, int x, int, unsigned int)
{
    // Event 0 always moves the value; event 2 moves it only while the slider is active.
    if (evt == 0 || (evt == 2 && _state == ACTIVE)) {
        const float markerWidth = _markerImage ? _markerImage->getRegion().width : 0.0f;
        const float track = _viewportBounds.width - markerWidth;
        // A track of no width has one place: the minimum.
        float t = track > 0 ? (static_cast<float>(x) - markerWidth * 0.5f) / track : 0.0f;
        // With a width of 200 and a marker 20 wide, the track is 180, so x = 100 gives t = 90 /
        // 180 = 0.5, the middle of the range.
        t = std::clamp(t, 0.0f, 1.0f);
        setValue(quantised(_min + (_max - _min) * t));
        return true;
    }
    return false;
}

bool Slider::keyEvent(int evt, int key)
{
    if (evt != 0)
        return false;
    if (key == KEY_LEFT_ARROW) {
        // A press moves one step, or half a percent of the range when there is no step (0.5 for a
        // range of 100). Arrow moves are clamped but not rounded to the step.
        float v = _step > 0 ? _value - _step : _value - (_max - _min) * 0.005f;
        if (v < _min)
            v = _min;
        setValue(v);
        return true;
    }
    if (key == KEY_RIGHT_ARROW) {
        float v = _step > 0 ? _value + _step : _value + (_max - _min) * 0.005f;
        if (v > _max)
            v = _max;
        setValue(v);
        return true;
    }
    return false;
}

bool Slider::mouseEvent(int evt, int, int, int wheelDelta)
{
    if (evt != 8 || !hasFocus())
        return false;
    // Inside any scrolling container the wheel is left to scroll that container.
    for (Container* c = _parent; c; c = c->getParent()) {
        if (c->getScrollMode() != Container::SCROLL_NONE)
            return false;
    }
    // Each wheel unit moves a tenth of the range, and the result is then rounded to the step.
    setValue(quantised(_value + (_max - _min) * 0.1f * static_cast<float>(wheelDelta)));
    return true;
}

bool Slider::gamepadJoystickEvent(Gamepad* gamepad, unsigned int index)
{
    if (index != 1)
        return false;
    // Stepped stick motion restarts from the current value.
    _gamepadAccumulatedValue = _value;
    // A pad without a second stick leaves the value at rest.
    Vector2 stick(0, 0);
    if (gamepad)
        gamepad->getJoystickValues(1, &stick);
    // Only the x axis of stick 1 counts. update keeps applying it each frame until a later event
    // brings it back to 0.
    _gamepadValue = stick.x;
    return true;
}

void Slider::update(float elapsedTime)
{
    Label::update(elapsedTime);
    if (_gamepadValue != 0) {
        // The move is half a percent of the range times the stick, applied per update call and not
        // scaled by elapsedTime.
        const float d = (_max - _min) * 0.005f * _gamepadValue;
        if (_step > 0) {
            // The unrounded sum carries small moves across frames that rounding each frame would
            // undo. With a range of 100, a step of 1 and the stick at 0.5, each frame adds 0.25,
            // and on the second frame the sum reaches a half step and the value moves by one.
            _gamepadAccumulatedValue += d;
            setValue(quantised(_gamepadAccumulatedValue));
        } else {
            setValue(_value + d);
        }
    }
}

void Slider::updateState(State state)
{
    Label::updateState(state);
    _minImage = getImage("minCap", state);
    _maxImage = getImage("maxCap", state);
    _markerImage = getImage("marker", state);
    _trackImage = getImage("track", state);
}

void Slider::updateBounds()
{
    Label::updateBounds();
    _trackHeight = 0;
    // The track band is as tall as the tallest of the four images in the normal state.
    for (const char* id : {"minCap", "maxCap", "marker", "track"})
        _trackHeight = std::max(_trackHeight, getImageRegion(id, NORMAL).height);
    if (_autoSize & AUTO_SIZE_HEIGHT) {
        // From the text's height, not the current one: without a font the
        // label leaves the height as it was, and adding to it would grow
        // the slider with every layout.
        float height = textHeight() + _trackHeight;
        if (_valueTextVisible)
            height += static_cast<float>(getFontSize(NORMAL));
        setHeightInternal(height);
    }
}

unsigned int Slider::drawImages(Form* form, const Rectangle&)
{
    const Theme::ThemeImage* empty = _style->getTheme()->getEmptyImage();
    auto present = [&](const Theme::ThemeImage* image) { return image && image != empty; };
    // If any image is missing or is the theme's empty image, nothing at all is drawn.
    if (!present(_minImage) || !present(_maxImage) || !present(_markerImage) || !present(_trackImage))
        return 0;
    const State state = getState();
    const float fontSize = static_cast<float>(getFontSize(state));
    const Rectangle& v = _viewportBounds;
    // A font size of room is set aside for text. With no label text, only a shown value text takes
    // room, on the side its own alignment picks. A label and a value text together take both
    // sides. A label alone takes the side its alignment picks.
    float top = 0, height = v.height;
    if (_text.empty()) {
        if (_valueTextVisible) {
            top = fontSize;
            if (_valueTextAlignment & Font::ALIGN_BOTTOM) {
                height = v.height - fontSize;
                top = 0;
            }
        }
    } else if (_valueTextVisible) {
        top = fontSize;
        height = v.height - fontSize;
    } else {
        top = fontSize;
        if (getTextAlignment(state) & Font::ALIGN_BOTTOM) {
            height = v.height - fontSize;
            top = 0;
        }
    }
    // For a height of 60 and a font size of 20: text above gives 20 + 40 / 2 = 40, text below
    // gives 40 / 2 = 20, and both texts give 20 + 20 / 2 = 30.
    const float middle = v.y + top + (height - top) * 0.5f;

    SpriteBatch* batch = _style->getTheme()->getSpriteBatch();
    startBatch(form, batch);
    auto quad = [&](const Theme::ThemeImage* image, float x, float y, float w, float h) {
        Vector4 color = image->getColor();
        color.w *= _opacity;
        const Theme::UVs& uvs = image->getUVs();
        batch->draw(x, y, w, h, uvs.u1, uvs.v1, uvs.u2, uvs.v2, color, _viewportClipBounds);
    };
    const Rectangle& minCap = _minImage->getRegion();
    const Rectangle& maxCap = _maxImage->getRegion();
    const Rectangle& marker = _markerImage->getRegion();
    const Rectangle& track = _trackImage->getRegion();
    // The track fills the width between the two caps.
    quad(_trackImage, v.x + minCap.width, middle - track.height * 0.5f, v.width - minCap.width - maxCap.width,
         track.height);
    quad(_minImage, v.x, middle - minCap.height * 0.5f, minCap.width, minCap.height);
    quad(_maxImage, v.x + v.width - maxCap.width, middle - minCap.height * 0.5f, maxCap.width, maxCap.height);
    // A slider of no range keeps its marker at the start.
    const float range = _max - _min;
    const float t = range != 0 ? (_value - _min) / range : 0.0f;
    // The marker never leaves the bounds: at t = 0.5, in a width of 200 with a marker 20 wide, it
    // starts 90 in.
    quad(_markerImage, v.x + t * (v.width - marker.width), middle - marker.height * 0.5f, marker.width,
         marker.height);
    finishBatch(form, batch);
    return 4;
}

unsigned int Slider::drawText(Form* form, const Rectangle& clip)
{
    unsigned int count = Label::drawText(form, clip);
    if (_valueTextVisible && _font) {
        const State state = getState();
        const unsigned int size = getFontSize(state);
        SpriteBatch* batch = _font->getSpriteBatch(size);
        startBatch(form, batch);
        // The value text shares the label's bounds and colour but has its own alignment, so the
        // two texts can sit on different sides.
        _font->drawText(_valueText.c_str(), _textBounds, _textColor, size, _valueTextAlignment, true,
                        getTextRightToLeft(state), _viewportClipBounds);
        finishBatch(form, batch);
        ++count;
    }
    return count;
}

}  // namespace gameplay
