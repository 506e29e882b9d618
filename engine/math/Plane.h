// A plane: the points p with normal · p + distance = 0. The normal is kept
// normalised.
#pragma once

#include "math/Vector3.h"

namespace gameplay {

class Plane {
public:
    Plane();  // normal (0, 1, 0), distance 0
    Plane(const Vector3& normal, float distance);

    // Stores both, then scales normal and distance by 1 / |normal| (a zero
    // normal is kept as given).
    void set(const Vector3& normal, float distance);

    const Vector3& getNormal() const;
    float getDistance() const;

private:
    void normalize();

    Vector3 _normal;
    float _distance;
};

}  // namespace gameplay
