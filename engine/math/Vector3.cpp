/*
 * Implements three-dimensional vector arithmetic and converts packed colours. The shared constants
 * are function-local statics, built on first use. The in-place forms route through the static ones
 * with the vector itself as the destination.
 */
#include "math/Vector3.h"

#include <cmath>

#include "math/MathUtil.h"

namespace gameplay {

Vector3::Vector3() : x(0.0f), y(0.0f), z(0.0f) {}

Vector3::Vector3(float x, float y, float z) : x(x), y(y), z(z) {}

// The fields are zeroed first, so a null array yields the zero vector.
Vector3::Vector3(const float* array) : x(0.0f), y(0.0f), z(0.0f) { set(array); }

Vector3 Vector3::fromColor(unsigned int color)
{
    // Only the low 24 bits are read, and the top byte is dropped. For example, 0xFF8000 becomes
    // (1, 128 / 255 ≈ 0.502, 0).
    return Vector3(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f);
}

const Vector3& Vector3::zero()
{
    static const Vector3 value(0.0f, 0.0f, 0.0f);
    return value;
}

const Vector3& Vector3::one()
{
    static const Vector3 value(1.0f, 1.0f, 1.0f);
    return value;
}

const Vector3& Vector3::unitY()
{
    static const Vector3 value(0.0f, 1.0f, 0.0f);
    return value;
}

const Vector3& Vector3::unitZ()
{
    static const Vector3 value(0.0f, 0.0f, 1.0f);
    return value;
}

void Vector3::set(float newX, float newY, float newZ)
{
    x = newX;
    y = newY;
    z = newZ;
}

void Vector3::set(const float* array)
{
    // A non-null array must hold at least three floats. A null array changes nothing.
    if (array)
        set(array[0], array[1], array[2]);
}

void Vector3::set(const Vector3& v) { set(v.x, v.y, v.z); }

void Vector3::add(const Vector3& v) { add(*this, v, this); }

void Vector3::add(const Vector3& v1, const Vector3& v2, Vector3* dst)
{
    // A null dst is ignored. Each sum is computed in full before set writes to dst, so dst may
    // alias v1 or v2.
    if (dst)
        dst->set(v1.x + v2.x, v1.y + v2.y, v1.z + v2.z);
}

void Vector3::subtract(const Vector3& v) { subtract(*this, v, this); }

void Vector3::subtract(const Vector3& v1, const Vector3& v2, Vector3* dst)
{
    if (dst)
        dst->set(v1.x - v2.x, v1.y - v2.y, v1.z - v2.z);
}

void Vector3::scale(float scalar)
{
    x *= scalar;
    y *= scalar;
    z *= scalar;
}

void Vector3::negate() { scale(-1.0f); }

float Vector3::dot(const Vector3& v) const { return dot(*this, v); }

float Vector3::dot(const Vector3& v1, const Vector3& v2) { return v1.x * v2.x + v1.y * v2.y + v1.z * v2.z; }

float Vector3::lengthSquared() const { return x * x + y * y + z * z; }

float Vector3::length() const { return std::sqrt(lengthSquared()); }

float Vector3::distance(const Vector3& v) const
{
    Vector3 d;
    // This computes v - this rather than this - v. The two differ only in sign, so the length is
    // the same either way.
    subtract(v, *this, &d);
    return d.length();
}

// These are exact comparisons, so a component such as 1e-30 fails isZero.
bool Vector3::isZero() const { return x == 0.0f && y == 0.0f && z == 0.0f; }

bool Vector3::isOne() const { return x == 1.0f && y == 1.0f && z == 1.0f; }

Vector3& Vector3::normalize()
{
    float length;
    // The components are divided only when normalizingLength returns true, and then by the length
    // it writes.
    if (normalizingLength(lengthSquared(), &length)) {
        x /= length;
        y /= length;
        z /= length;
    }
    return *this;
}

}  // namespace gameplay
