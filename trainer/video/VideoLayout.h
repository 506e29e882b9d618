// Where the video is drawn in the game window and how window pixels map to
// video pixels and back. The picture keeps its aspect at one scale for both
// axes, centred, with bars where the window's aspect differs. All in single
// precision, so that, e.g., a 1024 x 768 window's centre (512, 384) maps to
// the centre (640, 360) of a 1280 x 720 video exactly.
#pragma once

#include "math/Rectangle.h"
#include "model/VideoPlayer.h"

// The rectangle a videoWidth x videoHeight picture fills in the window.
gameplay::Rectangle letterbox(int windowWidth, int windowHeight, int videoWidth, int videoHeight);
// A window pixel as a pixel of the video drawn in `destination`; points in a
// bar fall outside the video.
PixelPoint windowToVideo(const gameplay::Rectangle& destination, int videoWidth, float x, float y);
// Where a video pixel lands in the window.
PixelPoint videoToWindow(const gameplay::Rectangle& destination, int videoWidth, int x, int y);
