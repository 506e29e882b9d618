/*
 * Implements four-dimensional vector arithmetic and converts colours packed as red, green, blue
 * and alpha bytes. The in-place forms pass the vector itself as the destination of the static
 * forms, which skip a null destination.
 */
#include "math/Vector4.h"

#include <cmath>

#include "math/MathUtil.h"

namespace gameplay {

Vector4::Vector4() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}

Vector4::Vector4(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}

// The fields are zeroed first, so a null array leaves all four components at 0.
Vector4::Vector4(const float* array) : x(0.0f), y(0.0f), z(0.0f), w(0.0f) { set(array); }

Vector4 Vector4::fromColor(unsigned int color)
{
    // Red comes from the top byte and alpha from the lowest. For example, 0xFF000080 becomes (1,
    // 0, 0, 128 / 255 ≈ 0.502).
    return Vector4(((color >> 24) & 0xFF) / 255.0f, ((color >> 16) & 0xFF) / 255.0f,
                   ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f);
}

const Vector4& Vector4::zero()
{
    static const Vector4 value(0.0f, 0.0f, 0.0f, 0.0f);
    return value;
}

const Vector4& Vector4::one()
{
    static const Vector4 value(1.0f, 1.0f, 1.0f, 1.0f);
    return value;
}

void Vector4::set(float newX, float newY, float newZ, float newW)
{
    x = newX;
    y = newY;
    z = newZ;
    w = newW;
}

void Vector4::set(const float* array)
{
    // A non-null array must hold at least four floats. A null array changes nothing.
    if (array)
        set(array[0], array[1], array[2], array[3]);
}

void Vector4::set(const Vector4& v) { set(v.x, v.y, v.z, v.w); }

void Vector4::add(const Vector4& v) { add(*this, v, this); }

void Vector4::add(const Vector4& v1, const Vector4& v2, Vector4* dst)
{
    if (dst)
        dst->set(v1.x + v2.x, v1.y + v2.y, v1.z + v2.z, v1.w + v2.w);
}

void Vector4::subtract(const Vector4& v) { subtract(*this, v, this); }

void Vector4::subtract(const Vector4& v1, const Vector4& v2, Vector4* dst)
{
    // A null dst is ignored. Since each difference is finished before dst is written, dst may be
    // v1 or v2.
    if (dst)
        dst->set(v1.x - v2.x, v1.y - v2.y, v1.z - v2.z, v1.w - v2.w);
}

void Vector4::scale(float scalar)
{
    x *= scalar;
    y *= scalar;
    z *= scalar;
    w *= scalar;
}

void Vector4::negate() { scale(-1.0f); }

float Vector4::dot(const Vector4& v) const { return dot(*this, v); }

float Vector4::dot(const Vector4& v1, const Vector4& v2)
{
    return v1.x * v2.x + v1.y * v2.y + v1.z * v2.z + v1.w * v2.w;
}

float Vector4::lengthSquared() const { return x * x + y * y + z * z + w * w; }

float Vector4::length() const { return std::sqrt(lengthSquared()); }

float Vector4::distance(const Vector4& v) const
{
    Vector4 d;
    // The difference is v minus this vector. Its length equals the distance, whichever order is
    // used.
    subtract(v, *this, &d);
    return d.length();
}

Vector4& Vector4::normalize()
{
    float length;
    // The components are divided only when normalizingLength returns true, and then by the length
    // it writes, so very short vectors keep their values.
    if (normalizingLength(lengthSquared(), &length)) {
        x /= length;
        y /= length;
        z /= length;
        w /= length;
    }
    return *this;
}

}  // namespace gameplay
