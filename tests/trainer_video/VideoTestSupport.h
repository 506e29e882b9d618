// The video player's test fixture: a GL context of the window's size, a
// fresh working folder holding the sprite shaders, a program log, the
// program-wide scene and a FakeRun, and a player over the given kit.
#pragma once

#include <fstream>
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
