#include "Video.h"

#include <algorithm>
#include <new>

#include "Log.h"
#include "theora/TheoraVideoManager.h"

std::shared_ptr<Video> Video::create()
{
    return std::shared_ptr<Video>(new (std::nothrow) Video());
}

Video::Video() : manager(std::make_unique<TheoraVideoManager>()) {}

Video::~Video() = default;

bool Video::load(const std::string& path)
{
    TheoraVideoClip* opened = manager->createVideoClip(path, TheoraOutputRgb, 0, 0);
    if (!opened) {
        error = manager->getLastError();
        Log::error("Unable to load Theora video %s: %s", path.c_str(), error.c_str());
        return false;
    }
    error.clear();
    if (clip)
        manager->destroyVideoClip(clip);
    clip = opened;
    clip->setOutputMode(TheoraOutputRgb);
    clip->setAutoRestart(false);
    clip->pause();
    frames = clip->getNumFrames();
    w = clip->getWidth();
    h = clip->getHeight();
    if (frames > 0)
        seek(0);
    return true;
}

void Video::seek(int frame)
{
    current = frame;
    if (clip)
        clip->seekToFrame(frame);
}

bool Video::copyFrame(uint8_t* bits)
{
    manager->update(0.0f);
    if (!clip || !bits)
        return false;
    clip->updateToNextFrame();
    TheoraVideoFrame* frame = clip->getNextFrame();
    if (!frame)
        return false;
    // The kit's picture is the clip's size; copy only what both hold.
    const int rows = std::min(h, frame->getHeight());
    const int columns = std::min(w, frame->getWidth());
    const int stride = backBufferStride();
    const uint8_t* source = frame->getBuffer();
    for (int y = 0; y < rows; ++y) {
        const uint8_t* in = source + size_t(y) * size_t(frame->getStride());
        uint8_t* out = bits + size_t(h - 1 - y) * size_t(stride);
        for (int x = 0; x < columns; ++x, in += 3, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    }
    clip->addDisplayedFrame();
    clip->popFrame();
    return true;
}
