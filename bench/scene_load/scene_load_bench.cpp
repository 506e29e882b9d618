// Times the trainer's scene load (SceneManager::load with the real video
// player over the Theora kit) of a scene of N branches, each naming the
// next in a DefaultAction and all playing one short clip, so the time is
// the scene's own and not the videos'. Prints each run's seconds, their
// median and the load average at the end.
//
//   scene_load_bench [--branches N] [--runs R] [--data DIR]
// Run it under Xvfb (the player draws with GL), e.g.
//   xvfb-run -a -s "-screen 0 1920x1080x24" scene_load_bench --branches 100000
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Log.h"
#include "TestVideo.h"
#include "core/FileSystem.h"
#include "game/GameLink.h"
#include "graphics/RenderState.h"
#include "model/SceneManager.h"
#include "support/GlContext.h"
#include "video/VideoKit.h"
#include "video/VideoManager.h"

namespace fs = std::filesystem;

namespace {

gameplay::Rectangle viewport() { return gameplay::Rectangle(0, 0, 1280, 720); }

void copyFile(const fs::path& from, const fs::path& to)
{
    fs::create_directories(to.parent_path());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

// Branch i plays A.ogv and goes on to branch i + 1; the last one ends.
bool writeChain(const fs::path& file, int branches)
{
    std::ofstream out(file, std::ios::binary);
    out << "<Scene>\n\t<Name>Chain</Name>\n\t<FirstBranch>B0</FirstBranch>\n";
    for (int i = 0; i < branches; ++i) {
        out << "\t<Branch>\n\t\t<ID>B" << i << "</ID>\n\t\t<Filename>A.ogv</Filename>\n";
        if (i + 1 < branches)
            out << "\t\t<Action>\n\t\t\t<Type>DefaultAction</Type>\n\t\t\t<BranchID>B" << i + 1
                << "</BranchID>\n\t\t</Action>\n";
        out << "\t</Branch>\n";
    }
    out << "</Scene>\n";
    return bool(out);
}

std::string loadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

}  // namespace

int main(int argc, char** argv)
{
    int branches = 100000, runs = 3;
    fs::path data = "scene-load-bench-data";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--branches")
            branches = std::atoi(argv[i + 1]);
        else if (option == "--runs")
            runs = std::atoi(argv[i + 1]);
        else if (option == "--data")
            data = argv[i + 1];
    }
    if (branches < 1 || runs < 1) {
        std::fprintf(stderr, "usage: scene_load_bench [--branches N] [--runs R] [--data DIR]\n");
        return 2;
    }
    setenv("ALSOFT_DRIVERS", "null", 0);

    fs::create_directories(data / "Scenes/Chain");
    if (!fs::exists(data / "Scenes/Chain/A.ogv")) {
        testvideo::VideoSpec spec;
        spec.width = 64;
        spec.height = 36;
        spec.frames = 10;
        std::string error;
        if (!testvideo::writeVideo((data / "Scenes/Chain/A.ogv").string(), spec, nullptr, &error)) {
            std::fprintf(stderr, "cannot write the clip: %s\n", error.c_str());
            return 1;
        }
    }
    if (!writeChain(data / "Scenes/Chain/Scene.xml", branches)) {
        std::fprintf(stderr, "cannot write the scene\n");
        return 1;
    }
    copyFile(fs::path(TREMAVEN_SOURCE_DIR) / "data/res/shaders/sprite.vert", data / "res/shaders/sprite.vert");
    copyFile(fs::path(TREMAVEN_SOURCE_DIR) / "data/res/shaders/sprite.frag", data / "res/shaders/sprite.frag");
    fs::current_path(data);

    GlContext gl(1280, 720);
    gameplay::FileSystem::setResourcePath("./");
    gameplay::GameLink::install(nullptr, &viewport);
    gameplay::RenderState::initialize();
    std::vector<double> seconds;
    bool ok = true;
    {
        auto player = VideoManager::create(createTheoraKit(2), nullptr, 1280, 720);
        auto scene = SceneManager::create();
        if (!player || !scene) {
            std::fprintf(stderr, "no video player or scene manager\n");
            return 1;
        }
        setVideoManager(player);
        setSceneManager(scene);
        for (int run = 0; run < runs; ++run) {
            const auto start = std::chrono::steady_clock::now();
            ok = scene->load("Chain") && ok;
            seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            ok = ok && scene->branchManager->branches.size() == size_t(branches);
            std::printf("run %d: %.3f s\n", run + 1, seconds.back());
        }
        setSceneManager(nullptr);
        setVideoManager(nullptr);
    }
    gameplay::RenderState::finalize();
    Log::releaseInstance();
    std::sort(seconds.begin(), seconds.end());
    std::printf("branches %d\nload_seconds_median %.3f\nload_seconds_min %.3f\nload_average %s\n", branches,
                seconds[seconds.size() / 2], seconds.front(), loadAverage().c_str());
    if (!ok) {
        std::fprintf(stderr, "the scene did not load whole (see Log.html in %s)\n", fs::current_path().c_str());
        return 1;
    }
    return 0;
}
