/*
 * Holds quaternion components and blends two rotations. The blend uses only multiplications and
 * additions, never a trigonometric call, and it finishes with one step that brings the result
 * close to unit length.
 */
#include "math/Quaternion.h"

#include <cmath>

namespace gameplay {

Quaternion::Quaternion() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}

Quaternion::Quaternion(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}

void Quaternion::set(float newX, float newY, float newZ, float newW)
{
    x = newX;
    y = newY;
    z = newZ;
    w = newW;
}

void Quaternion::set(const Quaternion& q) { set(q.x, q.y, q.z, q.w); }

void Quaternion::setIdentity() { set(0.0f, 0.0f, 0.0f, 1.0f); }

bool Quaternion::isIdentity() const { return x == 0.0f && y == 0.0f && z == 0.0f && w == 1.0f; }

void Quaternion::slerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst)
{
    // A null destination is ignored without an error.
    if (!dst)
        return;
    if (t == 0.0f) {
        dst->set(q1);
        return;
    }
    if (t == 1.0f) {
        dst->set(q2);
        return;
    }
    // Exactly equal components return q1 unchanged. Because q1 is read before dst is set, this
    // path still works when dst is q1.
    if (q1.x == q2.x && q1.y == q2.y && q1.z == q2.z && q1.w == q2.w) {
        dst->set(q1);
        return;
    }

    const float c = q1.x * q2.x + q1.y * q2.y + q1.z * q2.z + q1.w * q2.w;
    // When the dot product is negative, q1's weight changes sign, so the blend runs towards -q1.
    // That quaternion is the same rotation, but it lies on the shorter arc.
    const float s = c < 0.0f ? -1.0f : 1.0f;  // take the shorter arc

    // Both weights are built around t = 0.5. At t = 0.25, d = -0.25 and e + d = 0, so w2 = wB and
    // w1 = (0.5 wA + wB) s. At t = 0.75 the two roles swap. This makes the curve symmetric about
    // its midpoint.
    const float d = t - 0.5f;
    const float e = std::fabs(d);
    const float f = s * c + 1.0f;
    const float a = 2.0f * e;
    const float b = 1.0f - a;

    float r = 1.09f - (0.476537f - 0.0903321f * f) * f;
    r = (1.5f - r * f * r) * r;
    const float k = 1.0f - r * f;

    auto series = [k](float v) {
        return ((((((v - 16.0f) * k * 4.409171e-5f - 0.0015873016f) * (v - 9.0f) * k + 0.033333335f) * (v - 4.0f) * k -
                  0.33333334f) *
                     (v - 1.0f) * k +
                 1.0f));
    };
    const float wB = series(b * b) * r * b;
    const float wA = series(a * a);

    const float w2 = wA * (e + d) + wB;
    const float w1 = (wA * (e - d) + wB) * s;

    float qx = w2 * q2.x + w1 * q1.x;
    float qy = w2 * q2.y + w1 * q1.y;
    float qz = w2 * q2.z + w1 * q1.z;
    float qw = w2 * q2.w + w1 * q1.w;

    // One Newton step towards unit length.
    const float n = 1.5f - 0.5f * (qx * qx + qy * qy + qz * qz + qw * qw);
    dst->set(qx * n, qy * n, qz * n, qw * n);
}

}  // namespace gameplay
