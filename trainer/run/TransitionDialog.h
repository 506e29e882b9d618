// The panel before and after a scene, "GUI/Transition.xml": a title and a
// message (translation keys) and a time line that shows the countdown of a
// start panel, a blank after the scene, or the space-to-start prompt while
// the run waits for Space. Made hidden by its run (GameMain), which shows,
// updates and draws it and outlives it. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "run/GameDialog.h"

class GameMain;

class TransitionDialog : public GameDialog {
public:
    // Loaded, with its dialog as the layout left it; empty (logged) when the
    // layout cannot be loaded, with its path in `unloadable` when the file is
    // what failed.
    static std::shared_ptr<TransitionDialog> create(GameMain* owner, std::string* unloadable = nullptr);

    void setTitle(const std::string& text);
    void setMessage(const std::string& text);
    // The time line: the owner's countdown rounded up while it shows the
    // start panel, else a blank.
    void update();
    void setVisible(bool visible) { setShown(visible); }

    // A space-to-start start: "SpaceToStart.ini" exists and the program
    // setting "spacetostart" (default true) is on.
    bool isSpaceToStart() const { return spaceToStart; }
    // Whether the waiting panel of a space-to-start start is drawn at all.
    bool getShowStartDialog() const { return showStartDialog; }

private:
    explicit TransitionDialog(GameMain* owner) : owner(owner) {}
    bool initialize(std::string* unloadable);

    GameMain* owner;
    bool spaceToStart = false;
    bool showStartDialog = true;
};
