// The six planes of a view volume, taken from a (view-)projection matrix;
// the normals point into the volume.
#pragma once

#include "math/Matrix.h"
#include "math/Plane.h"

namespace gameplay {

class Frustum {
public:
    Frustum();  // from the identity matrix
    explicit Frustum(const Matrix& matrix);

    void set(const Matrix& matrix);

    const Plane& getNear() const;
    const Plane& getFar() const;
    const Plane& getBottom() const;
    const Plane& getTop() const;
    const Plane& getLeft() const;
    const Plane& getRight() const;
    const Matrix& getMatrix() const;

private:
    Plane _near;
    Plane _far;
    Plane _bottom;
    Plane _top;
    Plane _left;
    Plane _right;
    Matrix _matrix;
};

}  // namespace gameplay
