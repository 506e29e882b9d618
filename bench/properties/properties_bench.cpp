// Reads Properties files whole, each in a process of its own, and prints per
// file its size, what came of it (loaded, or the exit code of the fatal
// error that refused it), the time of the whole process and its peak
// resident size. The files:
//   variables-33k    one namespace of 16 variables of 2,000 bytes, copied by
//                    inheritance through four levels of 13 children
//   variables-130k   the same with 64 variables
//   missing-parents  40,000 namespaces, each naming a parent that is not there
//   variables        40,000 distinct variables
//   overrides        a namespace of 16,000 properties and 16,000 children, and
//                    one that inherits it and overrides all 32,000
//   siblings-50k     50,000 siblings sharing one id, 250 namespaces deep
//   siblings-200k    the same with 200,000
//   waiting-10k      a chain of 255 parents waiting on each other, 240 deep,
//                    the last holding 10,000 children that inherit (refused
//                    once the chain's copies pass the bound)
//   waiting-40k      the same with 40,000 children
//   lines-300k       300,000 short lines, six to a namespace: a name, its
//                    brace on the next line, an assignment, two bare
//                    properties and the closing brace
//   cycles-100k      100,000 namespaces that each inherit themselves
//
//   properties_bench [folder] [runs]   writes the files into the folder and
//                                      times `runs` loads of each (default 5)
//   properties_bench --load FILE       reads one file; exit code 0 when it
//                                      loads, 255 when it is refused: time it
//                                      from outside, e.g. /usr/bin/time -v
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/FileSystem.h"
#include "core/Properties.h"
#include "support/PropertiesTexts.h"

namespace {

struct Run {
    double seconds = 0;
    double cpuSeconds = 0;  // user + system
    long peakKiB = 0;
    int exitCode = -1;
};

// This program again with --load, from fork to reaping.
Run timeLoad(const std::string& self, const std::string& file)
{
    Run run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execl(self.c_str(), self.c_str(), "--load", file.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.peakKiB = usage.ru_maxrss;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

void printLoadAverage(const char* when)
{
    double load[3] = {};
    getloadavg(load, 3);
    std::printf("load average %s: %.2f %.2f %.2f\n", when, load[0], load[1], load[2]);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--load") {
        gameplay::FileSystem::setResourcePath("");
        std::unique_ptr<gameplay::Properties> properties(gameplay::Properties::create(argv[2]));
        return properties ? 0 : 1;
    }

    const std::filesystem::path folder =
        argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path() / "properties-bench";
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::filesystem::create_directories(folder);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();

    using namespace propertiestexts;
    const std::vector<std::pair<std::string, std::string>> files = {
        {"variables-33k", carriedVariables(16)},
        {"variables-130k", carriedVariables(64)},
        {"missing-parents", namespacesNamingParents(40000, 0)},
        {"variables", distinctVariables(40000)},
        {"overrides", overridingNamespace(16000, 16000, 0)},
        {"siblings-50k", siblingsSharingAnId(50000, 250)},
        {"siblings-200k", siblingsSharingAnId(200000, 250)},
        {"waiting-10k", waitingChain(10000, 240)},
        {"waiting-40k", waitingChain(40000, 240)},
        {"lines-300k", shortLines(300000)},
        {"cycles-100k", namespacesInheritingThemselves(100000, false)},
    };

    printLoadAverage("before");
    for (const auto& [name, text] : files) {
        const std::string path = (folder / (name + ".properties")).string();
        std::ofstream(path, std::ios::binary) << text;
        std::vector<Run> timed;
        for (int i = 0; i < runs; ++i)
            timed.push_back(timeLoad(self, path));
        std::sort(timed.begin(), timed.end(), [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
        long peak = 0;
        std::vector<double> cpu;
        for (const Run& run : timed) {
            peak = std::max(peak, run.peakKiB);
            cpu.push_back(run.cpuSeconds);
        }
        std::sort(cpu.begin(), cpu.end());
        const int code = timed.front().exitCode;
        std::printf("%-16s %7.1f KB  %-12s  runs %d  min %.3f s  median %.3f s  max %.3f s  cpu median %.3f s  "
                    "peak memory %.1f MiB\n",
                    name.c_str(), double(text.size()) / 1000.0,
                    code == 0 ? "loaded" : code == 255 ? "refused" : ("exit " + std::to_string(code)).c_str(), runs,
                    timed.front().seconds, timed[timed.size() / 2].seconds, timed.back().seconds,
                    cpu[cpu.size() / 2], double(peak) / 1024.0);
    }
    printLoadAverage("after");
    return 0;
}
