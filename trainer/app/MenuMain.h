// The trainer's game object: it owns no scenario itself, but creates one
// run (GameMain) per chosen scene and hands it the frames and the input,
// turns camera shots into mouse presses, hides the idle cursor, and runs
// the scene list on a dialog thread between runs. Main thread only; the
// dialog thread talks to it through the flags of ProgramState.h.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game/Game.h"
#include "run/RunHost.h"
#include "services/CursorAutoHide.h"
#include "windows/DialogThread.h"

class GameMain;

class MenuMain : public gameplay::Game, public RunHost {
public:
    // The screen rectangle the window is to cover (x and y counted from the
    // primary monitor's corner). Writes the "window" values of the engine
    // configuration, which Platform::create then reads.
    MenuMain(int x, int y, int width, int height);
    ~MenuMain() override;

    void keyEvent(gameplay::Keyboard::KeyEvent evt, int key) override;
    // `extra` carrying the camera marker is a camera shot.
    bool mouseEvent(gameplay::Mouse::MouseEvent evt, int x, int y, int extra) override;

    void requestReplay() override { replayRequested = true; }
    void openSceneList() override;

    void startScene();
    void replayScene();

    bool isGameActive() const { return gameActive; }
    bool isCursorHidden() const { return cursor.isHidden(); }
    // The dialog thread is running (the scene list or the notice is open).
    bool isDialogOpen() const { return dialogThread.alive(); }
    const std::string& getTitle() const { return title; }
    // What the start-up logged when it failed: a step's lines ending with
    // "Unable to initialize system", or the line of the scene list's window
    // or thread that could not be made; empty when it did not fail.
    const std::vector<std::string>& getStartFailure() const { return startFailure; }

protected:
    void initialize() override;
    void finalize() override;
    void update(float elapsedTime) override;
    void render(float elapsedTime) override;

private:
    void pollCameraInterface();
    void pollDialogThread();
    // Stops shots while the windows are open; when no thread starts, the
    // program ends as reportDialogThreadFailure says.
    void startDialogThread();
    // The windows could not be shown (no thread, no window): the program
    // ends as a start that failed, with what the dialog thread reported.
    void reportDialogThreadFailure();
    void applyCursor(CursorAutoHide::Change change);
    void releaseRun();

    CursorAutoHide cursor;
    std::string title;
    bool gameActive = false;
    bool replayRequested = false;
    bool finalized = false;
    std::vector<std::string> startFailure;
    DialogThread dialogThread;
    std::shared_ptr<GameMain> run;
};

// The program-wide services in their fixed order; false at the first that
// cannot be made (its message logged), with what that step logged in
// `reasons` when given.
bool initializeSystem(CursorAutoHide& cursor, std::vector<std::string>* reasons = nullptr);
// Saves and releases them in the fixed order; each may be absent.
void shutdownSystem();
// "SpaceToStart.ini", "pauseonlastframe" and the shared settings (the
// cursor's hide delay).
void loadStartupSettings(CursorAutoHide& cursor);

// The trainer's process: single instance, screen, window, loop, log,
// launcher. The exit code.
int trainerMain(int argc, char** argv);
