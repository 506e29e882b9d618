// Steps a paused clip one frame forward and one back at every position of a
// keyframe interval, as the zone-editing window does (seek, then take the
// frame on the next repaint), and prints the time to the new picture at p50
// and p95 for each direction, whether every picture was the frame asked
// for, and the process's peak memory.
// The cold case: a freshly opened video shown at a keyframe, left alone as
// long as a user looks at a picture (--idle ms), then stepped back once
// across the keyframe, --cold times. The keyframe is the one with the
// longest interval before it, as the decoder finds them (the encoder may
// add keyframes of its own where the picture changes much).
//   stepping_bench [--keyframe N] [--interval I] [--size WxH] [--cold N] [--idle MS] [CLIP]
// Without CLIP a 30 fps clip of three keyframe intervals is generated.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include "TestVideo.h"
#include "Video.h"
#include "theora/TheoraDecoder.h"

namespace {

using Clock = std::chrono::steady_clock;

// The frame the control shows after a seek: the repaint takes it when the
// kit has it. Blocks in short sleeps, not a busy loop.
double waitForPicture(Video& video, std::vector<uint8_t>& bits)
{
    const auto start = Clock::now();
    while (!video.copyFrame(bits.data())) {
        if (Clock::now() - start > std::chrono::seconds(10)) {
            std::fprintf(stderr, "no picture after 10 s\n");
            std::exit(1);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The number painted into the back buffer (bottom-up BGR rows).
int shownNumber(const Video& video, const std::vector<uint8_t>& bits)
{
    const int w = video.width(), h = video.height(), stride = video.backBufferStride();
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        const uint8_t* in = bits.data() + size_t(h - 1 - y) * stride;
        uint8_t* out = rgb.data() + size_t(y) * w * 3;
        for (int x = 0; x < w; ++x, in += 3, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    }
    return testvideo::readFrameNumber(rgb.data(), w, h, w * 3);
}

// The keyframe with the longest stretch of frames before it, and that
// stretch; -1 when the clip has a single keyframe.
std::pair<int, int> longestIntervalEnd(const std::string& path)
{
    TheoraDecoder decoder;
    std::string error;
    if (!decoder.open(path, false, error))
        return {-1, 0};
    int best = -1, length = 0, previous = 0;
    for (int f = 1; f < decoder.frameCount(); ++f) {
        const int k = decoder.keyframeAtOrBefore(f);
        if (k != f)
            continue;
        if (k - previous > length) {
            best = k;
            length = k - previous;
        }
        previous = k;
    }
    return {best, length};
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

}  // namespace

int main(int argc, char** argv)
{
    int keyframe = 64, interval = 1, width = 1280, height = 720, coldTries = 20, idleMs = 300;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--keyframe") && i + 1 < argc)
            keyframe = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--interval") && i + 1 < argc)
            interval = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--size") && i + 1 < argc)
            std::sscanf(argv[++i], "%dx%d", &width, &height);
        else if (!std::strcmp(argv[i], "--cold") && i + 1 < argc)
            coldTries = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--idle") && i + 1 < argc)
            idleMs = std::atoi(argv[++i]);
        else
            path = argv[i];
    }
    if (path.empty()) {
        path = "stepping-bench.ogv";
        testvideo::VideoSpec spec;
        spec.width = width;
        spec.height = height;
        spec.frames = keyframe * 3;
        spec.keyframeInterval = keyframe;
        std::string error;
        if (!testvideo::writeVideo(path, spec, nullptr, &error)) {
            std::fprintf(stderr, "cannot write the clip: %s\n", error.c_str());
            return 1;
        }
    }

    auto video = Video::create();
    if (!video->load(path)) {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        return 1;
    }
    std::vector<uint8_t> bits(size_t(video->backBufferStride()) * video->height());
    const int first = keyframe * interval;
    const int last = std::min(first + keyframe - 1, video->frameCount() - 2);
    std::vector<double> forward, backward;
    int wrong = 0;
    // A clip from elsewhere carries no frame numbers: then none are checked.
    video->seek(0);
    waitForPicture(*video, bits);
    const bool numbered = shownNumber(*video, bits) == 0;
    auto check = [&](int expected) {
        const int shown = numbered ? shownNumber(*video, bits) : expected;
        if (shown != expected) {
            ++wrong;
            std::fprintf(stderr, "asked for %d, shown %d\n", expected, shown);
        }
    };
    for (int p = first; p <= last; ++p) {
        video->seek(p);  // as a typed frame number does
        waitForPicture(*video, bits);
        check(p);
        video->seek(p + 1);
        forward.push_back(waitForPicture(*video, bits));
        check(p + 1);
        video->seek(p);
        backward.push_back(waitForPicture(*video, bits));
        check(p);
    }
    // A held key: every frame of the interval forward, then back.
    std::vector<double> heldForward, heldBackward;
    video->seek(first);
    waitForPicture(*video, bits);
    for (int p = first + 1; p <= last; ++p) {
        video->seek(p);
        heldForward.push_back(waitForPicture(*video, bits));
        check(p);
    }
    for (int p = last - 1; p >= first; --p) {
        video->seek(p);
        heldBackward.push_back(waitForPicture(*video, bits));
        check(p);
    }

    // A window opened afresh at a keyframe, the user looks, then steps back
    // across it.
    std::vector<double> cold;
    const auto [coldKeyframe, coldInterval] = longestIntervalEnd(path);
    for (int attempt = 0; attempt < coldTries && coldKeyframe > 0; ++attempt) {
        auto fresh = Video::create();
        if (!fresh->load(path)) {
            std::fprintf(stderr, "cannot open %s again\n", path.c_str());
            return 1;
        }
        fresh->seek(coldKeyframe);
        waitForPicture(*fresh, bits);
        std::this_thread::sleep_for(std::chrono::milliseconds(idleMs));
        fresh->seek(coldKeyframe - 1);
        cold.push_back(waitForPicture(*fresh, bits));
        const int shown = numbered ? shownNumber(*fresh, bits) : coldKeyframe - 1;
        if (shown != coldKeyframe - 1) {
            ++wrong;
            std::fprintf(stderr, "cold: asked for %d, shown %d\n", coldKeyframe - 1, shown);
        }
    }

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("clip %dx%d, %d frames, keyframe every %d; positions %d..%d\n", video->width(), video->height(),
                video->frameCount(), keyframe, first, last);
    std::printf("step +1 after a seek: p50 %.1f ms, p95 %.1f ms\n", percentile(forward, 0.5),
                percentile(forward, 0.95));
    std::printf("step -1 after a seek: p50 %.1f ms, p95 %.1f ms\n", percentile(backward, 0.5),
                percentile(backward, 0.95));
    std::printf("held +1 through the interval: p50 %.1f ms, p95 %.1f ms\n", percentile(heldForward, 0.5),
                percentile(heldForward, 0.95));
    std::printf("held -1 through the interval: p50 %.1f ms, p95 %.1f ms\n", percentile(heldBackward, 0.5),
                percentile(heldBackward, 0.95));
    if (!cold.empty())
        std::printf("cold %d -> %d (%d frames after the keyframe before) after %d ms idle, %zu fresh videos: "
                    "p50 %.1f ms, p95 %.1f ms, max %.1f ms\n",
                    coldKeyframe, coldKeyframe - 1, coldInterval, idleMs, cold.size(), percentile(cold, 0.5),
                    percentile(cold, 0.95), *std::max_element(cold.begin(), cold.end()));
    if (!cold.empty())
        std::printf("goal for the cold step p95 <= 33.3 ms (one frame at 30 fps): %s\n",
                    percentile(cold, 0.95) <= 1000.0 / 30.0 ? "met" : "not met");
    std::printf("frames not as asked: %d%s\n", wrong, numbered ? "" : " (the clip carries no numbers: not checked)");
    std::printf("peak memory: %.1f MB\n", usage.ru_maxrss / 1024.0);
    std::printf("load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    return wrong ? 1 : 0;
}
