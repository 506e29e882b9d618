/*
 * Implements two-dimensional vector arithmetic. Each in-place operation passes the vector itself
 * as the destination of its static form, and the static forms ignore a null destination.
 */
#include "math/Vector2.h"

#include <cmath>

#include "math/MathUtil.h"

namespace gameplay {

Vector2::Vector2() : x(0.0f), y(0.0f) {}

Vector2::Vector2(float x, float y) : x(x), y(y) {}

// The fields are zeroed first, so a null array leaves the vector at (0, 0).
Vector2::Vector2(const float* array) : x(0.0f), y(0.0f) { set(array); }

const Vector2& Vector2::zero()
{
    static const Vector2 value(0.0f, 0.0f);
    return value;
}

void Vector2::set(float newX, float newY)
{
    x = newX;
    y = newY;
}

void Vector2::set(const float* array)
{
    // A null array leaves the vector unchanged. A non-null array must hold at least two floats.
    if (!array)
        return;
    x = array[0];
    y = array[1];
}

void Vector2::set(const Vector2& v) { set(v.x, v.y); }

void Vector2::add(const Vector2& v) { add(*this, v, this); }

void Vector2::add(const Vector2& v1, const Vector2& v2, Vector2* dst)
{
    if (dst)
        dst->set(v1.x + v2.x, v1.y + v2.y);
}

void Vector2::subtract(const Vector2& v) { subtract(*this, v, this); }

void Vector2::subtract(const Vector2& v1, const Vector2& v2, Vector2* dst)
{
    if (dst)
        dst->set(v1.x - v2.x, v1.y - v2.y);
}

void Vector2::scale(float scalar)
{
    x *= scalar;
    y *= scalar;
}

void Vector2::negate() { scale(-1.0f); }

float Vector2::dot(const Vector2& v) const { return dot(*this, v); }

float Vector2::dot(const Vector2& v1, const Vector2& v2) { return v1.x * v2.x + v1.y * v2.y; }

float Vector2::lengthSquared() const { return x * x + y * y; }

float Vector2::length() const { return std::sqrt(lengthSquared()); }

float Vector2::distance(const Vector2& v) const
{
    const float dx = v.x - x;
    const float dy = v.y - y;
    return std::sqrt(dx * dx + dy * dy);
}

bool Vector2::isZero() const { return x == 0.0f && y == 0.0f; }

Vector2& Vector2::normalize()
{
    float length;
    // Division happens only when normalizingLength reports that it should, and then uses the
    // length that it writes.
    if (normalizingLength(lengthSquared(), &length)) {
        x /= length;
        y /= length;
    }
    return *this;
}

void Vector2::rotate(const Vector2& point, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // The offsets are saved before x is overwritten, because the new y still needs the old x.
    const float dx = x - point.x;
    const float dy = y - point.y;
    // Rotating (1, 0) about the origin by pi/2 gives c = 0 and s = 1, so x = 0 and y = 1, which is
    // the point (0, 1).
    x = dx * c - dy * s + point.x;
    y = dy * c + dx * s + point.y;
}

}  // namespace gameplay
