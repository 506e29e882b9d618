// Conversions between video pixels (as stored in the zone files) and display
// pixels (as shown in the zone-editing window), in single precision exactly
// as the stored files expect: scale = display size / video size,
// display = (int)(video * scale + 0.5f), video = (int)(display * (1 / scale) + 0.5f),
// truncated toward zero. A scale of 0 (a size of 0) turns every coordinate
// into 0, and results beyond the int range stop at its ends, so NaN and
// infinity never reach a conversion to int.
#pragma once

#include "NumberText.h"  // truncateToInt

// display / video in float; 0 when either size is not positive.
float zoneScale(int displaySize, int videoSize);

// 1 / scale in float, computed once per record; 0 for a scale of 0.
float inverseZoneScale(float scale);

// (int)(value * factor + 0.5f) with the rules above; `factor` is a scale or an inverse scale.
int scaleCoordinate(int value, float factor);
