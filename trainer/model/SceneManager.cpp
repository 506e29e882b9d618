/*
 * Loads a scene and checks it once it is loaded. load refuses an unsafe name, resets the video
 * player and points it at the scene's folder, reads the file, then has reportProblems log and
 * count what cannot play as made. startProblem and start both look up the first branch through the
 * branch manager; start and onVideoEnd do nothing without one.
 */
#include "model/SceneManager.h"

#include <unordered_set>

#include "Log.h"
#include "Utility.h"
#include "model/VideoPlayer.h"

bool SceneManager::load(const std::string& sceneName)
{
    // Zeroed first, so loadedWithProblems only reflects this load, including a load refused below.
    problems = 0;
    // Checked before the player is touched, so a refused name leaves the loaded videos as they
    // were.
    if (!isSafeName(sceneName)) {
        Log::error("Invalid scene name: %s", sceneName.c_str());
        return false;
    }
    // The reset and the folder come before readScene, since reading has the player load every
    // branch's video from that folder.
    if (const auto player = getVideoManager()) {
        player->reset();
        player->setSceneName(sceneName);
    }
    // A failed read returns before reportProblems, so nothing is logged for it here.
    if (!readScene(sceneName))
        return false;
    reportProblems();
    return true;
}

namespace {

// Only a scene with something to report opens the log.
void warn(const std::string& text)
{
    if (const auto log = Log::getInstance())
        log->write(Log::Warning, "%s", text.c_str());
}

}  // namespace

void SceneManager::reportProblems()
{
    const BranchManager* m = branchManager.get();
    if (!m)
        return;
    const auto player = getVideoManager();
    // An empty name is never looked up; both cases leave first at -1 and count one problem.
    const int first = firstBranch.empty() ? -1 : m->findBranch(firstBranch);
    if (first < 0) {
        ++problems;
        if (firstBranch.empty())
            warn(formatString("Scene %s names no first branch; it cannot start", name.c_str()));
        else
            warn(formatString("Scene %s starts with branch %s, which it does not have; it cannot start",
                              name.c_str(), firstBranch.c_str()));
    }
    // Branches sharing one video key report an unreadable zone file only once; the insert succeeds
    // only for the first of them.
    std::unordered_set<int> unreadZones;  // each video once
    for (size_t i = 0; i < m->branches.size(); ++i) {
        const Branch& branch = *m->branches[i];
        if (branch.videoIndex == -1) {
            ++problems;
            // The first branch's missing video keeps the scene from starting; any other branch's
            // only holds the picture where it is chosen.
            if (int(i) == first)
                warn(formatString("Branch %s has no playable video; the scene starts with it, so it cannot start",
                                  branch.ID.c_str()));
            else
                warn(formatString("Branch %s has no playable video; where it is chosen the picture holds on the frame "
                                  "shown, and Escape ends the scene",
                                  branch.ID.c_str()));
        } else if (player && player->zonesUnreadable(branch.videoIndex) && unreadZones.insert(branch.videoIndex).second) {
            ++problems;
            warn(formatString("Branch %s: the zone file of its video could not be read; every shot on it misses",
                              branch.ID.c_str()));
        }
        for (const auto& action : branch.actions) {
            // An action with an empty target chooses no branch and is not a problem.
            if (action->branchID.empty() || m->findBranch(action->branchID) >= 0)
                continue;
            ++problems;
            warn(formatString("Branch %s has an action whose target %s names no branch", branch.ID.c_str(),
                              action->branchID.c_str()));
        }
    }
}

SceneManager::StartProblem SceneManager::startProblem() const
{
    const BranchManager* m = branchManager.get();
    const int first = m && !firstBranch.empty() ? m->findBranch(firstBranch) : -1;
    if (first < 0)
        return StartProblem::NoFirstBranch;
    // first is at least 0 here, so m is set and the index is in range.
    const int key = m->branches[size_t(first)]->videoIndex;
    const auto player = getVideoManager();
    // The key is checked before findClip, so a branch whose video did not load is NoFirstVideo
    // even with a player.
    return key != -1 && player && player->findClip(key) ? StartProblem::CanStart : StartProblem::NoFirstVideo;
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
