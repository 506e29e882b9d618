#include "model/SceneManager.h"

#include "Log.h"
#include "Utility.h"
#include "model/VideoPlayer.h"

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
    if (!readScene(sceneName))
        return false;
    reportUnplayableBranches();
    return true;
}

void SceneManager::reportUnplayableBranches() const
{
    const BranchManager* m = branchManager.get();
    if (!m)
        return;
    for (const auto& branch : m->branches) {
        // only a scene with something to report opens the log
        if (branch->videoIndex == -1)
            if (const auto log = Log::getInstance())
                log->write(Log::Warning, "Branch %s has no playable video; playback holds when it is reached",
                           branch->ID.c_str());
        for (const auto& action : branch->actions) {
            if (action->branchID.empty())
                continue;
            if (m->findBranch(action->branchID) < 0)
                if (const auto log = Log::getInstance())
                    log->write(Log::Warning, "Branch %s has an action whose target %s names no branch",
                               branch->ID.c_str(), action->branchID.c_str());
        }
    }
}

bool SceneManager::start()
{
    BranchManager* m = manager();
    if (!m || firstBranch.empty())
        return false;
    return m->start(firstBranch);
}

void SceneManager::onVideoEnd()
{
    if (BranchManager* m = manager())
        m->onVideoEnd();
}
