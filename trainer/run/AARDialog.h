// The after-action review's dialog, "GUI/AARDialog.xml": "ReplayButton"
// runs the same scene again, "BackButton" returns to the scene list. Both
// take the review form (the replay's slider and play/pause icons) away and
// leave the rest to the trainer's game object (RunHost). Made hidden by its
// run (GameMain), which shows it when the review starts, passes it mouse
// presses and releases, updates it every frame and tells it where the
// review's markers are, which it keeps clear of. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "math/Rectangle.h"
#include "math/Vector2.h"
#include "run/GameDialog.h"

class GameMain;

class AARDialog : public GameDialog {
public:
    // Loaded, with its dialog as the layout left it; empty (logged) when the
    // layout cannot be loaded, with its path in `unloadable` when the file is
    // what failed.
    static std::shared_ptr<AARDialog> create(GameMain* owner, std::string* unloadable = nullptr);

    // Takes every message the GUI's controls queued since the last update,
    // whatever their kind, and acts on the first that names a button; one
    // action per review.
    void update();

    // The review stops at a shot with its marker on screen, and the dialog
    // must not hide it. The dialog stays at the place its layout gives it
    // while no marker (window pixels) lies under it; else it takes the
    // first place inside the window that is clear of every marker: the
    // same height on the other side, then below or above the markers on
    // either side, off the review form's `controls` where one such place
    // is. Where none is, it stays at its own place.
    void keepClearOf(const std::vector<gameplay::Rectangle>& markers,
                     const std::vector<gameplay::Rectangle>& controls);
    // Where the dialog stands now.
    gameplay::Rectangle getPlace() const;

private:
    explicit AARDialog(GameMain* owner) : owner(owner) {}
    void moveTo(const gameplay::Vector2& place);

    GameMain* owner;
    gameplay::Vector2 home;  // the dialog's corner as the layout placed it
};
