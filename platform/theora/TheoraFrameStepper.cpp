#include "TheoraFrameStepper.h"

#include <algorithm>
#include <cstring>

#include "YCbCrToRgb.h"

TheoraFrameStepper::TheoraFrameStepper(size_t cacheBytes) : budget(cacheBytes) {}

TheoraFrameStepper::~TheoraFrameStepper() = default;

bool TheoraFrameStepper::open(const std::string& path, std::string& error)
{
    cache.clear();
    cacheBytes = 0;
    next = -1;
    width = height = numFrames = 0;
    auto opened = std::make_unique<TheoraDecoder>();
    if (!opened->open(path, false, error)) {
        decoder.reset();
        return false;
    }
    decoder = std::move(opened);
    width = decoder->width();
    height = decoder->height();
    numFrames = decoder->frameCount();
    next = 0;  // a fresh decoder stands at the start
    rgb.assign(size_t(width) * size_t(height) * 3, 0);
    return true;
}

const uint8_t* TheoraFrameStepper::picture(int frame)
{
    if (!decoder || frame < 0 || frame >= numFrames)
        return nullptr;
    if (!cache.count(frame) && !decodeUpTo(frame))
        return nullptr;
    const auto found = cache.find(frame);
    if (found == cache.end())
        return nullptr;
    th_ycbcr_buffer planes;
    std::memcpy(planes, found->second.plane, sizeof planes);
    convertYCbCrToRgb(planes, decoder->region(), rgb.data(), width * 3, 0, height);
    trimAround(frame);
    return rgb.data();
}

bool TheoraFrameStepper::decodeUpTo(int frame)
{
    // Going on from where the decoder stands beats starting again at the
    // keyframe whenever no keyframe lies between the two.
    const int keyframe = decoder->keyframeAtOrBefore(frame);
    if (next < 0 || frame < next || keyframe > next) {
        decoder->seek(keyframe);
        next = keyframe;
    }
    while (next <= frame) {
        th_ycbcr_buffer planes;
        int number = 0;
        if (!decoder->decodeFrame(planes, number)) {
            next = -1;  // the stream ended first
            return false;
        }
        keep(number, planes);
        next = number + 1;
        if (number > frame)
            break;  // refused packets were passed over: the frame has no picture of its own
    }
    return true;
}

void TheoraFrameStepper::keep(int number, const th_ycbcr_buffer planes)
{
    if (cache.count(number))
        return;
    size_t size = 0;
    for (int i = 0; i < 3; ++i)
        size += size_t(planes[i].width) * size_t(planes[i].height);
    Planes& kept = cache[number];
    kept.bytes.resize(size);
    uint8_t* out = kept.bytes.data();
    for (int i = 0; i < 3; ++i) {
        const th_img_plane& in = planes[i];
        kept.plane[i] = in;
        kept.plane[i].stride = in.width;
        kept.plane[i].data = out;
        for (int y = 0; y < in.height; ++y, out += in.width)
            std::memcpy(out, in.data + ptrdiff_t(y) * in.stride, size_t(in.width));
    }
    cacheBytes += size;
}

void TheoraFrameStepper::trimAround(int frame)
{
    // The pictures farthest from the one shown go first; the one shown and
    // its neighbours always stay.
    while (cacheBytes > budget && cache.size() > 3) {
        auto first = cache.begin();
        auto last = std::prev(cache.end());
        auto drop = (frame - first->first) >= (last->first - frame) ? first : last;
        cacheBytes -= drop->second.bytes.size();
        cache.erase(drop);
    }
}
