// A four-dimensional vector of floats; colours are Vector4 (red, green,
// blue, alpha, each 0 to 1).
#pragma once

namespace gameplay {

class Vector4 {
public:
    float x;
    float y;
    float z;
    float w;

    Vector4();
    Vector4(float x, float y, float z, float w);
    explicit Vector4(const float* array);  // x, y, z, w
    Vector4(const Vector4& copy) = default;
    Vector4& operator=(const Vector4& copy) = default;

    // 0xRRGGBBAA, each byte divided by 255.
    static Vector4 fromColor(unsigned int color);

    static const Vector4& zero();
    static const Vector4& one();

    void set(float x, float y, float z, float w);
    void set(const float* array);
    void set(const Vector4& v);

    void add(const Vector4& v);
    static void add(const Vector4& v1, const Vector4& v2, Vector4* dst);
    void subtract(const Vector4& v);
    static void subtract(const Vector4& v1, const Vector4& v2, Vector4* dst);
    void scale(float scalar);
    void negate();

    float dot(const Vector4& v) const;
    static float dot(const Vector4& v1, const Vector4& v2);
    float length() const;
    float lengthSquared() const;
    float distance(const Vector4& v) const;

    // As Vector2::normalize.
    Vector4& normalize();
};

}  // namespace gameplay
