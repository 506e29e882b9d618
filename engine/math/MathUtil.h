// Tolerances shared by the math types (internal to the engine's math).
#pragma once

#include <cmath>

namespace gameplay {

// Below this a length or determinant counts as zero.
constexpr float MATH_TOLERANCE = 2e-37f;
constexpr float MATH_EPSILON = 1e-6f;

// The length to divide a vector by to normalise it, given its squared
// length; false when it is to be left alone: already of length 1, or too
// short to divide by.
inline bool normalizingLength(float lengthSquared, float* length)
{
    if (lengthSquared == 1.0f)
        return false;
    *length = std::sqrt(lengthSquared);
    return *length >= MATH_TOLERANCE;
}

}  // namespace gameplay
