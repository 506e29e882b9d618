/*
 * Reads a branch element through readBranchElement and hands its file name to the program's video
 * player, so videoIndex holds the player's key, or -1 when there is no player or the video does
 * not load. The loaded actions then decide what follows: findAction scans them in file order for
 * an exact type and parameter match, and getNextBranchID prefers a random RandomAction target over
 * the last DefaultAction target.
 */
#include "model/Branch.h"

#include <new>

#include "SceneFile.h"
#include "model/RandomInt.h"
#include "model/VideoPlayer.h"

namespace {
// Returned by reference when nothing matches, so it must outlive every caller.
const std::string noTarget;
}  // namespace

std::shared_ptr<Branch> Branch::create(const tinyxml2::XMLElement& element)
{
    std::shared_ptr<Branch> branch(new (std::nothrow) Branch());
    // A branch whose element fails to load is dropped entirely rather than kept half-read.
    if (branch && !branch->load(element))
        return nullptr;
    return branch;
}

bool Branch::load(const tinyxml2::XMLElement& element)
{
    return readBranchElement(element, ID, actions, [this](const std::string& fileName) {
        const auto player = getVideoManager();
        videoIndex = player ? player->loadVideo(fileName, -1) : -1;
    });
}

const std::string& Branch::findAction(int type, const std::string& parameter, bool& immediate) const
{
    for (const auto& action : actions) {
        if (action && action->type == type && action->parameter == parameter) {
            immediate = action->immediate;
            return action->branchID;
        }
    }
    return noTarget;
}

std::string Branch::getNextBranchID() const
{
    const std::string* defaultTarget = nullptr;
    std::vector<const std::string*> randomTargets;
    for (const auto& action : actions) {
        if (!action)
            continue;
        if (action->type == DefaultAction)
            defaultTarget = &action->branchID;  // the last one counts
        else if (action->type == RandomAction)
            randomTargets.push_back(&action->branchID);
    }
    if (randomTargets.size() == 1)
        return *randomTargets.front();
    // The indices run from 0 to size minus one, so with three targets the bounds passed are 0 and
    // 2.
    if (randomTargets.size() > 1)
        return *randomTargets[size_t(randomInt(0, int(randomTargets.size()) - 1))];
    return defaultTarget ? *defaultTarget : noTarget;
}
