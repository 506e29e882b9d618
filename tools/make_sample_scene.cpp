// Writes the sample scene "Sample" into a working folder's "Scenes/",
// through the editor's own model code, so its files are exactly what the
// editor saves. An existing "Scenes/Sample" is left alone: a user's scene is
// never written over.
//
// Three 1280x720 branches at 30 frames a second, with sound; each numbers
// its frames from its own base (Intro 0, Left 1000, Right 2000), so a
// screenshot tells them apart, and shows a red target where its zone is:
//   Intro  zone "Target" (ZoneAction, immediate) -> Left; key "K" -> Right;
//          at its end the DefaultAction -> Right
//   Left   zone "Target" (queued, not immediate) -> Intro; at its end a
//          RandomAction -> Right
//   Right  no action: its end ends the scene
// Usage: make_sample_scene <working folder> [seconds per branch]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Action.h"
#include "File.h"
#include "Log.h"
#include "SceneManager.h"
#include "TestVideo.h"
#include "Zone.h"
#include "ZoneDisplay.h"
#include "ZoneManager.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720, kFps = 30;

// The zone window the editor would show: display pixels equal video pixels.
class FullSizeDisplay : public ZoneDisplay {
public:
    int getDisplayWidth() const override { return kWidth; }
    int getDisplayHeight() const override { return kHeight; }
    int getVideoWidth() const override { return kWidth; }
    int getVideoHeight() const override { return kHeight; }
    const PainterFont* getPointLabelFont() const override { return nullptr; }
};

struct ActionSpec {
    int type;
    std::string parameter, target;
    bool immediate;
};

struct BranchSpec {
    std::string id, video;
    int numberBase;
    testvideo::VideoSpec::Target target;  // also the zone "Target"; width 0: none
    std::vector<ActionSpec> actions;
};

bool writeBranchVideo(const std::string& folder, const BranchSpec& branch, int frames)
{
    testvideo::VideoSpec spec;
    spec.width = kWidth;
    spec.height = kHeight;
    spec.fpsNumerator = kFps;
    spec.frames = frames;
    spec.keyframeInterval = 30;
    spec.quality = 40;
    spec.audioChannels = 1;
    spec.numberBase = branch.numberBase;
    if (branch.target.width > 0)
        spec.targets.push_back(branch.target);
    std::string error;
    if (!testvideo::writeVideo(folder + branch.video, spec, nullptr, &error)) {
        std::fprintf(stderr, "make_sample_scene: %s: %s\n", branch.video.c_str(), error.c_str());
        return false;
    }
    return true;
}

// The zone "Target" over the branch's target in every frame, saved as the
// editor's zone window saves it.
bool writeZones(const std::string& folder, const BranchSpec& branch, int frames)
{
    auto manager = ZoneManager::create();
    auto zone = Zone::create(frames);
    if (!manager || !zone)
        return false;
    manager->width = kWidth;
    manager->height = kHeight;
    setZoneManager(manager);
    zone->name = "Target";
    manager->addZone(zone);
    manager->currentZone = 0;
    const auto& t = branch.target;
    for (auto [x, y] : {std::pair{t.x, t.y}, std::pair{t.x + t.width, t.y}, std::pair{t.x + t.width, t.y + t.height},
                        std::pair{t.x, t.y + t.height}})
        manager->addPoint(0, 0, x, y);
    currentVideoPath = folder + branch.video;
    const bool saved = manager->save();
    setZoneManager(nullptr);
    return saved;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_sample_scene <working folder> [seconds per branch]\n");
        return 2;
    }
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 6;
    const int frames = (seconds > 0 ? seconds : 6) * kFps;
    std::error_code ec;
    std::filesystem::create_directories(argv[1], ec);
    std::filesystem::current_path(argv[1], ec);
    if (ec) {
        std::fprintf(stderr, "make_sample_scene: cannot enter %s\n", argv[1]);
        return 1;
    }
    const std::string folder = "Scenes/Sample/";
    if (std::filesystem::exists("Scenes/Sample"))
        return 0;  // never over a scene that is there
    const std::string building = "Scenes/.Sample-building/";
    std::filesystem::remove_all(building, ec);
    std::filesystem::create_directories(building);

    const std::vector<BranchSpec> branches = {
        {"Intro", "Intro.ogv", 0, {880, 420, 200, 200},
         {{ZoneAction, "Target", "Left", true}, {KeypressAction, "K", "Right", false}, {DefaultAction, "", "Right", false}}},
        {"Left", "Left.ogv", 1000, {160, 400, 240, 240},
         {{ZoneAction, "Target", "Intro", false}, {RandomAction, "", "Right", false}}},
        {"Right", "Right.ogv", 2000, {540, 440, 200, 160}, {}},
    };

    // held here: the model keeps only a weak reference to the display
    const auto display = std::make_shared<FullSizeDisplay>();
    setZoneDisplay(display);
    auto scene = SceneManager::create();
    if (!scene)
        return 1;
    scene->name = "Sample";
    for (size_t i = 0; i < branches.size(); ++i) {
        const BranchSpec& b = branches[i];
        if (!writeBranchVideo(building, b, frames) || !writeZones(building, b, frames))
            return 1;
        scene->newBranch();
        scene->setBranchID(int(i), b.id);
        scene->setBranchFilename(int(i), b.video);
        for (const ActionSpec& a : b.actions) {
            auto action = Action::create();
            action->type = a.type;
            action->parameter = a.parameter;
            action->branchID = a.target;
            action->immediate = a.immediate;
            scene->addBranchAction(int(i), action);
        }
    }
    scene->firstBranch = "Intro";
    if (!scene->save(building))
        return 1;
    setZoneDisplay(nullptr);
    Log::releaseInstance();
    std::filesystem::remove(building + "Log.html", ec);
    // whole or not at all: the folder appears under its name only when done
    std::filesystem::rename(building, "Scenes/Sample", ec);
    if (ec) {
        std::fprintf(stderr, "make_sample_scene: %s\n", ec.message().c_str());
        return 1;
    }
    std::filesystem::remove("Log.html", ec);
    return 0;
}
