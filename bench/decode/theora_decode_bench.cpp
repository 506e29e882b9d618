// theora_decode_bench CLIP [--frame N OUT.ppm] [--workers N] [--precache N]
// Decodes a clip through the playback kit to RGB as fast as it goes and
// prints frames, seconds and peak memory; optionally writes frame N as PPM.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <sys/resource.h>

#include "theora/TheoraVideoManager.h"

namespace {

// A clock far past the end, so every decoded frame is due at once.
class FlatOutTimer : public TheoraTimer {
public:
    // Returning a time this far ahead makes the clip treat every decoded frame as already late, so
    // frames are handed over as soon as the workers produce them and decoding speed alone sets the
    // pace.
    float getTime() override { return 1e9f; }
};

bool writePpm(const std::string& path, const TheoraVideoFrame& frame)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    std::fprintf(f, "P6\n%d %d\n255\n", frame.getWidth(), frame.getHeight());
    const size_t bytes = size_t(frame.getStride()) * frame.getHeight();
    const bool ok = std::fwrite(frame.getBuffer(), 1, bytes, f) == bytes;
    // The result of fclose is checked too, so a write that fails only when the buffered data is
    // flushed still returns false.
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: theora_decode_bench CLIP [--frame N OUT.ppm] [--workers N] [--precache N]\n");
        return 2;
    }
    int wantedFrame = -1, workers = 1, precache = 0;
    std::string ppm;
    for (int i = 2; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--frame") && i + 2 < argc) {
            wantedFrame = std::atoi(argv[++i]);
            ppm = argv[++i];
        } else if (!std::strcmp(argv[i], "--workers") && i + 1 < argc) {
            workers = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--precache") && i + 1 < argc) {
            precache = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "theora_decode_bench: unknown option %s\n", argv[i]);
            return 2;
        }
    }

    const auto start = std::chrono::steady_clock::now();
    int frames = 0;
    // With no --frame given there is nothing to write, so this starts true and the exit code
    // depends only on decoding.
    bool wrote = wantedFrame < 0;
    {
        TheoraVideoManager manager(workers);
        TheoraVideoClip* clip = manager.createVideoClip(argv[1], TheoraOutputRgb, precache);
        if (!clip)
            return 1;
        FlatOutTimer timer;
        clip->setTimer(&timer);
        // Without auto-restart the clip ends after its last frame, which lets isDone() end the
        // loop.
        clip->setAutoRestart(false);
        clip->play();
        for (;;) {
            TheoraVideoFrame* frame = clip->getNextFrame();
            // A null frame means either the clip is done or the workers have not decoded the next
            // frame yet; in the second case the loop yields and asks again.
            if (!frame) {
                if (clip->isDone())
                    break;
                std::this_thread::yield();
                continue;
            }
            // If the requested number never shows up (for example --frame 10 on a 5-frame clip),
            // wrote stays false and the program exits 1.
            if (frame->getFrameNumber() == wantedFrame)
                wrote = writePpm(ppm, *frame);
            ++frames;
            // Popping releases the frame's slot so the decoder can fill it again.
            clip->popFrame();
        }
        manager.destroyVideoClip(clip);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux, ru_maxrss is given in kilobytes.
    std::printf("frames %d\nseconds %.3f\npeak_memory_kb %ld\n", frames, seconds, usage.ru_maxrss);
    if (!wrote) {
        std::fprintf(stderr, "theora_decode_bench: frame %d was not written\n", wantedFrame);
        return 1;
    }
    return 0;
}
