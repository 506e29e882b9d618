/*
 * Derives six clip planes from a matrix stored column-major, where row r, column c is m[4c + r].
 * Each plane is made by adding or subtracting one of the first three rows to row 3, and the matrix
 * is kept alongside the planes. Both constructors go through set, which recomputes every plane.
 */
#include "math/Frustum.h"

namespace gameplay {

namespace {

// The plane row 3 + sign × row r, where row r = (m[r], m[4 + r], m[8 + r], m[12 + r]).
void planeFromRows(const Matrix& matrix, int row, float sign, Plane* plane)
{
    const float* m = matrix.m;
    plane->set(Vector3(m[3] + sign * m[row], m[7] + sign * m[4 + row], m[11] + sign * m[8 + row]),
               m[15] + sign * m[12 + row]);
}

}  // namespace

Frustum::Frustum() { set(Matrix::identity()); }

Frustum::Frustum(const Matrix& matrix) { set(matrix); }

void Frustum::set(const Matrix& matrix)
{
    _matrix = matrix;
    // A plus sign on row 2 gives near and a minus sign gives far; rows 1 and 0 give bottom/top and
    // left/right the same way. For the identity, near is row 3 plus row 2: normal (0, 0, 1) with
    // distance 1.
    planeFromRows(matrix, 2, 1.0f, &_near);
    planeFromRows(matrix, 2, -1.0f, &_far);
    planeFromRows(matrix, 1, 1.0f, &_bottom);
    planeFromRows(matrix, 1, -1.0f, &_top);
    planeFromRows(matrix, 0, 1.0f, &_left);
    planeFromRows(matrix, 0, -1.0f, &_right);
}

const Plane& Frustum::getNear() const { return _near; }
const Plane& Frustum::getFar() const { return _far; }
const Plane& Frustum::getBottom() const { return _bottom; }
const Plane& Frustum::getTop() const { return _top; }
const Plane& Frustum::getLeft() const { return _left; }
const Plane& Frustum::getRight() const { return _right; }
const Matrix& Frustum::getMatrix() const { return _matrix; }

}  // namespace gameplay
