// Plays a 1280 x 720, 30 frames a second clip with sound through the
// trainer's video manager, in real time, into a GL frame buffer, with a
// whole scene's clips open and paused beside it. Prints the frames shown
// against the frames due by the wall clock (skipped and late ones), the CPU
// time per frame shown, the memory a paused clip holds, and how soon a
// branch switch has its first frame.
//
// Usage: playback_bench [--workers N] [--seconds S] [--branches B] [--data DIR]
// Run it under Xvfb (llvmpipe), e.g. pinned to two cores:
//   taskset -c 0,1 xvfb-run -a -s "-screen 0 1920x1080x24" playback_bench --workers 2
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "TestVideo.h"
#include "audio/AudioController.h"
#include "core/FileSystem.h"
#include "game/GameLink.h"
#include "graphics/RenderState.h"
#include "support/GlContext.h"
#include "video/OpenAL_AudioInterface.h"
#include "video/VideoClip.h"
#include "video/VideoKit.h"
#include "video/VideoManager.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kWidth = 1280, kHeight = 720, kFps = 30;

long statusKb(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::strlen(field));
    return 0;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void copyFile(const fs::path& from, const fs::path& to)
{
    fs::create_directories(to.parent_path());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

gameplay::Rectangle viewport() { return gameplay::Rectangle(0, 0, kWidth, kHeight); }

}  // namespace

int main(int argc, char** argv)
{
    int workers = 2, seconds = 30, branches = 20;
    fs::path data = "playback-bench-data";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--workers")
            workers = std::atoi(argv[i + 1]);
        else if (option == "--seconds")
            seconds = std::atoi(argv[i + 1]);
        else if (option == "--branches")
            branches = std::atoi(argv[i + 1]);
        else if (option == "--data")
            data = argv[i + 1];
    }
    setenv("ALSOFT_DRIVERS", "null", 0);

    // The clip is made once and kept: encoding takes longer than playing.
    fs::create_directories(data / "Scenes/Bench");
    const fs::path source = data / ("clip-" + std::to_string(seconds) + "s.ogv");
    if (!fs::exists(source)) {
        testvideo::VideoSpec spec;
        spec.width = kWidth;
        spec.height = kHeight;
        spec.fpsNumerator = kFps;
        spec.frames = seconds * kFps;
        spec.keyframeInterval = 64;
        spec.audioChannels = 2;
        spec.audioRate = 44100;
        std::string error;
        std::printf("writing %s ...\n", source.c_str());
        if (!testvideo::writeVideo(source.string(), spec, nullptr, &error)) {
            std::fprintf(stderr, "cannot write the clip: %s\n", error.c_str());
            return 1;
        }
    }
    for (int i = 0; i < branches; ++i)
        copyFile(source, data / "Scenes/Bench" / ("branch" + std::to_string(i) + ".ogv"));
    copyFile(fs::path(TREMAVEN_SOURCE_DIR) / "data/res/shaders/sprite.vert", data / "res/shaders/sprite.vert");
    copyFile(fs::path(TREMAVEN_SOURCE_DIR) / "data/res/shaders/sprite.frag", data / "res/shaders/sprite.frag");
    fs::current_path(data);

    GlContext gl(kWidth, kHeight);
    gameplay::FileSystem::setResourcePath("./");
    gameplay::GameLink::install(nullptr, &viewport);
    gameplay::RenderState::initialize();
    gameplay::AudioController audio;
    audio.initialize();
    {
        auto player = VideoManager::create(createTheoraKit(workers),
                                           std::make_shared<OpenAL_AudioInterfaceFactory>(), kWidth, kHeight);
        if (!player) {
            std::fprintf(stderr, "no video manager\n");
            return 1;
        }
        player->setSceneName("Bench");

        // The scene loaded: every clip open and paused, its paused queue full.
        const long before = statusKb("VmRSS:");
        std::vector<int> keys;
        for (int i = 0; i < branches; ++i)
            keys.push_back(player->loadVideo("branch" + std::to_string(i) + ".ogv", -1));
        for (int i = 0; i < 100; ++i) {
            player->update(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const long loaded = statusKb("VmRSS:");

        // Real time: a 60 Hz game loop, as the trainer runs.
        player->playClip(0, player->findClip(keys[0]));
        const double cpuStart = cpuSeconds();
        const auto start = Clock::now();
        auto last = start;
        // Lateness is counted from when the picture starts moving: the sound
        // is the clock, and it starts after OpenAL's first buffer.
        int shown = 0, skipped = 0, late = 0, worstLag = 0, previous = -1;
        double moving = -1;
        while (Clock::now() - start < std::chrono::seconds(seconds) + std::chrono::milliseconds(500)) {
            std::this_thread::sleep_until(last + std::chrono::microseconds(16667));
            const auto now = Clock::now();
            player->update(std::chrono::duration<float>(now - last).count());
            last = now;
            player->render();
            glFinish();
            const int frame = player->getCurrentFrame();
            const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
            if (frame == 1 && moving < 0)
                moving = elapsed - 1.0 / kFps;
            if (frame != previous) {
                ++shown;
                if (previous >= 0 && frame > previous + 1)
                    skipped += frame - previous - 1;
                previous = frame;
            }
            if (moving < 0)
                continue;
            const int due = int((elapsed - moving) * kFps);
            const int lag = std::min(due, kFps * seconds - 1) - frame;
            worstLag = std::max(worstLag, lag);
            if (lag > 1)
                ++late;
        }
        const double cpu = cpuSeconds() - cpuStart;

        // A branch switch opens the next clip again: how long until its
        // first frame is there to show.
        const auto switchStart = Clock::now();
        player->playClip(0, player->findClip(keys[branches > 1 ? 1 : 0]));
        KitFrame first;
        while (!player->getCurrentVideo()->clip->kitClip()->getNextFrame(first) &&
               Clock::now() - switchStart < std::chrono::seconds(5)) {
            player->update(0);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        std::printf("switch_first_frame_ms %.1f\n",
                    std::chrono::duration<double, std::milli>(Clock::now() - switchStart).count());
        std::printf("start_latency_ms %.0f\n", moving * 1000);
        std::printf("workers %d\nframes_due %d\nframes_shown %d\nframes_skipped %d\nrenders_more_than_a_frame_late %d\n"
                    "worst_lag_frames %d\ncpu_ms_per_frame %.2f\nclips_loaded %d\nmemory_per_paused_clip_mb %.2f\n"
                    "peak_memory_mb %.1f\n",
                    workers, kFps * seconds, shown, skipped, late, worstLag, shown ? cpu * 1000 / shown : 0.0,
                    branches, double(loaded - before) / 1024 / branches, double(statusKb("VmHWM:")) / 1024);
        setVideoManager(nullptr);
    }
    audio.finalize();
    gameplay::RenderState::finalize();
    return 0;
}
