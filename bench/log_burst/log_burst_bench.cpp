// Logs a burst of error entries, each as long as a typical scene-load line,
// into a fresh "Log.html" in a folder of its own, and prints the time the
// burst took and the page's size. Time the whole process as well (for
// example with /usr/bin/time -v) for the memory.
//
//   log_burst_bench [entries] [folder]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Log.h"

int main(int argc, char** argv)
{
    const int entries = argc > 1 ? std::atoi(argv[1]) : 10000;
    const std::filesystem::path folder =
        argc > 2 ? std::filesystem::path(argv[2]) : std::filesystem::temp_directory_path() / "tremaven-log-burst";
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    std::filesystem::remove("Log.html");

    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < entries; ++i)
        Log::error("Unable to load branch: Scenes/Sample Scene/Branch %05d/Intro.xml", i);
    const auto logged = std::chrono::steady_clock::now();
    Log::releaseInstance();
    const auto ended = std::chrono::steady_clock::now();

    const double burst = std::chrono::duration<double>(logged - start).count();
    const double end = std::chrono::duration<double>(ended - logged).count();
    std::printf("%d entries: %.3f s (%.1f us an entry), end of log %.3f s, page %ju bytes\n", entries, burst,
                burst * 1e6 / entries, end, std::uintmax_t(std::filesystem::file_size("Log.html")));
    return 0;
}
