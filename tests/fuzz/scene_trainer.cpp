// Scene.xml (and the zones of video "A.ogv") through the trainer's scene
// manager, then a short run: start, a shot, a key, the end of each video.
// Input: the scene text, then "\n--8<--\n", then the ".bin" zone file.
#include "FuzzSupport.h"
#include "trainer_model/PlaybackTestSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::enterWorkingFolder();
    fuzz::removeAll("Scenes");
    const auto parts = fuzz::split(data, size, 2);
    fuzz::writeFile("Scenes/F/Scene.xml", parts[0]);
    fuzz::writeFile(zoneBinaryPath(zoneBasePath("Scenes/F/A.ogv")), parts[1]);

    auto player = std::make_shared<FakeVideoPlayer>();
    auto run = std::make_shared<FakeRun>();
    setVideoManager(player);
    setGameMain(run);
    setRandomSource([] { return 7u; });
    auto scene = SceneManager::create();
    setSceneManager(scene);
    if (scene->load("F") && scene->start()) {
        for (int step = 0; step < 4 && scene->branchManager; ++step) {
            if (player->current)
                player->showFrame(step * 10);
            scene->branchManager->shoot(100 + step, 50 * step);
            scene->branchManager->keyPress('A' + step);
            scene->onVideoEnd();
        }
    }
    setSceneManager(nullptr);
    setGameMain(nullptr);
    setVideoManager(nullptr);
    setRandomSource(nullptr);
    fuzz::resetLog();
    return 0;
}
