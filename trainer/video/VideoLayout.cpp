/*
 * Fits a picture into the window at one scale for both axes, centred, and converts points both
 * ways using that scale (destination.width / videoWidth) and the rectangle's origin.
 */
#include "video/VideoLayout.h"

gameplay::Rectangle letterbox(int windowWidth, int windowHeight, int videoWidth, int videoHeight)
{
    const float sx = float(windowWidth) / float(videoWidth);
    const float sy = float(windowHeight) / float(videoHeight);
    float width, height;
    // The smaller ratio fills its axis. For example, a 1024 x 768 window and a 1280 x 720 video
    // give sx 0.8, so the picture is 1024 x 576 at y 96.
    if (sx < sy) {
        width = float(windowWidth);
        height = sx * float(videoHeight);
    } else {
        height = float(windowHeight);
        width = sy * float(videoWidth);
    }
    return gameplay::Rectangle((float(windowWidth) - width) * 0.5f, (float(windowHeight) - height) * 0.5f, width,
                               height);
}

PixelPoint windowToVideo(const gameplay::Rectangle& destination, int videoWidth, float x, float y)
{
    const float scale = destination.width / float(videoWidth);
    // Written as a negation so that it also catches NaN from 0 / 0.
    if (!(scale > 0))
        return {-1, -1};  // nothing is drawn (no window yet): no pixel is hit
    return {int(float(int(x - destination.x)) / scale), int(float(int(y - destination.y)) / scale)};
}

PixelPoint videoToWindow(const gameplay::Rectangle& destination, int videoWidth, int x, int y)
{
    const float scale = destination.width / float(videoWidth);
    return {int(float(x) * scale + destination.x), int(float(y) * scale + destination.y)};
}
