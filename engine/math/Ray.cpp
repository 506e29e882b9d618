/*
 * Builds rays from an origin and a direction that is rescaled to unit length. It also measures how
 * far a ray travels before it meets a plane.
 */
#include "math/Ray.h"

#include <cmath>

#include "core/Base.h"
#include "math/MathUtil.h"
#include "math/Plane.h"

namespace gameplay {

Ray::Ray() : _origin(0.0f, 0.0f, 0.0f), _direction(0.0f, 0.0f, 1.0f) {}

Ray::Ray(const Vector3& origin, const Vector3& direction) { set(origin, direction); }

void Ray::set(const Vector3& origin, const Vector3& direction)
{
    _origin = origin;
    _direction = direction;
    normalize();
}

const Vector3& Ray::getOrigin() const { return _origin; }

const Vector3& Ray::getDirection() const { return _direction; }

void Ray::normalize()
{
    // A zero direction cannot be normalised, so it stops the program here rather than dividing by
    // zero.
    if (_direction.isZero())
        ENGINE_FATAL("Invalid ray object; a ray's direction must be non-zero.");
    const float length = _direction.length();
    // The three divisions are skipped when the length is already 1.
    if (1.0f / length != 1.0f)
        _direction.set(_direction.x / length, _direction.y / length, _direction.z / length);
}

float Ray::intersects(const Plane& plane) const
{
    const Vector3& normal = plane.getNormal();
    // Plane normals are unit length, so d is the signed distance from the origin to the plane.
    const float d = normal.dot(_origin) + plane.getDistance();
    if (std::fabs(d) < MATH_EPSILON)
        return 0.0f;
    const float alongNormal = normal.dot(_direction);
    // A zero dot product means the ray runs parallel to the plane and never meets it.
    if (alongNormal != 0.0f) {
        // Because the direction is unit length, t is a true distance. For plane y = 0, origin (0,
        // 5, 0) and direction (0, -1, 0): d = 5, alongNormal = -1, t = 5. A negative t means the
        // plane lies behind the origin.
        const float t = -d / alongNormal;
        if (t >= 0.0f)
            return t;
    }
    return -1.0f;
}

}  // namespace gameplay
