// The trainer's scene: its name, the branch that plays first and its
// branches with their playback state. Loading reads "Scene.xml" and has the
// video player load every branch's video and zones at once. One program-wide
// object lives from start-up to shut-down; each load starts a new branch
// manager, so nothing of one run carries into the next. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "SceneState.h"
#include "model/BranchManager.h"

class SceneManager : public SceneState<SceneManager, BranchManager, Branch> {
public:
    // Resets the video player, then reads "Scenes/<sceneName>/Scene.xml"
    // with the videos taken from that folder. A name that would leave
    // "Scenes/" is refused and changes nothing. The scene's name becomes the
    // file's "Name" (the video folder stays); the first branch is the file's
    // "FirstBranch", empty without one.
    bool load(const std::string& sceneName);
    // Plays the first branch; false without one or when it cannot play.
    bool start();
    // The video player's report that the current clip has finished.
    void onVideoEnd();

    // Why the loaded scene cannot show its first picture: no first branch
    // is named, or none of that ID is in the scene (NoFirstBranch), or that
    // branch's video did not load (NoFirstVideo).
    enum class StartProblem { CanStart, NoFirstBranch, NoFirstVideo };
    StartProblem startProblem() const;
    // The last load read the file but met what keeps part of the scene from
    // playing as made (each logged): a video that did not load, a zone file
    // that could not be read, a target naming no branch, no first picture.
    bool loadedWithProblems() const { return problems > 0; }

private:
    friend SceneState;
    // Logs what of the scene cannot play as made and counts it.
    void reportProblems();
    SceneManager() = default;

    int problems = 0;
};

// The program's scene; empty when there is none. Set by the start-up,
// released at shut-down.
std::shared_ptr<SceneManager> getSceneManager();
void setSceneManager(std::shared_ptr<SceneManager> scene);
