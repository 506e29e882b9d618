/*
 * Implements rectangle tests in which edges belong to the rectangle. It also clips two rectangles
 * to their shared area and writes the result through an optional pointer.
 */
#include "math/Rectangle.h"

#include <algorithm>

namespace gameplay {

Rectangle::Rectangle() : x(0.0f), y(0.0f), width(0.0f), height(0.0f) {}

Rectangle::Rectangle(float x, float y, float width, float height) : x(x), y(y), width(width), height(height) {}

const Rectangle& Rectangle::empty()
{
    // A function-local static, built on the first call and then shared by every caller.
    static const Rectangle value;
    return value;
}

void Rectangle::set(float newX, float newY, float newWidth, float newHeight)
{
    x = newX;
    y = newY;
    width = newWidth;
    height = newHeight;
}

void Rectangle::set(const Rectangle& r) { set(r.x, r.y, r.width, r.height); }

float Rectangle::right() const { return x + width; }

float Rectangle::bottom() const { return y + height; }

// All four fields must be exactly zero, so a rectangle with no size at x = 3 is not empty.
bool Rectangle::isEmpty() const { return x == 0.0f && y == 0.0f && width == 0.0f && height == 0.0f; }

bool Rectangle::contains(float px, float py) const
{
    return px >= x && px <= x + width && py >= y && py <= y + height;
}

bool Rectangle::intersects(const Rectangle& r) const
{
    // The comparisons are strict, so rectangles that share only an edge still count as
    // intersecting.
    return !(r.x > x + width || x > r.x + r.width || r.y > y + height || y > r.y + r.height);
}

bool Rectangle::intersect(const Rectangle& a, const Rectangle& b, Rectangle* dst)
{
    const float left = std::max(a.x, b.x);
    const float top = std::max(a.y, b.y);
    const float right = std::min(a.right(), b.right());
    const float bottom = std::min(a.bottom(), b.bottom());
    // The strict test rejects an overlap with no area. Taking a = (0, 0, 10, 10) and b = (5, 5,
    // 10, 10) gives (5, 5, 5, 5). Taking b = (10, 0, 5, 5) gives left = right = 10, so the result
    // is false.
    if (left < right && top < bottom) {
        // All four bounds are read before dst is written, which is why dst may be a or b.
        if (dst)
            dst->set(left, top, right - left, bottom - top);
        return true;
    }
    if (dst)
        dst->set(0.0f, 0.0f, 0.0f, 0.0f);
    return false;
}

bool Rectangle::operator!=(const Rectangle& r) const
{
    return x != r.x || y != r.y || width != r.width || height != r.height;
}

}  // namespace gameplay
