#include "SceneManager.h"

#include <new>

#include "Log.h"
#include "ModelCheck.h"
#include "SceneFile.h"
#include "Utility.h"
#include "VideoPlayer.h"

std::shared_ptr<SceneManager> SceneManager::create()
{
    std::shared_ptr<SceneManager> scene(new (std::nothrow) SceneManager());
    if (!scene || !scene->init())
        return nullptr;
    return scene;
}

bool SceneManager::init()
{
    branchManager = BranchManager::create();
    if (!branchManager) {
        Log::error("Unable to create branch manager");
        return false;
    }
    return true;
}

BranchManager* SceneManager::manager(int line) const
{
    if (!branchManager)
        Log::error("%s:%d Branch Manager is invalid", modelSourceName(__FILE__), line);
    return branchManager.get();
}

bool SceneManager::load(const std::string& sceneName)
{
    if (!isSafeName(sceneName)) {
        Log::error("Invalid scene name: %s", sceneName.c_str());
        return false;
    }
    const auto player = getVideoManager();
    if (player)
        player->reset();
    branchManager = BranchManager::create();
    if (!branchManager) {
        Log::error("Unable to create branch manager");
        return false;
    }
    if (player)
        player->setSceneName(sceneName);
    name = sceneName;
    // A file without "FirstBranch" must not start the previous scene's branch.
    firstBranch.clear();
    SceneReader<SceneManager, Branch> reader(*this);
    return readSceneFile(sceneName, reader);
}

bool SceneManager::start()
{
    BranchManager* m = manager(__LINE__);
    if (!m || firstBranch.empty())
        return false;
    return m->start(firstBranch);
}

void SceneManager::onVideoEnd()
{
    if (BranchManager* m = manager(__LINE__))
        m->onVideoEnd();
}
