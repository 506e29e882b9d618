// The editor's scene: its name (also its folder under "Scenes/"), the ID of
// the branch that plays first, and its branches, with "Scene.xml" read and
// written. One program-wide object lives for the whole run; each load starts
// a new branch manager. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "BranchManager.h"
#include "FilesRead.h"
#include "SceneState.h"

class SceneManager : public SceneState<SceneManager, BranchManager, Branch> {
public:
    // Reads "Scenes/<name>/Scene.xml"; an empty `sceneName` uses the current
    // name. A name that would leave "Scenes/" is refused and changes nothing.
    // On success the scene holds the file's name, first branch and branches;
    // on failure no branch and no first branch.
    bool load(const std::string& sceneName);
    // Writes "Scene.xml" into `folder` (ending with a separator) through a
    // temporary file; false, with the old file intact, when that fails. An
    // empty first branch becomes the ID of branch 0 first. When the file is
    // no longer the one this scene was loaded from (or rememberFile) or last
    // saved to (another program saved it since; a scene only ever made in
    // memory looks at nothing), nothing is written and changedByAnother()
    // says so: replaceChangedFile() then lets the next save replace what
    // this one found. The look and the writing are one step against every
    // other writer in the file's folder (its lock, held meanwhile).
    bool save(const std::string& folder);
    bool changedByAnother() const { return changedByAnother_; }
    void replaceChangedFile() { fileRead_.takeWhatWasSeen(); }
    // "Scene.xml" in `folder` as it stands now (none, for a new scene)
    // becomes the file this scene was read from.
    void rememberFile(const std::string& folder);
    // The text save writes (LF line ends; stored as CR LF).
    std::string sceneText() const;

    // Forwarded to the branch manager; each logs "Branch Manager is invalid"
    // and does nothing without one.
    void getBranchIDs(std::vector<std::string>& out) const;
    const std::string& getBranchID(int index) const;
    const std::string& getBranchFilename(int index) const;
    void setBranchFilename(int index, const std::string& filename);
    void getBranchActions(int index, std::vector<std::shared_ptr<Action>>& out) const;
    void addBranchAction(int index, const std::shared_ptr<Action>& action);
    void removeBranchAction(int index, int actionIndex);
    std::shared_ptr<Action> getBranchAction(int index, int actionIndex) const;
    int getBranchCount() const;

    // The first branch added to an empty scene becomes its first branch.
    bool newBranch();
    // Renaming the first branch moves firstBranch along, and the actions
    // that targeted the old ID target the new one (unless another branch
    // still has the old ID).
    void setBranchID(int index, const std::string& id);

private:
    friend SceneState;
    SceneManager() = default;

    FilesRead fileRead_;
    bool changedByAnother_ = false;
};
