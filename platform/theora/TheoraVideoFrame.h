// One decoded picture of a clip: the picture region as RGB, 3 bytes a pixel,
// rows top first, width x 3 bytes a row. Frames belong to their clip; the
// program borrows the one TheoraVideoClip::getNextFrame returns until it pops
// it (or seeks, stops or destroys the clip).
#pragma once

#include <cstdint>
#include <memory>

class TheoraVideoFrame {
public:
    TheoraVideoFrame(int width, int height)
        : width(width), height(height), buffer(new uint8_t[size_t(width) * height * 3])
    {
    }

    unsigned char* getBuffer() const { return buffer.get(); }
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    int getStride() const { return width * 3; }
    // 0-based and consecutive in a clip's stream.
    int getFrameNumber() const { return frameNumber; }
    // The clip time at which the frame is due: frame number / frame rate.
    float getTimeToDisplay() const { return timeToDisplay; }

private:
    friend class TheoraVideoClip;
    // Fixed at construction.
    int width, height;
    // The pixels are written, with no lock, by the one worker that took the
    // frame to decode into; frameNumber and timeToDisplay by that worker
    // under the clip's mutex as it hands the frame over. From then until the
    // frame goes back to the clip, nobody writes them.
    std::unique_ptr<uint8_t[]> buffer;
    int frameNumber = 0;
    float timeToDisplay = 0.0f;
};
