// The real trainer as a user starts it, for the end-to-end test and the
// trainer's benchmarks: the build's staged working folder copied by
// scripts/refresh-workdir into a folder of the caller's, the program started
// in its app/bin with a lock folder ($XDG_RUNTIME_DIR) and a camera block
// name of its own, so that runs never meet another's, and the camera block
// written as the camera program writes it.
#pragma once

#include "os/SharedMemory.h"
#include "support/ChildProcess.h"
#include "support/Wait.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace trainer_run {

namespace fs = std::filesystem;

// Copies the staged folder into `root` as scripts/run does for a user: the
// trainer then runs in root/app/bin with Settings/Settings.ini two levels
// up. False when the copy failed.
inline bool stageWorkFolder(const fs::path& staged, const fs::path& root, const fs::path& sourceFolder)
{
    ChildProcess copy((sourceFolder / "scripts" / "refresh-workdir").string(), {staged.string(), root.string()}, root);
    return copy.started() && copy.wait(std::chrono::seconds(120)) == 0 && fs::is_directory(root / "app" / "bin");
}

// The build's staged folder copied into `root` for a run that plays no
// video: everything but the scenes, and of each staged scene its Scene.xml
// alone, so the list shows it (a run that fails before it reads the scene
// needs no more). A few files, where stageWorkFolder copies every video.
// False when the copy failed.
inline bool copyInstallation(const fs::path& staged, const fs::path& root)
{
    const fs::path scenes = fs::path("app") / "bin" / "Scenes";
    std::error_code error;
    for (auto entry = fs::recursive_directory_iterator(staged, error); !error && entry != fs::end(entry);
         entry.increment(error)) {
        const fs::path relative = entry->path().lexically_relative(staged);
        if (relative == scenes) {
            entry.disable_recursion_pending();
            for (const auto& scene : fs::directory_iterator(entry->path(), error)) {
                const fs::path copy = root / relative / scene.path().filename();
                if (!fs::create_directories(copy, error) && error)
                    return false;
                if (!fs::copy_file(scene.path() / "Scene.xml", copy / "Scene.xml", error))
                    return false;
            }
        } else if (entry->is_directory()) {
            fs::create_directories(root / relative, error);
        } else {
            fs::copy_file(entry->path(), root / relative, error);
        }
        if (error)
            return false;
    }
    return !error && fs::is_directory(root / "app" / "bin");
}

// stageWorkFolder, then the sample scene made anew with branches `seconds`
// long (the benches' own pace); what failed, or an empty string.
inline std::string stageWithSampleScene(const fs::path& root, const fs::path& binaryFolder,
                                        const fs::path& sourceFolder, int seconds)
{
    if (!stageWorkFolder(binaryFolder / "stage", root, sourceFolder))
        return "cannot stage the working folder";
    const fs::path work = root / "app" / "bin";
    fs::remove_all(work / "Scenes" / "Sample");
    ChildProcess sample((binaryFolder / "tools" / "make_sample_scene").string(),
                        {work.string(), std::to_string(seconds)}, work);
    if (sample.wait(std::chrono::seconds(600)) != 0)
        return "make_sample_scene failed";
    return {};
}

// Bytes no reader of the installation's files takes for its own (PNG, WAV,
// shader, XML, INI, Properties): what a file filled with junk holds.
inline std::string junk()
{
    std::string bytes;
    for (int i = 0; i < 200; ++i)
        bytes += "junk, not a file of the trainer's ";
    return bytes;
}

// What a trainer run is given beside the caller's environment: a lock
// folder of its own (root/run, made here) and the camera block named
// `cameraBlock`.
inline std::vector<std::pair<std::string, std::string>> runEnvironment(const fs::path& root,
                                                                       const std::string& cameraBlock)
{
    fs::create_directories(root / "run");
    std::vector<std::pair<std::string, std::string>> environment = {
        {"XDG_RUNTIME_DIR", (root / "run").string()}, {"TREMAVEN_CAMERA_BLOCK", cameraBlock}};
#ifdef TREMAVEN_GL_DRIVER
    // Mesa unloads its driver when the game's display closes, before the
    // leak check at exit: what the driver still holds then looks leaked (an
    // unnamed module no suppression can match). Kept loaded, the check sees
    // through it.
    if (fs::is_regular_file(TREMAVEN_GL_DRIVER)) {
        const char* asan = std::getenv("ASAN_OPTIONS");
        environment.push_back({"LD_PRELOAD", TREMAVEN_GL_DRIVER});
        environment.push_back(
            {"ASAN_OPTIONS", (asan && *asan ? std::string(asan) + ":" : std::string()) + "verify_asan_link_order=0"});
    }
#endif
    return environment;
}

// The trainer's camera block as the camera program sees it: shots go into
// the ring entry at the write index, then the write index moves on, which
// publishes them.
class CameraRing {
public:
    static constexpr size_t kBlockSize = 336;
    static constexpr size_t kReadIndex = 320, kWriteIndex = 324, kActive = 328;

    explicit CameraRing(std::string name) : name_(std::move(name))
    {
        bool created = false;
        memory_ = os::SharedMemory::openOrCreate(name_, kBlockSize, created);
    }
    ~CameraRing()
    {
        if (memory_)
            os::SharedMemory::unlink(name_);
    }
    CameraRing(const CameraRing&) = delete;
    CameraRing& operator=(const CameraRing&) = delete;

    bool ok() const { return memory_ != nullptr; }
    const std::string& name() const { return name_; }

    bool active() const { return std::atomic_ref<unsigned char>(bytes()[kActive]).load() == 1; }
    int32_t readIndex() const { return word(kReadIndex).load(std::memory_order_acquire); }
    int32_t writeIndex() const { return word(kWriteIndex).load(std::memory_order_acquire); }

    // One shot at window pixels (x, y).
    void shoot(float x, float y)
    {
        int32_t w = writeIndex();
        if (w < 0 || w > 15)
            w = 0;
        std::memcpy(bytes() + 4 * size_t(w), &x, 4);
        std::memcpy(bytes() + 64 + 4 * size_t(w), &y, 4);
        word(kWriteIndex).store(w == 15 ? 0 : w + 1, std::memory_order_release);
    }

    // Waits (bounded) until the block's active byte is `wanted`.
    bool waitActive(bool wanted, std::chrono::milliseconds limit = std::chrono::seconds(20)) const
    {
        return waitUntil([&] { return active() == wanted; }, limit);
    }

private:
    unsigned char* bytes() const { return memory_->data(); }
    std::atomic_ref<int32_t> word(size_t offset) const
    {
        return std::atomic_ref<int32_t>(*reinterpret_cast<int32_t*>(bytes() + offset));
    }
    std::string name_;
    std::unique_ptr<os::SharedMemory> memory_;
};

// Names of this process's own: a lock folder and a camera block.
inline std::string uniqueName(const std::string& prefix)
{
    static int counter = 0;
    return prefix + "-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

}  // namespace trainer_run
