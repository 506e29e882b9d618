// The video player's test fixture: a GL context of the window's size, a
// fresh working folder holding the sprite shaders, a program log, the
// program-wide scene and a FakeRun, and a player over the given kit.
#pragma once

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Log.h"
#include "core/FileSystem.h"
#include "game/GameLink.h"
#include "graphics/RenderState.h"
#include "model/SceneManager.h"
#include "support/GlContext.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "trainer_model/FakeRun.h"
#include "video/VideoKit.h"
#include "video/VideoManager.h"

inline gameplay::Rectangle& testViewport()
{
    static gameplay::Rectangle viewport;
    return viewport;
}

inline std::string sourceFile(const std::string& relative)
{
    std::ifstream in(std::string(TREMAVEN_SOURCE_DIR) + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class VideoPlayerTest : public ::testing::Test {
protected:
    explicit VideoPlayerTest(int windowWidth = 128, int windowHeight = 72)
        : gl(windowWidth, windowHeight)
    {
        folder.write("res/shaders/sprite.vert", sourceFile("data/res/shaders/sprite.vert"));
        folder.write("res/shaders/sprite.frag", sourceFile("data/res/shaders/sprite.frag"));
        gameplay::FileSystem::setResourcePath((folder.path().string() + "/").c_str());
        testViewport() = gameplay::Rectangle(0, 0, float(windowWidth), float(windowHeight));
        gameplay::GameLink::install(nullptr, [] { return testViewport(); });
        gameplay::RenderState::initialize();
        startFreshLog();
        scene = SceneManager::create();
        scene->branchManager = BranchManager::create();
        setSceneManager(scene);
        setGameMain(run);
    }
    ~VideoPlayerTest() override
    {
        setVideoManager(nullptr);
        setGameMain(nullptr);
        setSceneManager(nullptr);
        player.reset();
        gameplay::RenderState::finalize();
        gameplay::GameLink::install(nullptr, nullptr);
        Log::releaseInstance();
        Log::resetForTesting();
    }

    // What live play showed from a scene's start to its end.
    struct LivePlayCount {
        int updates = 0;  // game frames until the scene ended
        int shown = 0;    // frames shown, each counted once
        int lastShown = -1;
        int dropped = 0;  // as the kit counts them
    };
    // Starts the loaded scene and plays it as the run does (update, then
    // render) in game frames of `step` seconds until it ends, at most 1000.
    // After each render the picture must be the newest frame the clock has
    // reached, and frames only go forward. `beforeRender` runs before each
    // render (a real kit waits there for its decoding), `check` after it.
    LivePlayCount playSceneLive(float step, const std::function<void()>& beforeRender = {},
                                const std::function<void(int frame)>& check = {})
    {
        LivePlayCount count;
        EXPECT_TRUE(scene->start());
        const auto video = player->getCurrentVideo();
        if (!video || !video->clip || !video->clip->kitClip())
            return count;
        KitClip& clip = *video->clip->kitClip();
        while (!scene->branchManager->ended && count.updates < 1000) {
            player->update(step);
            ++count.updates;
            if (scene->branchManager->ended)
                break;
            if (beforeRender)
                beforeRender();
            player->render();
            const int frame = player->getCurrentFrame();
            if (check)
                check(frame);
            if (frame != count.lastShown) {
                EXPECT_GT(frame, count.lastShown);
                ++count.shown;
                count.lastShown = frame;
            }
            EXPECT_FALSE(clip.isFrameDue(frame + 1)) << "frame " << frame << " at " << clip.getTime() << " s";
        }
        count.dropped = clip.getNumDroppedFrames();
        return count;
    }

    std::shared_ptr<VideoManager> makePlayer(std::shared_ptr<VideoKit> kit)
    {
        player = VideoManager::create(std::move(kit), nullptr, gl.width(), gl.height());
        setVideoManager(player);
        return player;
    }

    TempFolder folder;
    GlContext gl;
    std::shared_ptr<SceneManager> scene;
    std::shared_ptr<FakeRun> run = std::make_shared<FakeRun>();
    std::shared_ptr<VideoManager> player;
};
