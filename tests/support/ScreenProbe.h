// Reading what the trainer shows on the screen: where its 1280 x 720 video
// is drawn in the window, the number painted into the frame on screen (the
// pattern of tools/TestVideo, so a screenshot tells the sample scene's
// branches apart by their number bases), the colour around a point, and
// whether a region stands still. Pixels are 32-bit 0x..RRGGBB words, as
// XGetImage gives them on a 24-bit screen and as cairo's RGB24 holds them.
#pragma once

#include "TestVideo.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

namespace screen {

constexpr int kVideoWidth = 1280, kVideoHeight = 720;

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
    int right() const { return x + width; }
    int bottom() const { return y + height; }
};

// A view of 32-bit pixels, rows `stride` bytes apart.
struct Pixels {
    const uint8_t* data = nullptr;
    int width = 0, height = 0, stride = 0;
    uint32_t at(int x, int y) const { return reinterpret_cast<const uint32_t*>(data + size_t(y) * stride)[x] & 0xFFFFFF; }
};

// The rectangle a 1280 x 720 picture fills in a window: one scale for both
// axes, centred, bars where the window's aspect differs.
inline Box videoBox(int windowWidth, int windowHeight)
{
    const float scale = std::min(float(windowWidth) / kVideoWidth, float(windowHeight) / kVideoHeight);
    const int width = int(kVideoWidth * scale + 0.5f), height = int(kVideoHeight * scale + 0.5f);
    return {(windowWidth - width) / 2, (windowHeight - height) / 2, width, height};
}

// Where a video pixel lands in the window.
inline std::pair<int, int> toWindow(const Box& video, int videoX, int videoY)
{
    return {video.x + int(float(videoX) * video.width / kVideoWidth),
            video.y + int(float(videoY) * video.height / kVideoHeight)};
}

// The number painted into the frame shown in `video`; -1 when the pattern
// does not read (a panel over it, a black screen, a torn picture). The
// pattern's cells (8 x 4 over the picture's top half) are averaged over
// their middle third, as the pattern's own reader does, into a 64 x 32
// thumbnail that reader then checks; reading so few pixels keeps a poll of
// the screen short. `pixels` may hold only the picture's top half.
inline int frameNumber(const Pixels& pixels, const Box& video)
{
    constexpr int kColumns = 8, kRows = 4, kThumbWidth = 64, kThumbHeight = 32;
    const int cellWidth = video.width / kColumns, cellHeight = video.height / 2 / kRows;
    if (cellWidth < 3 || cellHeight < 3)
        return -1;
    std::vector<uint8_t> thumb(size_t(kThumbWidth) * kThumbHeight * 3, 0);
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column) {
            const int x0 = video.x + column * cellWidth + cellWidth / 3, x1 = x0 + cellWidth / 3;
            const int y0 = video.y + row * cellHeight + cellHeight / 3, y1 = y0 + cellHeight / 3;
            if (x0 < 0 || y0 < 0 || x1 >= pixels.width || y1 >= pixels.height)
                return -1;
            long sum[3] = {0, 0, 0}, count = 0;
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    const uint32_t c = pixels.at(x, y);
                    sum[0] += c >> 16 & 0xFF;
                    sum[1] += c >> 8 & 0xFF;
                    sum[2] += c & 0xFF;
                    ++count;
                }
            const int cellW = kThumbWidth / kColumns, cellH = kThumbHeight / 2 / kRows;
            for (int y = row * cellH; y < (row + 1) * cellH; ++y)
                for (int x = column * cellW; x < (column + 1) * cellW; ++x)
                    for (int channel = 0; channel < 3; ++channel)
                        thumb[(size_t(y) * kThumbWidth + x) * 3 + channel] = uint8_t(sum[channel] / count);
        }
    return testvideo::readFrameNumber(thumb.data(), kThumbWidth, kThumbHeight, kThumbWidth * 3);
}

// The number as the pattern's two upper rows give it, without the check of
// the two lower rows, which a panel centred on the screen may hide; -1 when
// a cell is neither black nor white.
inline int upperRowsNumber(const Pixels& pixels, const Box& video)
{
    int number = 0;
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 8; ++column) {
            const int x = video.x + column * video.width / 8 + video.width / 16;
            const int y = video.y + row * video.height / 8 + video.height / 16;
            if (x < 0 || y < 0 || x >= pixels.width || y >= pixels.height)
                return -1;
            const uint32_t c = pixels.at(x, y);
            const int mean = int((c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF)) / 3;
            if (mean > 90 && mean < 165)
                return -1;
            if (mean >= 165)
                number |= 1 << (row * 8 + column);
        }
    return number;
}

// How many pixels of a box are within `tolerance` of `colour`.
inline int colourCount(const Pixels& pixels, const Box& box, uint32_t colour, int tolerance = 48)
{
    int count = 0;
    for (int py = std::max(box.y, 0); py < std::min(box.bottom(), pixels.height); ++py)
        for (int px = std::max(box.x, 0); px < std::min(box.right(), pixels.width); ++px) {
            const uint32_t c = pixels.at(px, py);
            bool near = true;
            for (int shift : {16, 8, 0})
                near = near && std::abs(int(c >> shift & 0xFF) - int(colour >> shift & 0xFF)) <= tolerance;
            count += near;
        }
    return count;
}

// The same for the square of `radius` around (x, y).
inline int colourCount(const Pixels& pixels, int x, int y, int radius, uint32_t colour, int tolerance = 48)
{
    return colourCount(pixels, Box{x - radius, y - radius, 2 * radius + 1, 2 * radius + 1}, colour, tolerance);
}

// How many pixels of a box differ between two pictures of the same size.
inline int differingPixels(const Pixels& a, const Pixels& b, const Box& box)
{
    int count = 0;
    for (int py = std::max(box.y, 0); py < std::min({box.bottom(), a.height, b.height}); ++py)
        for (int px = std::max(box.x, 0); px < std::min({box.right(), a.width, b.width}); ++px)
            count += a.at(px, py) != b.at(px, py);
    return count;
}

}  // namespace screen
