// Layout values from files may be infinite, NaN or far beyond the int
// range, and a float-to-int conversion of such a value is undefined. Text
// placement and pointer routing work in whole pixels, so they bound the
// values first: a control half a billion pixels away is off every screen
// either way, and the sums of a few bounded values still fit an int.
#pragma once

#include <algorithm>

#include "math/Rectangle.h"

namespace gameplay {

constexpr float kPixelBound = 536870912.0f;  // 2^29

// The value itself when within +-kPixelBound, else the nearer end; NaN is 0.
inline float boundPixels(float value)
{
    return value != value ? 0.0f : std::clamp(value, -kPixelBound, kPixelBound);
}

// Truncated toward zero, as the plain cast would, after bounding.
inline int pixelsToInt(float value)
{
    return static_cast<int>(boundPixels(value));
}

inline Rectangle boundPixels(const Rectangle& r)
{
    return Rectangle(boundPixels(r.x), boundPixels(r.y), boundPixels(r.width), boundPixels(r.height));
}

}  // namespace gameplay
