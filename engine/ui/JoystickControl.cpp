/*
 * Provides an on-screen stick that one contact at a time can hold: the contact's offset from the
 * centre of the stick's screen region is clamped to a radius and divided by it to give the value,
 * and listeners hear of each change. initialize parses the radius and optional inner and outer
 * region sizes, each absolute or a fraction of the control's size; updateAbsoluteBounds turns them
 * into pixels on every layout, touchEvent moves the displacement, and drawImages draws the outer
 * image and then the inner one shifted by it. In relative mode the region recentres on each new
 * press and is drawn only while the control is ACTIVE.
 */
#include "ui/JoystickControl.h"

#include <algorithm>
#include <strings.h>

#include "core/Base.h"
#include "core/Properties.h"
#include "graphics/SpriteBatch.h"
#include "ui/Form.h"

namespace gameplay {

namespace {
// Distinct bit flags kept in a region's bits: the x or y coordinate is a fraction of the control's
// width or height.
const int WIDTH_FRACTION = 4;
const int HEIGHT_FRACTION = 8;
}  // namespace

JoystickControl::JoystickControl()
    : _radiusCoord(1.0f), _innerRegionCoord(nullptr), _outerRegionCoord(nullptr), _innerRegionCoordBits(0),
      _outerRegionCoordBits(0), _radiusPixels(1.0f), _innerSizePixels(nullptr), _outerSizePixels(nullptr),
      _relative(false), _index(0)
{
}

JoystickControl::~JoystickControl()
{
    delete _innerRegionCoord;
    delete _outerRegionCoord;
    delete _innerSizePixels;
    delete _outerSizePixels;
}

JoystickControl* JoystickControl::create(Theme::Style* style, Properties* properties)
{
    return initialized(new JoystickControl(), "Joystick", style, properties);
}

void JoystickControl::addListener(Listener* listener, int eventFlags)
{
    if (eventFlags & Listener::TEXT_CHANGED)
        ENGINE_FATAL("TEXT_CHANGED event is not applicable to this control.");
    Control::addListener(listener, eventFlags);
}

void JoystickControl::initialize(const char* typeName, Theme::Style* style, Properties* properties)
{
    Control::initialize(typeName, style, properties);
    // Without properties the radius stays 1 pixel and no regions are set.
    if (!properties) {
        ENGINE_WARN("JoystickControl creation without properties object is unsupported.");
        return;
    }
    if (properties->exists("radius")) {
        bool fraction = false;
        // A fractional radius is later scaled by the smaller side of the screen region.
        _radiusCoord = parseCoord(properties->getString("radius"), &fraction);
        if (fraction)
            _boundsBits |= BOUNDS_RADIUS_PERCENTAGE_BIT;
    } else {
        ENGINE_WARN("JoystickControl: required attribute 'radius' is missing.");
    }
    _relative = properties->getBool("relative");
    // Both regions are parsed the same way; a value that fails to parse leaves that region null.
    const struct {
        const char* key;
        Vector2** region;
        int* bits;
    } regions[] = {{"innerRegion", &_innerRegionCoord, &_innerRegionCoordBits},
                   {"outerRegion", &_outerRegionCoord, &_outerRegionCoordBits}};
    for (const auto& r : regions) {
        float x, y;
        bool xf, yf;
        if (parseCoordPair(properties->getString(r.key), &x, &y, &xf, &yf)) {
            delete *r.region;
            *r.region = new Vector2(x, y);
            *r.bits = (xf ? WIDTH_FRACTION : 0) | (yf ? HEIGHT_FRACTION : 0);
        }
    }
    _index = properties->getInt("index");
}

void JoystickControl::sizeFrom(const char* imageId, Vector2* region, int bits, Vector2** pixels, State state)
{
    Theme::ThemeImage* image = getImage(imageId, state);
    // An image counts only when its id matches imageId ignoring case, so a different image
    // returned by getImage does not size the part.
    const bool hasImage = image && strcasecmp(image->getId(), imageId) == 0;
    if (!region && !hasImage)
        return;
    if (!*pixels)
        *pixels = new Vector2();
    // With fraction bits, region (0.5, 0.5) on 200 by 100 bounds gives 100 by 50 pixels.
    if (region) {
        (*pixels)->x = (bits & WIDTH_FRACTION) ? region->x * _absoluteBounds.width : region->x;
        (*pixels)->y = (bits & HEIGHT_FRACTION) ? region->y * _absoluteBounds.height : region->y;
    } else {
        const Rectangle& r = image->getRegion();
        (*pixels)->x = isWidthPercentage() ? _absoluteBounds.width : r.width;
        (*pixels)->y = isHeightPercentage() ? _absoluteBounds.height : r.height;
    }
}

void JoystickControl::updateAbsoluteBounds(const Vector2& offset)
{
    Control::updateAbsoluteBounds(offset);
    const State state = getState();
    // The inner size is set first and the outer can only widen it: inner 60 by 60 with outer 120
    // by 100 gives a 120 by 100 region, and a fractional radius 0.4 becomes 40 pixels.
    sizeFrom("inner", _innerRegionCoord, _innerRegionCoordBits, &_innerSizePixels, state);
    if (_innerSizePixels) {
        _screenRegionPixels.width = _innerSizePixels->x;
        _screenRegionPixels.height = _innerSizePixels->y;
    }
    sizeFrom("outer", _outerRegionCoord, _outerRegionCoordBits, &_outerSizePixels, state);
    if (_outerSizePixels) {
        _screenRegionPixels.width = std::max(_screenRegionPixels.width, _outerSizePixels->x);
        _screenRegionPixels.height = std::max(_screenRegionPixels.height, _outerSizePixels->y);
    }
    _radiusPixels = (_boundsBits & BOUNDS_RADIUS_PERCENTAGE_BIT)
                        ? _radiusCoord * std::min(_screenRegionPixels.width, _screenRegionPixels.height)
                        : _radiusCoord;
    // The floor of 1 keeps updateValue's division by the radius away from zero.
    if (_radiusPixels <= 1.0f)
        _radiusPixels = 1.0f;
    // With neither part sized, the region is a square twice the radius wide.
    if (!_innerSizePixels && !_outerSizePixels)
        _screenRegionPixels.width = _screenRegionPixels.height = 2 * _radiusPixels;
}

void JoystickControl::updateValue()
{
    const Vector2 old = _value;
    // Each axis is checked on its own: with radius 40, (60, 0) is pulled back to (40, 0) with
    // value (1, 0), while (20, -10) gives (0.5, -0.25) and (30, 30) gives (0.75, 0.75).
    if (std::fabs(_displacement.x) > _radiusPixels || std::fabs(_displacement.y) > _radiusPixels) {
        Vector2 unit = _displacement;
        unit.normalize();
        _value = unit;
        _displacement = Vector2(unit.x * _radiusPixels, unit.y * _radiusPixels);
    } else {
        _value = Vector2(_displacement.x / _radiusPixels, _displacement.y / _radiusPixels);
    }
    if (_value.x != old.x || _value.y != old.y)
        notifyListeners(Listener::VALUE_CHANGED);
}

bool JoystickControl::touchEvent(int evt, int x, int y, unsigned int contactIndex)
{
    const float w = _screenRegionPixels.width, h = _screenRegionPixels.height;
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    switch (evt) {
    // Event 0 claims the stick only while no contact holds it; 2 and 1 are ignored from any other
    // contact.
    case 0:
        if (_contactIndex != -1)
            return false;
        _contactIndex = static_cast<int>(contactIndex);
        if (_relative) {
            _screenRegionPixels.x = fx + _bounds.x - w * 0.5f;
            _screenRegionPixels.y = fy + _bounds.y - h * 0.5f;
            _displacement = Vector2(0, 0);
        } else {
            // The y axis is flipped so that up is positive: on a 100 by 100 region, a touch at
            // (75, 25) gives (25, 25).
            _displacement = Vector2(fx - w * 0.5f, h * 0.5f - fy);
        }
        updateValue();
        return true;
    case 2: {
        if (_contactIndex != static_cast<int>(contactIndex))
            return false;
        // In relative mode the offset of the recentred region from the bounds is taken off the
        // touch point.
        const float px = _relative ? _screenRegionPixels.x - _bounds.x : 0.0f;
        const float py = _relative ? _screenRegionPixels.y - _bounds.y : 0.0f;
        _displacement = Vector2(fx - px - w * 0.5f, -(fy - py - h * 0.5f));
        updateValue();
        return true;
    }
    case 1:
        if (_contactIndex != static_cast<int>(contactIndex))
            return false;
        _contactIndex = -1;
        _displacement = Vector2(0, 0);
        // Listeners hear of the release only when the value was not already zero.
        if (_value.x != 0 || _value.y != 0) {
            _value = Vector2(0, 0);
            notifyListeners(Listener::VALUE_CHANGED);
        }
        return true;
    default:
        return false;
    }
}

unsigned int JoystickControl::drawImages(Form* form, const Rectangle&)
{
    const State state = getState();
    if (_relative) {
        if (state != ACTIVE)
            return 0;
    } else {
        // Absolute mode draws nothing unless a part is sized, and centres the region inside the
        // clip bounds.
        if (!_innerSizePixels && !_outerSizePixels)
            return 0;
        const Rectangle& c = _viewportClipBounds;
        _screenRegionPixels.x = c.x + (c.width - _screenRegionPixels.width) * 0.5f;
        _screenRegionPixels.y = c.y + (c.height - _screenRegionPixels.height) * 0.5f;
    }
    SpriteBatch* batch = _style->getTheme()->getSpriteBatch();
    startBatch(form, batch);
    unsigned int count = 0;
    auto quad = [&](Theme::ThemeImage* image, const Vector2* size, bool centred, float dx, float dy) {
        // A part without an image or a size is skipped and not counted.
        if (!image || !size)
            return;
        float x = _screenRegionPixels.x + dx, y = _screenRegionPixels.y + dy;
        if (centred) {
            x += (_screenRegionPixels.width - size->x) * 0.5f;
            y += (_screenRegionPixels.height - size->y) * 0.5f;
        }
        Vector4 color = image->getColor();
        color.w *= _opacity;
        const Theme::UVs& uvs = image->getUVs();
        if (_relative)
            batch->draw(x, y, size->x, size->y, uvs.u1, uvs.v1, uvs.u2, uvs.v2, color);
        else
            batch->draw(x, y, size->x, size->y, uvs.u1, uvs.v1, uvs.u2, uvs.v2, color, _viewportClipBounds);
        ++count;
    };
    quad(getImage("outer", state), _outerSizePixels, _outerRegionCoord != nullptr, 0, 0);
    // The inner image moves by the displacement, with y negated back into screen space.
    quad(getImage("inner", state), _innerSizePixels, _innerRegionCoord != nullptr, _displacement.x, -_displacement.y);
    finishBatch(form, batch);
    return count;
}

}  // namespace gameplay
