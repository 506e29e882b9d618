// The build in a checkout whose path holds what a shell or a glob reads
// (blanks, "(", ")", "[", "]", "+", "'", "&"): a copy of the tracked files
// is configured with the Makefile generator, which hands each command to a
// shell, as scripts/run and scripts/test configure it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const fs::path kSource = TREMAVEN_SOURCE_DIR;

std::string readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class AnyFolderBuild : public ::testing::Test {
protected:
    void SetUp() override
    {
        // the files git tracks, and new ones it does not ignore (not yet
        // added); the tree may belong to another user than the test's
        ASSERT_EQ(run({"git", "-c", "safe.directory=*", "-C", kSource.string(), "ls-files", "-z", "--cached", "--others",
                       "--exclude-standard"},
                      "tracked"),
                  0)
            << folder.read("tracked");
        const std::string listed = folder.read("tracked");
        for (size_t start = 0, end; (end = listed.find('\0', start)) != std::string::npos; start = end + 1) {
            const fs::path file = listed.substr(start, end - start);
            if (fs::is_regular_file(kSource / file))  // else deleted, not yet committed
                tracked.push_back(file);
        }
        ASSERT_FALSE(tracked.empty());
        for (const fs::path& file : tracked) {
            fs::create_directories((checkout / file).parent_path());
            fs::copy_file(kSource / file, checkout / file, fs::copy_options::overwrite_existing);
        }
    }

    // Runs `words` with stdout and stderr in `log` (in the test's folder);
    // its exit code.
    int run(const std::vector<std::string>& words, const std::string& log)
    {
        std::vector<std::string> shell = {"-c", "\"$@\" >\"$0\" 2>&1", (folder.path() / log).string()};
        shell.insert(shell.end(), words.begin(), words.end());
        ChildProcess child("/bin/sh", shell, folder.path());
        return child.started() ? child.wait(300s) : -1;
    }

    int configure(const std::vector<std::string>& options)
    {
        std::vector<std::string> words = {TREMAVEN_CMAKE, "-S", checkout.string(), "-B", build.string(),
                                          "-G",           "Unix Makefiles"};
        words.insert(words.end(), options.begin(), options.end());
        return run(words, "configure.txt");
    }

    TempFolder folder;
    const fs::path checkout = folder.path() / "odd dir+x (copy) [2]" / "Ann's & Bob's c++";
    const fs::path build = checkout / "build";
    std::vector<fs::path> tracked;  // relative to the source tree
};

}  // namespace

// Every folder of tests and of benchmarks is part of the build.
TEST_F(AnyFolderBuild, ConfiguresEveryFolder)
{
    ASSERT_EQ(configure({"-DTREMAVEN_SANITIZE=OFF", "-DTREMAVEN_TESTS=ON", "-DTREMAVEN_BENCH=ON"}), 0)
        << folder.read("configure.txt");
    int folders = 0;
    for (const fs::path& file : tracked) {
        const fs::path parent = file.parent_path();
        if (file.filename() == "CMakeLists.txt" && parent.has_parent_path() &&
            (parent.parent_path() == "tests" || parent.parent_path() == "bench")) {
            EXPECT_TRUE(fs::is_regular_file(build / parent / "Makefile")) << parent << " is not built";
            ++folders;
        }
    }
    EXPECT_GT(folders, 0);
}

// The staging targets (the working folder's data and the tools that make
// it) build as scripts/run builds them, and every generated file lies where
// the working folder's copy takes it.
TEST_F(AnyFolderBuild, StagesTheWorkingFolder)
{
    const fs::path stage = build / "stage" / "app" / "bin";
    // The sample scene is a user's scene once staged, and never written
    // over: one already there spares the build its videos, whose time only
    // a machine's speed sets apart from the other generated files.
    fs::create_directories(stage / "Scenes" / "Sample");
    std::ofstream(stage / "Scenes" / "Sample" / "Scene.xml") << "kept";

    ASSERT_EQ(configure({"-DCMAKE_BUILD_TYPE=Debug", "-DTREMAVEN_SANITIZE=OFF", "-DTREMAVEN_TESTS=OFF",
                         "-DTREMAVEN_BENCH=OFF"}),
              0)
        << folder.read("configure.txt");
    ASSERT_EQ(run({TREMAVEN_CMAKE, "--build", build.string(), "-j4", "--target", "stage", "trainer_media"}, "build.txt"), 0)
        << folder.read("build.txt");

    for (const char* made : {"gui_data/GUI/UI_Click.wav", "gui_data/GUI/English.ttf", "stage/app/bin/GUI/UI_Click.wav",
                             "stage/app/bin/GUI/English.ttf", "trainer_media/res/Textures/Shot.png",
                             "trainer_media/res/Sounds/Shot.wav", "trainer_media/res/Icon.png",
                             "stage/app/bin/res/Textures/Shot.png", "stage/app/bin/res/Sounds/Shot.wav",
                             "stage/app/bin/res/Icon.png", "stage/Settings/Settings.ini"}) {
        std::error_code error;
        EXPECT_GT(fs::file_size(build / made, error), 0u) << made << ": " << error.message();
    }
    for (const fs::path& file : tracked) {
        if (*file.begin() == "data") {
            EXPECT_EQ(readFile(stage / file.lexically_relative("data")), readFile(kSource / file)) << file;
        }
    }
    EXPECT_TRUE(fs::is_directory(stage / "Scenes"));
    EXPECT_EQ(readFile(stage / "Scenes" / "Sample" / "Scene.xml"), "kept");
}
