#include "model/BranchManager.h"

#include <algorithm>
#include <new>

#include "model/ScenarioRunner.h"
#include "model/VideoPlayer.h"
#include "services/ProgramState.h"

namespace {

// Shot markers stay this long during live play.
constexpr float kShotMarkerSeconds = 1.0f;

// The upper-case character of a key code, as a KeypressAction's parameter
// holds it; empty for codes that are no character (outside 0 to 255).
std::string keyParameter(int key)
{
    if (key < 0 || key > 255)
        return {};
    const char c = char(key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key);
    return std::string(1, c);
}

}  // namespace

std::shared_ptr<BranchManager> BranchManager::create()
{
    return std::shared_ptr<BranchManager>(new (std::nothrow) BranchManager());
}

void BranchManager::addBranch(const std::shared_ptr<Branch>& branch)
{
    if (!branch)
        return;
    // a later branch of the same ID is kept but never found, as before
    branchIndex.emplace(branch->ID, int(branches.size()));
    branches.push_back(branch);
}

int BranchManager::findBranch(const std::string& id) const
{
    const auto found = branchIndex.find(id);
    return found == branchIndex.end() ? -1 : found->second;
}

void BranchManager::playCurrentBranch()
{
    const auto player = getVideoManager();
    const int key = branches[size_t(currentIndex)]->videoIndex;
    auto next = player && key != -1 ? player->findClip(key) : nullptr;
    if (!next && currentVideo && player) {
        // A branch without a playable video (logged at load): the picture
        // holds as at a target that names no branch, rather than the old
        // video playing on with its shots ignored; Escape ends the scene.
        player->setCurrentPaused(true);
        heldAtEnd = true;
        heldWithoutVideo = true;
        return;
    }
    heldAtEnd = false;
    heldWithoutVideo = false;
    stretchStart = 0;
    currentVideo = std::move(next);
    if (!currentVideo)
        return;
    player->playClip(0, currentVideo);
    // what this branch's actions may switch to is ready to show at once
    std::vector<int> candidates;
    for (const auto& action : branches[size_t(currentIndex)]->actions) {
        const int target = findBranch(action->branchID);
        const int key = target < 0 ? -1 : branches[size_t(target)]->videoIndex;
        if (key != -1 && std::find(candidates.begin(), candidates.end(), key) == candidates.end())
            candidates.push_back(key);
    }
    player->prepareClips(candidates);
}

bool BranchManager::start(const std::string& firstBranchID)
{
    segments.clear();
    ended = false;
    pendingIndex = -1;
    currentVideo = nullptr;
    const int index = findBranch(firstBranchID);
    if (index < 0)
        return false;
    currentIndex = index;
    playCurrentBranch();
    return currentVideo != nullptr;
}

void BranchManager::recordSegment()
{
    if (!currentVideo || ended || heldAtEnd)
        return;
    const auto player = getVideoManager();
    segments.push_back({videoName(player.get()), player ? player->getCurrentFrame() : 0, stretchStart});
}

bool BranchManager::queueBranch(const std::string& branchID)
{
    if (!branchID.empty() && pendingIndex == -1)
        pendingIndex = findBranch(branchID);
    return true;
}

void BranchManager::switchToPendingBranch()
{
    recordSegment();
    if (pendingIndex == -1)
        return;
    currentIndex = pendingIndex;
    pendingIndex = -1;
    playCurrentBranch();
}

void BranchManager::onVideoEnd()
{
    // (held for a branch without video, the old clip's end is not that
    // branch's: it would pass the branch over to its own targets)
    if (ended || currentIndex < 0 || heldWithoutVideo)
        return;
    if (pendingIndex != -1) {
        switchToPendingBranch();
        return;
    }
    const std::string target = branches[size_t(currentIndex)]->getNextBranchID();
    if (target.empty()) {
        endScene(!pauseOnLastFrame);
        return;
    }
    queueBranch(target);
    if (pendingIndex == -1) {
        // The target names no branch: the last frame stays, and the player
        // reports the end again every frame. The stretch is recorded once.
        recordSegment();
        heldAtEnd = true;
        return;
    }
    switchToPendingBranch();
}

void BranchManager::endScene(bool showComplete)
{
    recordSegment();
    ended = true;
    if (const auto run = getGameMain())
        run->showTransition(false, showComplete);
}

void BranchManager::splitStretch()
{
    const size_t before = segments.size();
    recordSegment();
    if (segments.size() > before)
        stretchStart = segments.back().endFrame + 1;
}

std::string BranchManager::videoName(const VideoPlayer* player) const
{
    return player && currentVideo ? player->getVideoName(*currentVideo) : std::string();
}

ShotRecord BranchManager::shotRecord() const
{
    // the current video is the clip on screen
    const auto player = getVideoManager();
    ShotRecord record;
    record.name = videoName(player.get());
    const int frame = player ? player->getCurrentFrame() : 0;
    record.frame = frame > 0 ? frame - 1 : frame;
    record.shownFrame = frame;
    // A frame already recorded (the hit that split the stretch is still on
    // screen, or the video holds at its end) belongs to the last record.
    // (A second hit on that frame records an empty stretch; it is passed over.)
    int segment = int(segments.size());
    if ((heldAtEnd || frame < stretchStart) && segment > 0) {
        --segment;
        while (segment > 0 && segments[size_t(segment)].endFrame < segments[size_t(segment)].startFrame)
            --segment;
    }
    record.segment = segment;
    return record;
}

void BranchManager::shoot(int x, int y)
{
    if (!playing())
        return;
    const Branch& branch = *branches[size_t(currentIndex)];
    const auto player = getVideoManager();
    std::string zoneName;
    const int frame = player ? player->getCurrentFrame() : 0;
    const bool hit = player && player->hitTest(x, y, frame, branch.videoIndex, zoneName);

    ShotRecord record = shotRecord();
    record.x = x;
    record.y = y;
    record.hit = hit;
    shots.push_back(std::move(record));
    // marked while the clip it was fired on is still the one on screen
    if (const auto run = getGameMain())
        run->addShotMarker(kShotMarkerSeconds, gameplay::Vector2(float(x), float(y)), hit);

    if (hit) {
        bool immediate = false;
        queueBranch(branch.findAction(ZoneAction, zoneName, immediate));
        if (immediate)
            switchToPendingBranch();
        else
            splitStretch();  // the stretch up to the hit, also for a zone without an action
    }
}

void BranchManager::keyPress(int key)
{
    if (!playing())
        return;
    ShotRecord record = shotRecord();
    record.key = key;
    shots.push_back(std::move(record));

    const std::string parameter = keyParameter(key);
    if (parameter.empty())
        return;
    const Branch& branch = *branches[size_t(currentIndex)];
    bool immediate = false;
    queueBranch(branch.findAction(KeypressAction, parameter, immediate));
    if (immediate)
        switchToPendingBranch();
}
