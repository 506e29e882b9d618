// What a run on screen asks of the trainer's game object: the review's
// "ReplayButton" asks for the same scene again, Escape without a scene and
// the review's "BackButton" go back to the scene list. The game object
// registers itself for its lifetime; tests register a fake. Main thread only.
#pragma once

class RunHost {
public:
    virtual ~RunHost() = default;

    // The same scene runs again on the game object's next update.
    virtual void requestReplay() = 0;
    // When a run is active: it stops receiving frames and input, and the
    // scene list opens on a new dialog thread.
    virtual void openSceneList() = 0;
};

// The registered game object; null when none is.
RunHost* getRunHost();
void setRunHost(RunHost* host);
