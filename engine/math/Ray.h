// A half-line from an origin along a direction that is kept normalised.
#pragma once

#include "math/Vector3.h"

namespace gameplay {

class Plane;

class Ray {
public:
    Ray();  // origin (0, 0, 0), direction (0, 0, 1)
    // A zero direction is a fatal error.
    Ray(const Vector3& origin, const Vector3& direction);

    void set(const Vector3& origin, const Vector3& direction);
    const Vector3& getOrigin() const;
    const Vector3& getDirection() const;

    // The distance along the ray to the plane: 0 when the origin lies on
    // it, -1 when the ray misses it.
    float intersects(const Plane& plane) const;

private:
    void normalize();

    Vector3 _origin;
    Vector3 _direction;
};

}  // namespace gameplay
