// A two-dimensional vector of floats: a plain value, copied freely.
#pragma once

namespace gameplay {

class Vector2 {
public:
    float x;
    float y;

    Vector2();
    Vector2(float x, float y);
    explicit Vector2(const float* array);  // x, y
    Vector2(const Vector2& copy) = default;
    Vector2& operator=(const Vector2& copy) = default;

    static const Vector2& zero();

    void set(float x, float y);
    void set(const float* array);
    void set(const Vector2& v);

    void add(const Vector2& v);
    static void add(const Vector2& v1, const Vector2& v2, Vector2* dst);
    void subtract(const Vector2& v);
    static void subtract(const Vector2& v1, const Vector2& v2, Vector2* dst);
    void scale(float scalar);
    void negate();

    float dot(const Vector2& v) const;
    static float dot(const Vector2& v1, const Vector2& v2);
    float length() const;
    float lengthSquared() const;
    float distance(const Vector2& v) const;

    // Every component exactly 0.
    bool isZero() const;

    // Divides by the length, except that a vector already of length 1 or
    // shorter than 2e-37 is left as it is (so the zero vector stays zero).
    Vector2& normalize();

    // Rotates about `point` by `angle` radians, counter-clockwise for a
    // positive angle in a y-up frame.
    void rotate(const Vector2& point, float angle);
};

}  // namespace gameplay
