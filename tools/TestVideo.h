// Writes Ogg Theora clips for the tests, the benchmark and the sample scene:
// any size, frame rate, length and keyframe interval, each frame carrying its
// own number as a block pattern that survives lossy coding, with an optional
// Vorbis tone. Also reads that pattern back from a decoded RGB picture.
// Depends on libtheoraenc, libvorbisenc and libogg only.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testvideo {

struct VideoSpec {
    int width = 320;            // picture size; the coded frame is rounded up to 16
    int height = 240;
    int fpsNumerator = 30;
    int fpsDenominator = 1;
    int frames = 30;            // source pictures; repeats below add to the count
    int keyframeInterval = 16;  // at most this many frames between keyframes
    int quality = 48;           // Theora quality, 0..63
    int audioChannels = 0;      // 0: no sound; else 1 or 2
    int audioRate = 44100;
    // Each sound page goes among the pictures this many seconds after the
    // ones it plays with, as some muxers place sound: a reader meets the
    // first sound that far into the file.
    double audioPagesLate = 0.0;
    // (source frame, count): after that picture, `count` zero-length packets
    // repeat it. Each repeat is a frame of its own in the stream.
    std::vector<std::pair<int, int>> repeats;
    // Writes the sound stream alone (with audioChannels > 0): an Ogg file
    // that holds no Theora video.
    bool soundOnly = false;
    int numberBase = 0;  // picture n carries the number numberBase + n
    // Red squares (kTargetFace) with a white rim, in picture pixels, painted
    // over the moving texture of the lower half (the number grid stays
    // readable).
    struct Target {
        int x = 0, y = 0, width = 0, height = 0;
    };
    std::vector<Target> targets;
};

// The colour of a target's face, RGB; coded as its video-range YCbCr.
inline constexpr uint8_t kTargetFace[3] = {255, 0, 0};

struct VideoInfo {
    int frameCount = 0;             // frames in the stream, repeats included
    std::vector<int> keyframes;     // stream frame numbers of the keyframes
    std::vector<int> paintedNumber; // for each stream frame, the number painted into it
    int64_t audioSamplesPerChannel = 0;
};

// Writes the clip; false with a reason in `error` when it cannot.
bool writeVideo(const std::string& path, const VideoSpec& spec, VideoInfo* info = nullptr,
                std::string* error = nullptr);

// Writes `count` bytes of junk over the file at `path` a third of the way
// in, as a copy damaged in transfer holds them. Returns where they start, or
// -1 when the file cannot be changed.
long writeJunkAtAThird(const std::string& path, size_t count = 64);

// Smallest picture that carries the number pattern.
constexpr int kMinWidth = 64;
constexpr int kMinHeight = 32;

// The number painted into an RGB picture (3 bytes a pixel, rows top first,
// `stride` bytes a row), or -1 when the pattern does not check out.
int readFrameNumber(const uint8_t* rgb, int width, int height, int stride);

}  // namespace testvideo
