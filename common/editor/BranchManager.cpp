/*
 * Keeps the editor's branches in one vector and routes every per-index call through branchAt. On
 * an out-of-range index or a null slot, branchAt logs this file's name and the caller's line and
 * returns null. Setters then change nothing, while getters return the shared empty string, an
 * empty action or append nothing. newBranch draws numbers from branchCounter and skips IDs that
 * already exist.
 */
#include "BranchManager.h"

#include <new>

#include "Log.h"
#include "ModelCheck.h"
#include "SceneFile.h"
#include "Utility.h"

namespace {
// Lets getters that return references hand back an empty string that outlives the call.
const std::string noText;
}

std::shared_ptr<BranchManager> BranchManager::create()
{
    return std::shared_ptr<BranchManager>(new (std::nothrow) BranchManager());
}

Branch* BranchManager::branchAt(int index, int line) const
{
    // A null slot inside the range is reported the same way as a bad index.
    if (index < 0 || size_t(index) >= branches.size() || !branches[size_t(index)]) {
        Log::error("%s:%d Invalid branch index", modelSourceName(__FILE__), line);
        return nullptr;
    }
    return branches[size_t(index)].get();
}

bool BranchManager::hasBranchID(const std::string& id) const
{
    for (const auto& branch : branches)
        if (branch && branch->ID == id)
            return true;
    return false;
}

bool BranchManager::newBranch()
{
    auto branch = Branch::create();
    if (!branch)
        return false;
    // Names already read from the file are skipped, so IDs stay unique.
    do {
        // The counter starts at -1, so the first call sets it to 0 and tries "New Branch 1". If a
        // loaded branch already has that ID, it moves on to 1 and "New Branch 2". Skipped numbers
        // stay used.
        branchCounter += 1;
        branch->ID = formatString("%s %d", "New Branch", branchCounter + 1);
    } while (hasBranchID(branch->ID));
    branches.push_back(std::move(branch));
    return true;
}

void BranchManager::addBranch(const std::shared_ptr<Branch>& branch) { branches.push_back(branch); }

void BranchManager::getBranchIDs(std::vector<std::string>& out) const
{
    for (const auto& branch : branches)
        out.push_back(branch ? branch->ID : std::string());
}

const std::string& BranchManager::getBranchID(int index) const
{
    const Branch* branch = branchAt(index, __LINE__);
    return branch ? branch->ID : noText;
}

void BranchManager::setBranchID(int index, const std::string& id)
{
    if (Branch* branch = branchAt(index, __LINE__))
        branch->ID = id;
}

const std::string& BranchManager::getBranchFilename(int index) const
{
    const Branch* branch = branchAt(index, __LINE__);
    return branch ? branch->filename : noText;
}

void BranchManager::setBranchFilename(int index, const std::string& filename)
{
    Branch* branch = branchAt(index, __LINE__);
    if (!branch)
        return;
    // A refused name leaves the branch's previous file name in place.
    if (!isAcceptableVideoName(filename)) {
        Log::error("Invalid video file name: %s", filename.c_str());
        return;
    }
    branch->filename = filename;
}

void BranchManager::getBranchActions(int index, std::vector<std::shared_ptr<Action>>& out) const
{
    if (const Branch* branch = branchAt(index, __LINE__))
        branch->getActions(out);
}

void BranchManager::addBranchAction(int index, const std::shared_ptr<Action>& action)
{
    if (Branch* branch = branchAt(index, __LINE__))
        branch->actions.push_back(action);
}

void BranchManager::removeBranchAction(int index, int actionIndex)
{
    Branch* branch = branchAt(index, __LINE__);
    // A bad action index is ignored silently, unlike a bad branch index, which branchAt logs.
    if (!branch || actionIndex < 0 || size_t(actionIndex) >= branch->actions.size())
        return;
    branch->actions.erase(branch->actions.begin() + actionIndex);
}

std::shared_ptr<Action> BranchManager::getBranchAction(int index, int actionIndex) const
{
    const Branch* branch = branchAt(index, __LINE__);
    return branch ? branch->getAction(actionIndex) : nullptr;
}

void BranchManager::write(std::string& out) const
{
    // Null slots are skipped, and Branch::write itself drops branches without an ID or file name.
    for (const auto& branch : branches)
        if (branch)
            branch->write(out);
}
