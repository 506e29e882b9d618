// Plays a 1280 x 720, 30 frames a second clip with sound through the
// trainer's video manager, in real time, into a GL frame buffer, with a
// whole scene's clips loaded beside it. The game frame is 60 Hz, or as long
// as --frame-ms says (a slow machine). Prints, against the clip's clock
// (which follows its sound): how far the picture lags it, the frames shown
// and dropped, and when the clip ends against its length; how far the clock
// moves in one game frame, strays from the sound, and the picture lags the
// sound; the CPU time per frame shown; the memory a prepared clip (a target
// of the current branch) holds; and how soon a branch switch has its first
// frame, prepared or not.
//
// Usage: playback_bench [--workers N] [--seconds S] [--branches B] [--frame-ms F] [--data DIR]
// Run it under Xvfb (llvmpipe), e.g. pinned to two cores:
//   taskset -c 0,1 xvfb-run -a -s "-screen 0 1920x1080x24" playback_bench --workers 2
#include <malloc.h>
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

// Bytes the program's allocator hands out now, in all its arenas.
double heapMb()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

gameplay::Rectangle viewport() { return gameplay::Rectangle(0, 0, kWidth, kHeight); }

}  // namespace

int main(int argc, char** argv)
{
    int workers = 2, clipSeconds = 30, branches = 20;
    double frameMs = 1000.0 / 60;
    fs::path data = "playback-bench-data";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--workers")
            workers = std::atoi(argv[i + 1]);
        else if (option == "--seconds")
            clipSeconds = std::atoi(argv[i + 1]);
        else if (option == "--branches")
            branches = std::max(3, std::atoi(argv[i + 1]));
        else if (option == "--frame-ms")
            frameMs = std::max(1.0, std::atof(argv[i + 1]));
        else if (option == "--data")
            data = argv[i + 1];
    }
    setenv("ALSOFT_DRIVERS", "null", 0);

    // The clip is made once and kept: encoding takes longer than playing.
    fs::create_directories(data / "Scenes/Bench");
    const fs::path source = data / ("clip-" + std::to_string(clipSeconds) + "s.ogv");
    if (!fs::exists(source)) {
        testvideo::VideoSpec spec;
        spec.width = kWidth;
        spec.height = kHeight;
        spec.fpsNumerator = kFps;
        spec.frames = clipSeconds * kFps;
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
        setVideoManager(player);
        player->setSceneName("Bench");
        std::vector<int> keys;
        for (int i = 0; i < branches; ++i)
            keys.push_back(player->loadVideo("branch" + std::to_string(i) + ".ogv", -1));
        const auto clipOf = [&](int i) { return player->findClip(keys[size_t(i)])->clip->kitClip(); };
        const auto waitFirstFrame = [&](KitClip* clip) {
            const auto start = Clock::now();
            KitFrame frame;
            while (clip && !clip->getNextFrame(frame) && Clock::now() - start < std::chrono::seconds(5))
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            return seconds(Clock::now() - start);
        };

        // A branch on screen (paused on its first frame) and the others as
        // its targets: each prepared clip holds its decoder, the sound
        // decoded ahead and its first picture.
        player->playClip(0, player->findClip(keys[0]));
        player->setCurrentPaused(true);
        waitFirstFrame(clipOf(0));
        player->render();
        glFinish();  // the first draw builds the shaders
        const long rssBefore = statusKb("VmRSS:");
        const double heapBefore = heapMb();
        player->prepareClips(std::vector<int>(keys.begin() + 1, keys.end()));
        for (int i = 0; i < 50 * branches; ++i) {
            player->update(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            bool settled = i > 25;
            for (int b = 1; b < branches && settled; ++b)
                settled = clipOf(b) && clipOf(b)->getNumReadyFrames() > 0;
            if (settled)
                break;
        }
        const int prepared = branches - 1;
        const double preparedRss = double(statusKb("VmRSS:") - rssBefore) / 1024 / prepared;
        const double preparedHeap = (heapMb() - heapBefore) / prepared;
        int readyFrames = 0;
        for (int b = 1; b < branches; ++b)
            readyFrames += clipOf(b) ? clipOf(b)->getNumReadyFrames() : 0;
        player->prepareClips({keys[1]});
        player->update(0);

        // Real time, a game frame every --frame-ms: update, render, as the
        // trainer runs, from a switch to a prepared clip.
        player->playClip(0, player->findClip(keys[1]));
        KitClip* clip = clipOf(1);
        const double cpuStart = cpuSeconds();
        const auto start = Clock::now();
        const auto period =
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(frameMs));
        const double length = double(clipSeconds * kFps) / kFps;
        auto last = start;
        int renders = 0, shown = 0, previous = -1, behind[2] = {0, 0}, longFrames = 0, firstFrame = -1;
        float longestFrame = 0;
        // Seconds from the play: the first picture, the clock's first step
        // after it (where its sound starts), the end noticed, and where the
        // clock put its own start at the last update before it.
        double worstLag[2] = {0, 0}, firstPicture = -1, started = -1, ended = -1, soundStart = -1;
        // After the first second: the clock behind and ahead of the sound
        // (seconds), and the picture behind the sound (frames).
        double clockBehind = 0, clockAhead = 0, soundLag = 0;
        // Frames dropped at renders after a game frame no longer than a
        // clip frame: the ones a clock that keeps its pace would have shown;
        // and the most the clock moved in such a game frame (clip frames),
        // more than one when it jumped to the sound: in the first second
        // and after.
        int droppedKeepingUp[2] = {0, 0};
        double mostClockStep[2] = {0, 0};
        while (Clock::now() - start < std::chrono::duration<double>(length + 10)) {
            std::this_thread::sleep_until(last + period);
            const auto now = Clock::now();
            const float dt = std::chrono::duration<float>(now - last).count();
            last = now;
            longestFrame = std::max(longestFrame, dt);
            longFrames += dt > 1.0f / kFps;  // a clip frame passes unshown: dropped
            if (firstPicture >= 0 && started < 0)
                started = seconds(now - start);
            const double clockBefore = clip->getTime();
            player->update(dt);
            if (player->getCurrentVideo()->clip->finished(-1, VideoClip::Pacing::KeepUp)) {
                ended = seconds(now - start);
                break;
            }
            if (clip->getTime() > 0)
                soundStart = seconds(now - start) - clip->getTime();
            const int droppedBefore = clip->getNumDroppedFrames();
            player->render();
            glFinish();
            ++renders;
            if (dt <= 1.0f / kFps) {
                const int stepPhase = clockBefore < 1.0 ? 0 : 1;
                droppedKeepingUp[stepPhase] += clip->getNumDroppedFrames() - droppedBefore;
                mostClockStep[stepPhase] =
                    std::max(mostClockStep[stepPhase], (clip->getTime() - clockBefore) * kFps);
            }
            const int frame = player->getCurrentFrame();
            if (frame != previous) {
                ++shown;
                previous = frame;
            }
            if (firstPicture < 0) {
                firstPicture = seconds(Clock::now() - start);
                firstFrame = frame;  // the sound started at the play: on slow frames not 0
            }
            // the picture against the clock: the frame shown is due, and
            // the next is not yet. In the first second the decoder fills
            // the queue from the one picture a prepared clip holds, while
            // the sound already plays.
            const double clock = clip->getTime();
            const double lag = (clock - double(frame) / kFps) * kFps;
            const int phase = clock < 1.0 ? 0 : 1;
            worstLag[phase] = std::max(worstLag[phase], lag);
            if (lag > 1.0 + 1e-3)
                ++behind[phase];
            if (phase == 1) {
                const double sound = clip->getSoundTime();
                clockBehind = std::max(clockBehind, sound - clock);
                clockAhead = std::max(clockAhead, clock - sound);
                soundLag = std::max(soundLag, (sound - double(frame) / kFps) * kFps);
            }
        }
        const double cpu = cpuSeconds() - cpuStart;
        const int dropped = clip->getNumDroppedFrames();

        // A branch switch: to a prepared clip (a target of the branch on
        // screen), and to one opened at the switch.
        player->prepareClips({keys[2]});
        for (int i = 0; i < 250 && !(clipOf(2) && clipOf(2)->getNumReadyFrames() > 0); ++i) {
            player->update(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const auto preparedSwitch = Clock::now();
        player->playClip(0, player->findClip(keys[2]));
        waitFirstFrame(clipOf(2));
        const double preparedMs = seconds(Clock::now() - preparedSwitch) * 1000;
        const auto openSwitch = Clock::now();
        player->playClip(0, player->findClip(keys[0]));
        waitFirstFrame(clipOf(0));
        const double openMs = seconds(Clock::now() - openSwitch) * 1000;

        double load[3] = {0, 0, 0};
        getloadavg(load, 3);
        std::printf("load_average %.2f\nworkers %d\ngame_frame_ms %.1f\nclip_s %.3f\nframes %d\n", load[0], workers,
                    frameMs, length, clipSeconds * kFps);
        std::printf("renders %d\nframes_shown %d\nframes_dropped %d\nnever_reached %d\n", renders, shown, dropped,
                    clipSeconds * kFps - shown - dropped);
        std::printf("game_frames_longer_than_a_clip_frame %d (longest %.1f ms)\n", longFrames, longestFrame * 1000);
        std::printf("frames_dropped_after_game_frames_that_kept_up %d (%d in the first second)\n",
                    droppedKeepingUp[0] + droppedKeepingUp[1], droppedKeepingUp[0]);
        std::printf("most_clock_step_frames %.2f in the first second, %.2f after (in game frames that kept up)\n",
                    mostClockStep[0], mostClockStep[1]);
        std::printf("worst_lag_behind_clock_frames %.2f in the first second, %.2f after\n"
                    "renders_more_than_a_frame_behind_clock %d in the first second, %d after\n",
                    worstLag[0], worstLag[1], behind[0], behind[1]);
        std::printf("clock_vs_sound_ms behind %.1f, ahead %.1f (after the first second)\n"
                    "worst_lag_behind_sound_frames %.2f (after the first second)\n",
                    clockBehind * 1000, clockAhead * 1000, soundLag);
        // The clip's sound and clock start at the first update after its
        // first picture, so the clip is over `length` after that.
        std::printf("first_render_ms %.0f (frame %d)\nended_after_play_s %.3f\n"
                    "end_vs_length_ms %.1f (from the clock's first step; one game frame is %.1f, one clip frame %.1f)\n"
                    "clock_ahead_of_wall_time_ms %.0f (from the clock's first step, at the last update before "
                    "the end)\n",
                    firstPicture * 1000, firstFrame, ended, (ended - started - length) * 1000, frameMs,
                    1000.0 / kFps, (started - soundStart) * 1000);
        std::printf("cpu_ms_per_render %.2f\n", renders ? cpu * 1000 / renders : 0.0);
        std::printf("prepared_clips %d\nmemory_per_prepared_clip_mb %.2f (resident), %.2f (heap); frames held %d\n",
                    prepared, preparedRss, preparedHeap, readyFrames);
        std::printf("switch_first_frame_ms prepared %.1f, opened at the switch %.1f\npeak_memory_mb %.1f\n",
                    preparedMs, openMs, double(statusKb("VmHWM:")) / 1024);
        setVideoManager(nullptr);
    }
    audio.finalize();
    gameplay::RenderState::finalize();
    return 0;
}
