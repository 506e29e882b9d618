// Logs a burst of error entries, each as long as a typical scene-load line,
// into a fresh "Log.html" in a folder of its own, and prints the time the
// burst took, the page's size and how many entries it holds. Time the whole
// process as well (for example with /usr/bin/time -v) for the memory.
//
//   log_burst_bench [entries] [folder] [full-at-bytes]
//
// With full-at-bytes, files cannot grow past that size (as on a full disk;
// SIGXFSZ ignored): the page fills up part way through the burst and the
// rest of it is logged onto a full disk. A small file system of its own
// (a tmpfs of 512 KiB mounted on the folder) shows the same with a disk
// that is really full. A folder the user may not create files in, holding
// a Log.html the user may write, shows the page written in place.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/resource.h>

#include "Log.h"

namespace {

int entriesIn(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int count = 0;
    for (size_t at = page.find("Error: "); at != std::string::npos; at = page.find("Error: ", at + 1))
        ++count;
    return count;
}

}  // namespace

int main(int argc, char** argv)
{
    const int entries = argc > 1 ? std::atoi(argv[1]) : 10000;
    const std::filesystem::path folder =
        argc > 2 ? std::filesystem::path(argv[2]) : std::filesystem::temp_directory_path() / "tremaven-log-burst";
    const long long fullAt = argc > 3 ? std::atoll(argv[3]) : 0;
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    std::error_code kept;  // a folder that takes no new file keeps its page: the log writes it in place
    std::filesystem::remove("Log.html", kept);
    if (fullAt > 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = rlim_t(fullAt);
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            std::perror("setrlimit");
            return 1;
        }
    }

    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < entries; ++i)
        Log::error("Unable to load branch: Scenes/Sample Scene/Branch %05d/Intro.xml", i);
    const auto logged = std::chrono::steady_clock::now();
    Log::releaseInstance();
    const auto ended = std::chrono::steady_clock::now();

    const double burst = std::chrono::duration<double>(logged - start).count();
    const double end = std::chrono::duration<double>(ended - logged).count();
    std::error_code error;
    const auto size = std::filesystem::file_size("Log.html", error);
    std::printf("%d entries: %.3f s (%.1f us an entry), end of log %.3f s, page %ju bytes holding %d of them\n", entries,
                burst, burst * 1e6 / entries, end, std::uintmax_t(error ? 0 : size), entriesIn("Log.html"));
    return 0;
}
