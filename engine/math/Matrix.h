// A 4 x 4 matrix of floats in column-major order: m[column * 4 + row], the
// translation in m[12], m[13], m[14]. Identity by default. Points are
// column vectors: a transform applies as m × p.
#pragma once

namespace gameplay {

class Vector3;
class Vector4;
class Quaternion;

class Matrix {
public:
    float m[16];

    Matrix();
    Matrix(const Matrix& copy) = default;
    Matrix& operator=(const Matrix& copy) = default;

    static const Matrix& identity();

    void set(const Matrix& other);
    void setIdentity();
    void transpose();
    // False, with the matrix unchanged, when it has no inverse (absolute
    // determinant at most 2e-37).
    bool invert();

    // dst = m1 × m2; dst may be m1 or m2.
    static void multiply(const Matrix& m1, const Matrix& m2, Matrix* dst);
    void multiplyScalar(float scalar);

    // Each post-multiplies: this = this × elementary matrix.
    void translate(float tx, float ty, float tz);
    void scale(float sx, float sy, float sz);
    void scale(const Vector3& s);
    void rotate(const Quaternion& q);

    static void createTranslation(const Vector3& translation, Matrix* dst);
    static void createScale(const Vector3& scale, Matrix* dst);
    // The rotation of a unit quaternion.
    static void createRotation(const Quaternion& q, Matrix* dst);

    // The orthographic depth terms are 1 / (near - far) and near / (near -
    // far); sprite batches, forms and cameras rely on that.
    static void createOrthographicOffCenter(float left, float right, float bottom, float top, float zNear,
                                            float zFar, Matrix* dst);
    static void createOrthographic(float width, float height, float zNear, float zFar, Matrix* dst);
    // A field of view whose half angle is a multiple of pi/2 is a fatal
    // error (tan would be undefined).
    static void createPerspective(float fieldOfView, float aspectRatio, float zNear, float zFar, Matrix* dst);

    // The point times this matrix, w taken as 1 and the result's w ignored.
    void transformPoint(Vector3& point) const;
    // The full 4 x 4 product.
    void transformVector(const Vector4& v, Vector4* dst) const;

    void getTranslation(Vector3* translation) const;
    void getUpVector(Vector3* up) const;            // (m4, m5, m6)
    void getForwardVector(Vector3* forward) const;  // (-m8, -m9, -m10)

    // Each output optional. False when a rotation is asked for and a scale
    // is (nearly) zero: no rotation is produced then.
    bool decompose(Vector3* scale, Quaternion* rotation, Vector3* translation) const;
};

}  // namespace gameplay
