// The editor's branches of one scene, in file order and then in order of
// creation. Branches are only added, never removed or reordered. Operations
// on one branch take its index first; a bad index is logged with file and
// line and changes nothing. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Branch.h"

class BranchManager {
public:
    static std::shared_ptr<BranchManager> create();

    // Appends a branch named "New Branch <n>" with the next number that no
    // branch holds yet.
    bool newBranch();
    void addBranch(const std::shared_ptr<Branch>& branch);
    void getBranchIDs(std::vector<std::string>& out) const;  // appends
    int getBranchCount() const { return int(branches.size()); }

    const std::string& getBranchID(int index) const;
    void setBranchID(int index, const std::string& id);
    const std::string& getBranchFilename(int index) const;
    // A name that would leave the scene folder is logged and refused.
    void setBranchFilename(int index, const std::string& filename);
    void getBranchActions(int index, std::vector<std::shared_ptr<Action>>& out) const;  // appends
    void addBranchAction(int index, const std::shared_ptr<Action>& action);
    void removeBranchAction(int index, int actionIndex);
    std::shared_ptr<Action> getBranchAction(int index, int actionIndex) const;

    // Appends every complete branch's block.
    void write(std::string& out) const;

    std::vector<std::shared_ptr<Branch>> branches;
    int branchCounter = -1;  // numbers handed out by newBranch, minus one

private:
    BranchManager() = default;
    Branch* branchAt(int index, int line) const;
    bool hasBranchID(const std::string& id) const;
};
