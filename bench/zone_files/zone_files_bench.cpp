// Times ZoneManager::save and ZoneManager::load on the zones of a ten-minute
// video at 30 frames a second: 20 zones x 18,000 frames x 8 points, shown at
// 1280 x 720 from a 1920 x 1080 video. Each run happens in a child process
// of a small parent, so the peak memory reported is that run's own. Beside
// them, what taking and letting go of the pair's lock costs (a save and an
// open take it once each, an open's inner steps again).
//
//   zone_files_bench [folder] [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "FilesTogether.h"
#include "Log.h"
#include "Painter.h"
#include "ZoneDisplay.h"
#include "ZoneManager.h"

namespace {

// 20 x 18,000 = 360,000 shapes, at 8 points each: 2,880,000 points in all.
constexpr int kZones = 20;
constexpr int kFrames = 18000;
constexpr int kPoints = 8;

// Fixed sizes give every run the same display-to-video scale. The null font means no label font is
// supplied.
class BenchDisplay : public ZoneDisplay {
public:
    int getDisplayWidth() const override { return 1280; }
    int getDisplayHeight() const override { return 720; }
    int getVideoWidth() const override { return 1920; }
    int getVideoHeight() const override { return 1080; }
    const PainterFont* getPointLabelFont() const override { return nullptr; }
};

// Zones are built in memory only, with no file touched. Each frame gets its own shape, so nothing
// is shared between frames.
std::shared_ptr<ZoneManager> makeZones()
{
    auto manager = ZoneManager::create();
    manager->width = 1280;
    manager->height = 720;
    for (int z = 0; z < kZones; ++z) {
        auto zone = Zone::create(kFrames);
        zone->name = "Zone " + std::to_string(z + 1);
        for (int f = 0; f < kFrames; ++f) {
            auto shape = ZoneShape::create();
            for (int p = 0; p < kPoints; ++p)
                shape->insertPoint(-1, (z * 60 + p * 7 + f / 30) % 1280, (p * 90 + f / 60) % 720);
            // Frames 0, 100, 200 and so on are inactive: 180 of the 18,000 in each zone.
            shape->active = f % 100 != 0;
            zone->shapes[size_t(f)] = shape;
        }
        manager->addZone(zone);
    }
    return manager;
}

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Sent raw through the pipe, so it holds only plain fields. ok starts false, so a run that reports
// nothing counts as failed.
struct Result {
    double seconds = 0;
    long peakKiB = 0;
    bool ok = false;
};

// Runs `work` in a child; the child reports its time and peak resident size through a pipe.
template <class Work>
Result inChild(Work work)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        Result r;
        r.ok = work(r.seconds);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        r.peakKiB = usage.ru_maxrss;
        // The _exit below runs no destructors or atexit handlers, so the log is let go explicitly
        // first.
        Log::releaseInstance();
        (void)!write(fds[1], &r, sizeof r);
        // _exit keeps the child from running the parent's static destructors and from flushing
        // stdio buffers copied from the parent.
        _exit(0);
    }
    close(fds[1]);
    Result r;
    // A short read, for example from a child that crashed before writing, marks the run failed.
    if (read(fds[0], &r, sizeof r) != sizeof r)
        r.ok = false;
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return r;
}

void report(const char* what, std::vector<Result>& runs)
{
    // Sorted by time, so front is the minimum and back the maximum. For an even count the median
    // is the upper middle, for example index 2 of 4 runs.
    std::sort(runs.begin(), runs.end(), [](const Result& a, const Result& b) { return a.seconds < b.seconds; });
    long peak = 0;
    for (const auto& r : runs)
        peak = std::max(peak, r.peakKiB);
    std::printf("%-5s runs %zu  min %.3f s  median %.3f s  max %.3f s  peak memory %.1f MiB\n", what, runs.size(),
                runs.front().seconds, runs[runs.size() / 2].seconds, runs.back().seconds, double(peak) / 1024.0);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : (std::filesystem::temp_directory_path() / "zone-bench").string();
    // Zero, negative or non-numeric counts become 1.
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::filesystem::create_directories(folder);
    // Work moves into the folder, so the relative "Scenes/Bench/Video" paths below resolve there.
    std::filesystem::current_path(folder);
    const std::string base = "Scenes/Bench/Video";
    std::filesystem::create_directories("Scenes/Bench");

    std::vector<Result> saves, loads;
    for (int i = 0; i < runs; ++i) {
        saves.push_back(inChild([&](double& took) {
            auto display = std::make_shared<BenchDisplay>();
            setZoneDisplay(display);
            auto manager = makeZones();
            currentVideoPath = "Scenes/Bench/Video.ogv";
            // The zones are built before the clock starts, so the time excludes building them but
            // the peak memory does not.
            const auto start = std::chrono::steady_clock::now();
            const bool ok = manager->save();
            took = seconds(std::chrono::steady_clock::now() - start);
            return ok;
        }));
        if (!saves.back().ok) {
            std::fprintf(stderr, "save failed\n");
            return 1;
        }
    }
    // Load runs only after every save has succeeded, and reads the files the last save left.
    for (int i = 0; i < runs; ++i) {
        loads.push_back(inChild([&](double& took) {
            auto display = std::make_shared<BenchDisplay>();
            setZoneDisplay(display);
            const auto start = std::chrono::steady_clock::now();
            auto manager = ZoneManager::load(base, kFrames, true);
            took = seconds(std::chrono::steady_clock::now() - start);
            // The check samples only the last zone's last shape, which is enough to catch a
            // truncated load.
            return manager && manager->zones.size() == size_t(kZones) &&
                   manager->zones.back()->shapes.size() == size_t(kFrames) &&
                   manager->zones.back()->shapes.back()->pointCount() == kPoints;
        }));
        if (!loads.back().ok) {
            std::fprintf(stderr, "load failed\n");
            return 1;
        }
    }
    constexpr int kTakes = 10000;
    const auto lockStart = std::chrono::steady_clock::now();
    for (int i = 0; i < kTakes; ++i)
        if (!lockFilesTogether({base + "-ZoneInfo.xml", base + "-ZoneInfo.bin"}).held()) {
            std::fprintf(stderr, "lock not taken\n");
            return 1;
        }
    // The total divided by 10,000 gives the mean for one pair.
    const double lockSeconds = seconds(std::chrono::steady_clock::now() - lockStart) / kTakes;
    std::printf("zone files: %d zones x %d frames x %d points, .bin %.1f MiB\n", kZones, kFrames, kPoints,
                double(std::filesystem::file_size(base + "-ZoneInfo.bin")) / (1024.0 * 1024.0));
    report("save", saves);
    report("load", loads);
    std::printf("lock  takes %d  mean %.1f us a take and its release\n", kTakes, lockSeconds * 1e6);
    std::printf("(save's peak includes building the zones in memory)\n");
    return 0;
}
