/*
 * Computes the single-precision display-to-video scale and its inverse, and rounds a coordinate
 * through either; non-positive sizes and zero or non-finite factors give 0.
 */
#include "ZoneScale.h"

#include <cmath>

float zoneScale(int displaySize, int videoSize)
{
    if (displaySize <= 0 || videoSize <= 0)
        return 0.0f;
    return float(displaySize) / float(videoSize);
}

float inverseZoneScale(float scale)
{
    // The negated test also sends NaN, which fails every comparison, to 0.
    if (!(scale > 0.0f))
        return 0.0f;
    const float inverse = 1.0f / scale;
    return std::isfinite(inverse) ? inverse : 0.0f;
}

int scaleCoordinate(int value, float factor)
{
    if (factor == 0.0f || !std::isfinite(factor))
        return 0;
    // Kept as two single-precision steps (the build forbids fusing them).
    const float scaled = float(value) * factor;
    // For example, value 3 and factor 0.5 give 1.5 + 0.5 = 2.0, which truncates to 2.
    return truncateToInt(scaled + 0.5f);
}
