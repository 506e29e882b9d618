/*
 * Stores planes and keeps the normal at unit length. Each write scales the normal and the distance
 * by the same factor, 1 / |normal|, so the set of points the plane describes does not change.
 */
#include "math/Plane.h"

#include <cmath>

namespace gameplay {

Plane::Plane() : _normal(0.0f, 1.0f, 0.0f), _distance(0.0f) {}

Plane::Plane(const Vector3& normal, float distance) : _normal(normal), _distance(distance) { normalize(); }

void Plane::set(const Vector3& normal, float distance)
{
    _normal = normal;
    _distance = distance;
    normalize();
}

const Vector3& Plane::getNormal() const { return _normal; }

float Plane::getDistance() const { return _distance; }

void Plane::normalize()
{
    if (_normal.isZero())
        return;
    const float factor = 1.0f / _normal.length();
    // The work is skipped when the normal already has length 1. For example, normal (0, 2, 0) with
    // distance 4 becomes normal (0, 1, 0) with distance 2, which is still the plane y = -2.
    if (factor != 1.0f) {
        _normal.scale(factor);
        _distance *= factor;
    }
}

}  // namespace gameplay
