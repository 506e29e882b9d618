// The after-action review's dialog, "GUI/AARDialog.xml": "ReplayButton"
// runs the same scene again, "BackButton" returns to the scene list. Both
// take the review form (the replay's slider and play/pause icons) away and
// leave the rest to the trainer's game object (RunHost). Made hidden by its
// run (GameMain), which shows it when the review starts, passes it mouse
// presses and releases and updates it every frame. Main thread only.
#pragma once

#include <memory>

#include "run/GameDialog.h"

class GameMain;

class AARDialog : public GameDialog {
public:
    // Loaded, with its dialog as the layout left it; empty (logged) when the
    // layout cannot be loaded.
    static std::shared_ptr<AARDialog> create(GameMain* owner);

    // Takes every message the GUI's controls queued since the last update,
    // whatever their kind, and acts on the first that names a button; one
    // action per review.
    void update();

private:
    explicit AARDialog(GameMain* owner) : owner(owner) {}

    GameMain* owner;
};
