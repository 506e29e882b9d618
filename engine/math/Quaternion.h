// A rotation as a quaternion (x, y, z, w); identity by default.
#pragma once

namespace gameplay {

class Quaternion {
public:
    float x;
    float y;
    float z;
    float w;

    Quaternion();
    Quaternion(float x, float y, float z, float w);
    Quaternion(const Quaternion& copy) = default;
    Quaternion& operator=(const Quaternion& copy) = default;

    void set(float x, float y, float z, float w);
    void set(const Quaternion& q);
    void setIdentity();
    // Exactly (0, 0, 0, 1).
    bool isIdentity() const;

    // Spherical interpolation along the shorter arc by a polynomial
    // approximation (no trigonometric calls): t = 0 gives q1 and t = 1 gives
    // q2 exactly; equal quaternions give q1. dst may be q1 or q2.
    static void slerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst);
};

}  // namespace gameplay
