// A three-dimensional vector of floats (also an RGB colour, each 0 to 1).
#pragma once

namespace gameplay {

class Vector3 {
public:
    float x;
    float y;
    float z;

    Vector3();
    Vector3(float x, float y, float z);
    explicit Vector3(const float* array);  // x, y, z
    Vector3(const Vector3& copy) = default;
    Vector3& operator=(const Vector3& copy) = default;

    // 0xRRGGBB, each byte divided by 255.
    static Vector3 fromColor(unsigned int color);

    static const Vector3& zero();
    static const Vector3& one();
    static const Vector3& unitY();
    static const Vector3& unitZ();

    void set(float x, float y, float z);
    void set(const float* array);
    void set(const Vector3& v);

    void add(const Vector3& v);
    static void add(const Vector3& v1, const Vector3& v2, Vector3* dst);
    void subtract(const Vector3& v);
    static void subtract(const Vector3& v1, const Vector3& v2, Vector3* dst);
    void scale(float scalar);
    void negate();

    float dot(const Vector3& v) const;
    static float dot(const Vector3& v1, const Vector3& v2);
    float length() const;
    float lengthSquared() const;
    float distance(const Vector3& v) const;

    bool isZero() const;  // every component exactly 0
    bool isOne() const;   // every component exactly 1

    // As Vector2::normalize.
    Vector3& normalize();
};

}  // namespace gameplay
