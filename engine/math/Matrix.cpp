/*
 * 4x4 float matrices stored column-major in m, with column c at m[4c..4c+3] and the translation in
 * m[12..14]. Points are column vectors, so transformPoint computes M·p. translate, scale and
 * rotate build a transform and post-multiply it onto this matrix, so the new transform acts on
 * points before the existing one. multiply writes through a local buffer, which lets dst be either
 * operand. A null output pointer makes a function skip writing to it.
 */
#include "math/Matrix.h"

#include <cmath>
#include <cstring>

#include "core/Base.h"
#include "math/MathUtil.h"
#include "math/Quaternion.h"
#include "math/Vector3.h"
#include "math/Vector4.h"

namespace gameplay {

namespace {

// Column-major and row-major layouts of the identity are the same.
const float IDENTITY[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

}  // namespace

Matrix::Matrix() { std::memcpy(m, IDENTITY, sizeof(m)); }

// A function-local static built once, on the first call, by the default constructor, which copies
// IDENTITY.
const Matrix& Matrix::identity()
{
    static const Matrix value;
    return value;
}

void Matrix::set(const Matrix& other) { std::memcpy(m, other.m, sizeof(m)); }

void Matrix::setIdentity() { std::memcpy(m, IDENTITY, sizeof(m)); }

// Starting row at col + 1 swaps each off-diagonal pair exactly once; covering the whole matrix
// would swap every pair back.
void Matrix::transpose()
{
    for (int col = 0; col < 4; ++col)
        for (int row = col + 1; row < 4; ++row)
            std::swap(m[col * 4 + row], m[row * 4 + col]);
}

bool Matrix::invert()
{
    // Cofactors from 2 x 2 minors of the first two and last two columns.
    const float a0 = m[0] * m[5] - m[1] * m[4];
    const float a1 = m[0] * m[6] - m[2] * m[4];
    const float a2 = m[0] * m[7] - m[3] * m[4];
    const float a3 = m[1] * m[6] - m[2] * m[5];
    const float a4 = m[1] * m[7] - m[3] * m[5];
    const float a5 = m[2] * m[7] - m[3] * m[6];
    const float b0 = m[8] * m[13] - m[9] * m[12];
    const float b1 = m[8] * m[14] - m[10] * m[12];
    const float b2 = m[8] * m[15] - m[11] * m[12];
    const float b3 = m[9] * m[14] - m[10] * m[13];
    const float b4 = m[9] * m[15] - m[11] * m[13];
    const float b5 = m[10] * m[15] - m[11] * m[14];
    // Laplace expansion of the determinant over the complementary 2 x 2 minors. When it is within
    // MATH_TOLERANCE of zero, the function returns false and the matrix is left unchanged.
    const float det = a0 * b5 - a1 * b4 + a2 * b3 + a3 * b2 - a4 * b1 + a5 * b0;
    if (std::fabs(det) <= MATH_TOLERANCE)
        return false;

    // The adjugate is built in a separate array because every entry still reads the original m.
    float inv[16];
    inv[0] = m[5] * b5 - m[6] * b4 + m[7] * b3;
    inv[1] = -m[1] * b5 + m[2] * b4 - m[3] * b3;
    inv[2] = m[13] * a5 - m[14] * a4 + m[15] * a3;
    inv[3] = -m[9] * a5 + m[10] * a4 - m[11] * a3;

    inv[4] = -m[4] * b5 + m[6] * b2 - m[7] * b1;
    inv[5] = m[0] * b5 - m[2] * b2 + m[3] * b1;
    inv[6] = -m[12] * a5 + m[14] * a2 - m[15] * a1;
    inv[7] = m[8] * a5 - m[10] * a2 + m[11] * a1;

    inv[8] = m[4] * b4 - m[5] * b2 + m[7] * b0;
    inv[9] = -m[0] * b4 + m[1] * b2 - m[3] * b0;
    inv[10] = m[12] * a4 - m[13] * a2 + m[15] * a0;
    inv[11] = -m[8] * a4 + m[9] * a2 - m[11] * a0;

    inv[12] = -m[4] * b3 + m[5] * b1 - m[6] * b0;
    inv[13] = m[0] * b3 - m[1] * b1 + m[2] * b0;
    inv[14] = -m[12] * a3 + m[13] * a1 - m[14] * a0;
    inv[15] = m[8] * a3 - m[9] * a1 + m[10] * a0;

    // One division, then sixteen multiplications; the matrix becomes the adjugate divided by the
    // determinant.
    const float scale = 1.0f / det;
    for (int i = 0; i < 16; ++i)
        m[i] = inv[i] * scale;
    return true;
}

// Element (row, col) is the dot product of row `row` of m1 and column `col` of m2. Writing to
// product first lets dst alias m1 or m2, as translate, scale and rotate do when they pass this.
void Matrix::multiply(const Matrix& m1, const Matrix& m2, Matrix* dst)
{
    if (!dst)
        return;
    float product[16];
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row)
            product[col * 4 + row] = m1.m[row] * m2.m[col * 4] + m1.m[4 + row] * m2.m[col * 4 + 1] +
                                     m1.m[8 + row] * m2.m[col * 4 + 2] + m1.m[12 + row] * m2.m[col * 4 + 3];
    std::memcpy(dst->m, product, sizeof(product));
}

void Matrix::multiplyScalar(float scalar)
{
    for (float& value : m)
        value *= scalar;
}

// Post-multiplied, so on the identity this just sets m[12..14] to (tx, ty, tz).
void Matrix::translate(float tx, float ty, float tz)
{
    Matrix t;
    createTranslation(Vector3(tx, ty, tz), &t);
    multiply(*this, t, this);
}

void Matrix::scale(float sx, float sy, float sz) { scale(Vector3(sx, sy, sz)); }

void Matrix::scale(const Vector3& s)
{
    Matrix t;
    createScale(s, &t);
    multiply(*this, t, this);
}

void Matrix::rotate(const Quaternion& q)
{
    Matrix t;
    createRotation(q, &t);
    multiply(*this, t, this);
}

void Matrix::createTranslation(const Vector3& translation, Matrix* dst)
{
    if (!dst)
        return;
    dst->setIdentity();
    dst->m[12] = translation.x;
    dst->m[13] = translation.y;
    dst->m[14] = translation.z;
}

void Matrix::createScale(const Vector3& scale, Matrix* dst)
{
    if (!dst)
        return;
    dst->setIdentity();
    dst->m[0] = scale.x;
    dst->m[5] = scale.y;
    dst->m[10] = scale.z;
}

// q is used as given, without normalising; only a unit quaternion yields a pure rotation. The
// d[1], d[2] terms are rows 1 and 2 of column 0.
void Matrix::createRotation(const Quaternion& q, Matrix* dst)
{
    if (!dst)
        return;
    const float x2 = q.x + q.x, y2 = q.y + q.y, z2 = q.z + q.z;
    const float xx2 = q.x * x2, yy2 = q.y * y2, zz2 = q.z * z2;
    const float xy2 = q.x * y2, xz2 = q.x * z2, yz2 = q.y * z2;
    const float wx2 = q.w * x2, wy2 = q.w * y2, wz2 = q.w * z2;

    float* d = dst->m;
    d[0] = 1.0f - yy2 - zz2;
    d[1] = xy2 + wz2;
    d[2] = xz2 - wy2;
    d[3] = 0.0f;
    d[4] = xy2 - wz2;
    d[5] = 1.0f - xx2 - zz2;
    d[6] = yz2 + wx2;
    d[7] = 0.0f;
    d[8] = xz2 + wy2;
    d[9] = yz2 - wx2;
    d[10] = 1.0f - xx2 - yy2;
    d[11] = 0.0f;
    d[12] = 0.0f;
    d[13] = 0.0f;
    d[14] = 0.0f;
    d[15] = 1.0f;
}

// Maps x from [left, right] and y from [bottom, top] to [-1, 1], and view z from -zNear to 0 and
// -zFar to 1. E.g. left 0, right 800: m[0] = 0.0025 and m[12] = -1, so x 0 maps to -1 and x 800
// maps to 1.
void Matrix::createOrthographicOffCenter(float left, float right, float bottom, float top, float zNear, float zFar,
                                         Matrix* dst)
{
    if (!dst)
        return;
    std::memset(dst->m, 0, sizeof(dst->m));
    dst->m[0] = 2.0f / (right - left);
    dst->m[5] = 2.0f / (top - bottom);
    dst->m[10] = 1.0f / (zNear - zFar);
    dst->m[12] = (left + right) / (left - right);
    dst->m[13] = (top + bottom) / (bottom - top);
    dst->m[14] = zNear / (zNear - zFar);
    dst->m[15] = 1.0f;
}

// A box centred on the origin, width by height.
void Matrix::createOrthographic(float width, float height, float zNear, float zFar, Matrix* dst)
{
    const float halfWidth = width / 2.0f;
    const float halfHeight = height / 2.0f;
    createOrthographicOffCenter(-halfWidth, halfWidth, -halfHeight, halfHeight, zNear, zFar, dst);
}

void Matrix::createPerspective(float fieldOfView, float aspectRatio, float zNear, float zFar, Matrix* dst)
{
    // fieldOfView is in degrees and theta is half of it in radians; e.g. 90 gives about 0.785, so
    // tan is 1 and f is 1. The check is fatal for any theta near a whole multiple of the divisor,
    // theta 0 included.
    const float theta = fieldOfView * 0.017453292f * 0.5f;
    if (std::fabs(std::fmod(theta, 1.5707963705062866f)) < MATH_EPSILON)
        ENGINE_FATAL("Invalid field of view value (%d) causes attempted calculation tan(%d), which is undefined.",
                 static_cast<int>(fieldOfView), static_cast<int>(theta));
    if (!dst)
        return;
    const float f = 1.0f / std::tan(theta);
    std::memset(dst->m, 0, sizeof(dst->m));
    dst->m[0] = f / aspectRatio;
    dst->m[5] = f;
    dst->m[10] = (zNear + zFar) / (zNear - zFar);
    // Puts -z into w. After the divide, view z of -zNear lands at -1 and -zFar at +1.
    dst->m[11] = -1.0f;
    dst->m[14] = 2.0f * zFar * zNear / (zNear - zFar);
}

// Takes w as 1 and never divides by w, so a projection matrix does not give projected points here.
void Matrix::transformPoint(Vector3& point) const
{
    const float x = point.x, y = point.y, z = point.z;
    point.x = m[0] * x + m[4] * y + m[8] * z + m[12];
    point.y = m[1] * x + m[5] * y + m[9] * z + m[13];
    point.z = m[2] * x + m[6] * y + m[10] * z + m[14];
}

// Full 4 x 4 product including w, so projective matrices can be applied; the caller divides by w.
void Matrix::transformVector(const Vector4& v, Vector4* dst) const
{
    if (!dst)
        return;
    dst->set(m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w,
             m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w,
             m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w,
             m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w);
}

void Matrix::getTranslation(Vector3* translation) const
{
    if (translation)
        translation->set(m[12], m[13], m[14]);
}

// Up is column 1 and forward is column 2 negated, the -z direction.
void Matrix::getUpVector(Vector3* up) const
{
    if (up)
        up->set(m[4], m[5], m[6]);
}

void Matrix::getForwardVector(Vector3* forward) const
{
    if (forward)
        forward->set(-m[8], -m[9], -m[10]);
}

// The translation is written before anything can fail. Scale is the length of each basis column,
// so it is never negative. false only comes when a rotation is asked for and some axis is shorter
// than MATH_TOLERANCE; the scale is already written by then.
bool Matrix::decompose(Vector3* scale, Quaternion* rotation, Vector3* translation) const
{
    if (translation)
        translation->set(m[12], m[13], m[14]);
    if (!scale && !rotation)
        return true;

    Vector3 xaxis(m[0], m[1], m[2]);
    Vector3 yaxis(m[4], m[5], m[6]);
    Vector3 zaxis(m[8], m[9], m[10]);
    const float sx = xaxis.length();
    const float sy = yaxis.length();
    const float sz = zaxis.length();
    if (scale)
        scale->set(sx, sy, sz);
    if (!rotation)
        return true;
    if (sx < MATH_TOLERANCE || sy < MATH_TOLERANCE || sz < MATH_TOLERANCE)
        return false;

    xaxis.scale(1.0f / sx);
    yaxis.scale(1.0f / sy);
    zaxis.scale(1.0f / sz);

    // Rotation matrix element R[row][col] is the row'th component of column col.
    const float trace = xaxis.x + yaxis.y + zaxis.z + 1.0f;
    if (trace > MATH_EPSILON) {
        const float s = 0.5f / std::sqrt(trace);
        rotation->w = 0.25f / s;
        rotation->x = (yaxis.z - zaxis.y) * s;
        rotation->y = (zaxis.x - xaxis.z) * s;
        rotation->z = (xaxis.y - yaxis.x) * s;
    } else if (xaxis.x > yaxis.y && xaxis.x > zaxis.z) {
        const float s = 2.0f * std::sqrt(1.0f + xaxis.x - yaxis.y - zaxis.z);
        rotation->w = (yaxis.z - zaxis.y) / s;
        rotation->x = 0.25f * s;
        rotation->y = (yaxis.x + xaxis.y) / s;
        rotation->z = (zaxis.x + xaxis.z) / s;
    } else if (yaxis.y > zaxis.z) {
        const float s = 2.0f * std::sqrt(1.0f + yaxis.y - xaxis.x - zaxis.z);
        rotation->w = (zaxis.x - xaxis.z) / s;
        rotation->x = (yaxis.x + xaxis.y) / s;
        rotation->y = 0.25f * s;
        rotation->z = (zaxis.y + yaxis.z) / s;
    } else {
        const float s = 2.0f * std::sqrt(1.0f + zaxis.z - xaxis.x - yaxis.y);
        rotation->w = (xaxis.y - yaxis.x) / s;
        rotation->x = (zaxis.x + xaxis.z) / s;
        rotation->y = (zaxis.y + yaxis.z) / s;
        rotation->z = 0.25f * s;
    }
    return true;
}

}  // namespace gameplay
