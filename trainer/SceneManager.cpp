/*
 * Scene entry points: load vets the name and readies the video player, if any, before readScene;
 * start and onVideoEnd hand over to the branch manager.
 */
#include "SceneManager.h"

#include "Log.h"
#include "Utility.h"
#include "VideoPlayer.h"

bool SceneManager::load(const std::string& sceneName)
{
    if (!isSafeName(sceneName)) {
        Log::error("Invalid scene name: %s", sceneName.c_str());
        return false;
    }
    if (const auto player = getVideoManager()) {
        player->reset();
        player->setSceneName(sceneName);
    }
    return readScene(sceneName);
}

bool SceneManager::start()
{
    BranchManager* m = manager();
    // False without a branch manager or a first branch to start at.
    if (!m || firstBranch.empty())
        return false;
    return m->start(firstBranch);
}

void SceneManager::onVideoEnd()
{
    if (BranchManager* m = manager())
        m->onVideoEnd();
}
