// One run of one scenario on screen: loads the scene chosen in the scene
// list, shows the start panel (a five-second countdown, or a wait for the
// space bar over the paused first frame), lets the video play while mouse
// and camera shots become hits or misses and keys become key actions, marks
// every shot and plays its sound, and at the end shows the end panel and
// then the after-action review: the run replayed, pausing at each shot,
// with a position slider, play and pause icons (the form
// "res/Dialogs/AAR.form") and the review dialog's buttons.
//
// The trainer's game object makes one per run (create, then start), holds
// it program-wide (setGameMain) and forwards update, render and input to
// it; it calls finalize before it drops the run and before it releases the
// services the run uses (video player, GUI manager, audio), because the
// run's GL and OpenAL objects go in finalize. Reaches the scene through
// getSceneManager, the video through getVideoManager and the game object
// through getRunHost; any may be absent. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "math/Rectangle.h"
#include "math/Vector2.h"
#include "math/Vector4.h"
#include "model/ScenarioRunner.h"
#include "ui/Control.h"

namespace gameplay {
class AudioSource;
class Form;
class ImageControl;
class Scene;
class Slider;
class SpriteBatch;
}  // namespace gameplay

class AARDialog;
class TransitionDialog;

class GameMain : public ScenarioRunner, public gameplay::Control::Listener {
public:
    static constexpr int kMarkerSlots = 16;

    // Why no run was made, for the scene list's line: its translation key,
    // and the install file that stopped the run (empty when the line names
    // the scene).
    struct NoRun {
        std::string key;
        std::string file;
    };

    // A run of the program-wide selected scene, ready to start; empty, with
    // the failed step logged, when any part cannot be made or loaded, or
    // the scene cannot show its first picture. `failure` then receives what
    // the scene list says: "InstallFileFailed" with the file when an install
    // file every run loads cannot be opened or read, or is one of the review
    // form's that lacks what the review uses (named in the log with the
    // reason), else "SceneLoadFailed", "SceneNoFirstBranch" or
    // "SceneNoFirstVideo" (of the scene).
    static std::shared_ptr<GameMain> create(NoRun* failure = nullptr);
    ~GameMain() override;
    GameMain(const GameMain&) = delete;
    GameMain& operator=(const GameMain&) = delete;

    // Shows the start panel: a countdown, or (space-to-start) the scene
    // started at once and held on its first frame until Space.
    void start();
    // Each frame, before render.
    void update(float elapsedMs);
    void render(float elapsedMs);
    // A key press (32 Space, 27 Escape; others go to the scene's key actions).
    void keyEvent(int key);
    // A left press or a camera shot, in window pixels.
    void mousePress(int x, int y);
    // A left release: reaches the review dialog while it is shown.
    void mouseRelease(int x, int y);
    // Releases the scene, the marker batch, the review form, the shot sound
    // and both dialogs. Safe to call twice; the destructor calls it.
    void finalize();

    // Seconds left on the transition panel.
    float getCountdown() const { return countdown; }
    // The transition last shown is the start one.
    bool isStarting() const { return starting; }

    // ScenarioRunner: called by the playback model and the replay too.
    void addShotMarker(float seconds, const gameplay::Vector2& position, bool hit) override;
    void showTransition(bool starting, bool complete) override;
    void setPaused(bool paused) override;
    void clearShotMarkers() override;

    // The review: form and dialog shown, the replay on its first frame, paused.
    void showAAR();
    // Takes the review form away (the review dialog's buttons end the run).
    void disableReviewForm();

    // The review form's listener: play and pause clicks, slider press and release.
    void controlEvent(gameplay::Control* control, EventType event) override;

    const std::shared_ptr<TransitionDialog>& getTransitionDialog() const { return transitionDialog; }
    const std::shared_ptr<AARDialog>& getAARDialog() const { return aarDialog; }
    gameplay::Form* getReviewForm() const { return aarForm; }

private:
    friend struct GameMainTestAccess;

    struct ShotMarker {
        // window pixels: where the shot lay on the clip it was taken on,
        // whatever clip shows now
        int x = 0, y = 0;
        gameplay::Vector4 colour;
        float remaining = 0;  // milliseconds
        bool active = false;
    };

    GameMain() = default;

    bool initialize(std::string& failure);
    void loadOptions();
    void createCamera();
    // What `create` makes of the install file `file` the run loads. A file
    // that cannot be opened is logged with the system's reason and noted as
    // what stopped the run (the engine's loader, which would only warn on
    // stderr, never sees it): null. One the engine cannot decode ends the
    // program, with the file named beside the engine's words.
    template <class Create>
    auto loadInstallFile(const char* file, Create create) -> decltype(create());
    // Logs why the install file cannot be loaded and notes it as what
    // stopped the run.
    void noteUnloadable(const std::string& file, const std::string& reason);
    bool loadTextures();
    bool loadSounds();
    bool loadForms();
    bool loadScene();
    // The loaded scene can show its first picture; else "Unable to start
    // scene" and the notice key of why.
    bool sceneCanStart(std::string& failure);

    bool transitionShown() const;
    // Shots and keys act: no panel is shown and the scene has not ended.
    bool playing() const;
    bool reviewDialogShown() const;
    void hideTransition();
    // Starts the scene's first branch; "Unable to start scene" when it cannot.
    bool startScene();
    void updateTransition(float seconds);
    void updateReplayControls();
    void drawShots(float elapsedMs);
    // Where a marker is drawn, in window pixels.
    gameplay::Rectangle markerPlace(const ShotMarker& marker) const;
    // The review dialog clear of the markers the review shows.
    void placeReviewDialog();
    void pauseReplay();
    void resumeReplay();

    gameplay::Scene* scene = nullptr;
    gameplay::SpriteBatch* shotBatch = nullptr;
    gameplay::Form* aarForm = nullptr;
    gameplay::Slider* positionSlider = nullptr;     // owned by the form
    gameplay::ImageControl* playButton = nullptr;   // owned by the form
    gameplay::ImageControl* pauseButton = nullptr;  // owned by the form
    std::shared_ptr<AARDialog> aarDialog;
    std::shared_ptr<TransitionDialog> transitionDialog;
    gameplay::AudioSource* shotSound = nullptr;
    float replayStep = 0;  // seconds gathered towards the next replay frame
    float countdown = 0;   // seconds left on the transition panel
    bool paused = false;   // the replay is paused as the icons show it
    gameplay::Vector2 shotTextureSize;
    gameplay::Vector2 shotSize;
    gameplay::Vector4 hitColour;
    gameplay::Vector4 missColour;
    ShotMarker markers[kMarkerSlots];
    bool starting = false;  // the transition shown is the start one
    bool dragging = false;  // the slider is held
    bool inReview = false;  // the scene has ended
    bool spaceToStart = false;
    bool complete = true;   // the end transition counts down to the review
    std::string unloadableFile;  // the install file that stopped the run's making
};
