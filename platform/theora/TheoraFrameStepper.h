// Frame-exact stepping through a clip that does not play, for the editor's
// zone window: the picture of any frame on request, decoded on the caller's
// thread. A step forward continues the running decoder; the decoded
// pictures around the frame shown are kept in the decoder's planar form,
// within a memory budget, so a step back is served without decoding again
// from the keyframe. The playing clips of the kit (TheoraVideoClip) do not
// use it and are not slowed by it.
//
// One thread at a time (the editor's UI thread). No sound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TheoraDecoder.h"

class TheoraFrameStepper {
public:
    // 128 MB holds 92 pictures of a 1280x720 clip: a whole keyframe interval
    // of the usual encoder settings.
    static constexpr size_t kDefaultCacheBytes = size_t(128) << 20;

    explicit TheoraFrameStepper(size_t cacheBytes = kDefaultCacheBytes);
    ~TheoraFrameStepper();
    TheoraFrameStepper(const TheoraFrameStepper&) = delete;
    TheoraFrameStepper& operator=(const TheoraFrameStepper&) = delete;

    // False with a reason in `error` when the file is not a usable Ogg
    // Theora file (as TheoraDecoder::open says). Forgets a previous file.
    bool open(const std::string& path, std::string& error);

    int getWidth() const { return width; }  // the picture region
    int getHeight() const { return height; }
    int getNumFrames() const { return numFrames; }

    // The picture of `frame` as RGB, 3 bytes a pixel, rows top first,
    // width x 3 bytes a row; valid until the next call. Null when the frame
    // is outside the clip or cannot be decoded.
    const uint8_t* picture(int frame);

    // What the cache holds now.
    size_t cachedBytes() const { return cacheBytes; }
    int cachedFrames() const { return int(cache.size()); }

private:
    struct Planes {
        std::vector<uint8_t> bytes;  // the three planes, one after the other
        th_img_plane plane[3];       // data pointers into `bytes`
    };

    bool decodeUpTo(int frame);
    void keep(int number, const th_ycbcr_buffer planes);
    void trimAround(int frame);

    std::unique_ptr<TheoraDecoder> decoder;
    std::map<int, Planes> cache;
    size_t cacheBytes = 0;
    size_t budget;
    int next = -1;  // the frame the decoder gives next; -1 before any decode
    int width = 0, height = 0, numFrames = 0;
    std::vector<uint8_t> rgb;
};
