// How much CPU the trainer takes while it waits and while it plays: the real
// trainer on an X server of the bench's own, measured from /proc as the
// process's user and system time over a stretch of wall time, at the
// upgrade notice, at the scene list and while the sample scene's first
// branch (1280 x 720, 30 frames a second) plays. The bench sleeps through
// each stretch and looks at the screen only between them.
//
// Prints, per stage, the cores used (CPU seconds / wall seconds), with the
// load average before and after, and the threads that used the most.
//
// Usage: cpu_bench [--seconds S] [--fullscreen] [--screen WxH] [--no-notice]
//                  [--trainer PATH]
//   --seconds S     length of each measured stretch (default 10)
//   --fullscreen    the trainer fills the screen (default: TestMode, 1280 x 720)
//   --screen WxH    the X server's screen (default 1920x1080)
//   --no-notice     skip the upgrade notice
//   --trainer PATH  another build of the program (an earlier one, to compare)
// Build it without sanitizers (build/bench): it measures the program that
// build makes.
#include "support/PrivateXServer.h"
#include "support/ScreenProbe.h"
#include "support/TempFolder.h"
#include "support/TrainerRun.h"

// Last: Xlib's macros must not meet the headers above.
#include "support/XDriver.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// User plus system time of a process (or of one of its threads, from its
// "task/<id>/stat"), in seconds; negative when it is gone.
double cpuSeconds(const std::string& statPath)
{
    std::ifstream file(statPath);
    std::string text;
    if (!std::getline(file, text))
        return -1;
    // the command name may hold spaces; the fields after it do not
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    // fields 3..13 come before utime (14) and stime (15)
    for (int i = 3; i <= 13 && fields >> field; ++i) {
    }
    if (!(fields >> user >> system))
        return -1;
    return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

double cpuSeconds(pid_t pid)
{
    return cpuSeconds("/proc/" + std::to_string(pid) + "/stat");
}

// CPU seconds of each thread of a process, by "name/thread id".
std::map<std::string, double> threadSeconds(pid_t pid)
{
    std::map<std::string, double> seconds;
    const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const fs::directory_entry& task : fs::directory_iterator(tasks, error)) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        const double used = cpuSeconds((task.path() / "stat").string());
        if (used >= 0)
            seconds[name + "/" + task.path().filename().string()] = used;
    }
    return seconds;
}

double loadAverage()
{
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    return load[0];
}

struct Stage {
    std::string name;
    double cores = -1, loadBefore = 0, loadAfter = 0, wall = 0;
    std::string note;
    // the threads that took the most, by name (a thread that ended within
    // the stretch is missing)
    std::string threads;
};

std::string busiestThreads(const std::map<std::string, double>& before, const std::map<std::string, double>& after,
                           double wall)
{
    std::vector<std::pair<double, std::string>> used;
    for (const auto& [name, seconds] : after) {
        const auto earlier = before.find(name);
        used.emplace_back((seconds - (earlier == before.end() ? 0 : earlier->second)) / wall, name);
    }
    std::sort(used.rbegin(), used.rend());
    std::string text;
    for (size_t i = 0; i < used.size() && i < 6; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "%s%s %.3f", i ? ", " : "", used[i].second.c_str(), used[i].first);
        text += line;
    }
    return text;
}

// Sleeps through a stretch and gives the process's CPU over it.
Stage measure(const std::string& name, pid_t pid, int seconds)
{
    Stage stage;
    stage.name = name;
    stage.loadBefore = loadAverage();
    const auto threadsBefore = threadSeconds(pid);
    const double before = cpuSeconds(pid);
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double after = cpuSeconds(pid);
    stage.wall = std::chrono::duration<double>(Clock::now() - start).count();
    stage.threads = busiestThreads(threadsBefore, threadSeconds(pid), stage.wall);
    stage.loadAfter = loadAverage();
    if (before >= 0 && after >= 0)
        stage.cores = (after - before) / stage.wall;
    return stage;
}

// The number of the frame the game window shows, or -1.
int frameShown(XDriver& x, Window game)
{
    cairo_surface_t* image = x.grab(game);
    if (!image)
        return -1;
    const int width = cairo_image_surface_get_width(image), height = cairo_image_surface_get_height(image);
    const screen::Pixels pixels{cairo_image_surface_get_data(image), width, height,
                                cairo_image_surface_get_stride(image)};
    const int number = screen::frameNumber(pixels, screen::videoBox(width, height));
    cairo_surface_destroy(image);
    return number;
}

}  // namespace

int main(int argc, char** argv)
{
    int seconds = 10;
    bool fullscreen = false, notice = true;
    std::string screenSize = "1920x1080";
    std::string program = TREMAVEN_BINARY_DIR "/trainer/Tremaven";
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--fullscreen")
            fullscreen = true;
        else if (option == "--no-notice")
            notice = false;
        else if (option == "--seconds" && i + 1 < argc)
            seconds = std::max(1, std::atoi(argv[++i]));
        else if (option == "--screen" && i + 1 < argc)
            screenSize = argv[++i];
        else if (option == "--trainer" && i + 1 < argc)
            program = argv[++i];
        else {
            std::fprintf(stderr, "usage: cpu_bench [--seconds S] [--fullscreen] [--screen WxH] [--no-notice] "
                                 "[--trainer PATH]\n");
            return 2;
        }
    }

    PrivateXServer server(screenSize + "x24");
    XDriver x;
    if (!x.ok()) {
        std::fprintf(stderr, "cpu_bench: no X display\n");
        return 1;
    }
    DuiLib::headless::use();

    // The staged working folder with a sample scene whose first branch
    // outlasts a measured stretch.
    TempFolder folder;
    const fs::path work = folder.path() / "app" / "bin";
    if (const std::string failed = trainer_run::stageWithSampleScene(folder.path(), TREMAVEN_BINARY_DIR,
                                                                     TREMAVEN_SOURCE_DIR, seconds + 6);
        !failed.empty()) {
        std::fprintf(stderr, "cpu_bench: %s\n", failed.c_str());
        return 1;
    }
    folder.write("app/bin/Options/SystemOptions.ini",
                 std::string("[Options]\nShowNotification = ") + (notice ? "true" : "false") + "\n");
    // the notice's quiet update check must not start anything
    folder.write("Settings/Settings.ini", "language = English\ndisableUpdates = true\n");
    trainer_run::CameraRing ring(trainer_run::uniqueName("TremavenCpuBench"));

    std::vector<std::string> words;
    if (!fullscreen)
        words.push_back("TestMode");
    // without a sound device the silent one (the trainer needs a device)
    const char* audio = getenv("ALSOFT_DRIVERS");
    auto environment = trainer_run::runEnvironment(folder.path(), ring.name());
    environment.push_back({"ALSOFT_DRIVERS", audio ? audio : "null"});
    ChildProcess trainer(program, words, work, environment);
    std::vector<Stage> stages;

    // Waits for a window of the trainer's, measures while it shows, then
    // presses its button; false when it does not come.
    const auto atWindow = [&](const char* className, const char* stage, const char* skin, const wchar_t* button) {
        const Window window = x.waitFor(className, 60);
        if (!window) {
            std::fprintf(stderr, "cpu_bench: no %s\n", stage);
            return false;
        }
        stages.push_back(measure(stage, trainer.pid(), seconds));
        if (!clickControl(x, window, skin, button)) {
            std::fprintf(stderr, "cpu_bench: no button to press at the %s\n", stage);
            return false;
        }
        return true;
    };
    if (notice && !atWindow("UpgradeAvailableWindow", "upgrade notice", "UpgradeAvailable.xml", L"ButtonClose"))
        return 1;
    if (!atWindow("LoadSceneWindow", "scene list", "LoadScene.xml", L"ButtonLoadScene"))
        return 1;
    const Window game = x.find("gameplay");
    if (!game || !x.waitGone("LoadSceneWindow")) {
        std::fprintf(stderr, "cpu_bench: the scene does not start\n");
        return 1;
    }
    int first = -1;
    for (const auto end = Clock::now() + 30s; Clock::now() < end && (first < 0 || first >= 1000);) {
        first = frameShown(x, game);
        std::this_thread::sleep_for(50ms);
    }
    if (first < 0 || first >= 1000) {
        std::fprintf(stderr, "cpu_bench: the sample's first branch does not play\n");
        return 1;
    }
    Stage playing = measure("playing 1280x720 at 30 fps", trainer.pid(), seconds);
    const int last = frameShown(x, game);
    playing.note = "frames " + std::to_string(first) + " to " + std::to_string(last) + " shown around it";
    stages.push_back(playing);

    std::printf("cpu_bench: %s, %s on a %s screen, %d s stretches\n", program.c_str(),
                fullscreen ? "full screen" : "TestMode 1280x720", screenSize.c_str(), seconds);
    for (const Stage& stage : stages) {
        std::printf("%-28s %.3f cores (load average %.2f before, %.2f after)%s%s\n", stage.name.c_str(),
                    stage.cores, stage.loadBefore, stage.loadAfter, stage.note.empty() ? "" : "; ",
                    stage.note.c_str());
        std::printf("%-28s busiest threads: %s\n", "", stage.threads.c_str());
    }
    return 0;
}
