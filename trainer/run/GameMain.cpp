/*
 * Runs one scenario from loading to review. create calls initialize, which loads options, the
 * scene and its camera, the shot texture and sound, both dialogs, the review form and the chosen
 * scene, then checks that the scene can start; on any failure create calls finalize and reports a
 * key for the scene list. After start, update, render and the input handlers each branch on the
 * same state: a transition panel shown (starting, complete, spaceToStart), play, or the review
 * (inReview, paused, dragging). Shots fill a fixed array of marker slots that drawShots ages
 * during play and keeps during the review. placeReviewDialog moves the review dialog off the
 * markers each time they change.
 */
#include "run/GameMain.h"

#include <cstring>
#include <vector>

#include "GUIManager.h"
#include "Log.h"
#include "audio/AudioSource.h"
#include "core/FileSystem.h"
#include "core/Logger.h"
#include "game/GameLink.h"
#include "graphics/SpriteBatch.h"
#include "graphics/Texture.h"
#include "math/Rectangle.h"
#include "model/SceneManager.h"
#include "model/VideoPlayer.h"
#include "run/AARDialog.h"
#include "run/ReviewForm.h"
#include "run/RunHost.h"
#include "run/TransitionDialog.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "services/GameSettings.h"
#include "services/ProgramState.h"
#include "services/Services.h"
#include "services/ShotAppearance.h"
#include "services/SpaceToStart.h"
#include "ui/Form.h"
#include "ui/ImageControl.h"
#include "ui/Slider.h"

namespace {

constexpr int kSpace = 32;
constexpr int kEscape = 27;
// Seconds the start panel counts down when it does not wait for Space; kEndCountdown is the same
// for the end panel before the review.
constexpr float kStartCountdown = 5.0f;
constexpr float kEndCountdown = 2.0f;
constexpr float kReplayFallbackRate = 30.0f;

// The install files every run loads.
constexpr const char* kShotTexture = "res/Textures/Shot.png";
constexpr const char* kShotSound = "res/Sounds/Shot.wav";
constexpr const char* kReviewForm = "res/Dialogs/AAR.form";

// drawShots later takes only red, green and blue from this and draws every marker with alpha 1.
gameplay::Vector4 colourOf(const ShotColor& c) { return gameplay::Vector4(c.red, c.green, c.blue, c.alpha); }

// The two 24 x 24 cells of a play or pause icon: the bright one is offered.
const gameplay::Rectangle kBrightCell(0, 0, 24, 24);
// The dim cell starts 24 pixels right of the bright one in the same icon texture.
const gameplay::Rectangle kDimCell(24, 0, 24, 24);

// Null without a scene manager; callers then skip the branch action, and Escape opens the scene
// list instead.
BranchManager* branchManager()
{
    const auto scene = getSceneManager();
    return scene ? scene->branchManager.get() : nullptr;
}

}  // namespace

std::shared_ptr<GameMain> GameMain::create(NoRun* failure)
{
    std::shared_ptr<GameMain> run(new GameMain());
    // The default answer; initialize changes the key only in sceneCanStart, and an install file
    // noted on the way replaces it below.
    NoRun why{"SceneLoadFailed", {}};
    if (!run->initialize(why.key)) {
        // Releases whatever the earlier steps made; the destructor's second finalize finds every
        // pointer already null.
        run->finalize();
        // an install file every scene needs is the install's fault, not
        // the scene's: the list names the file
        if (!run->unloadableFile.empty())
            why = {"InstallFileFailed", run->unloadableFile};
        if (failure)
            *failure = why;
        return nullptr;
    }
    return run;
}

GameMain::~GameMain() { finalize(); }

// Each failing step returns at once, so later steps never run; the scene comes before
// createCamera, which adds its node to it.
bool GameMain::initialize(std::string& failure)
{
    loadOptions();
    scene = gameplay::Scene::create();
    if (!scene) {
        Log::error("Unable to create scene");
        return false;
    }
    createCamera();
    if (!loadTextures()) {
        Log::error("Unable to load textures");
        return false;
    }
    if (!loadSounds()) {
        Log::error("Unable to load sounds");
        return false;
    }
    if (!loadForms()) {
        Log::error("Unable to load forms");
        return false;
    }
    if (!loadScene()) {
        Log::error("Unable to load scene");
        return false;
    }
    // a run that could never show a picture is not started: the list says why
    return sceneCanStart(failure);
}

void GameMain::loadOptions()
{
    // Never fails; the marker is square, so a size of 20 gives 20 x 20 window pixels.
    const ShotAppearance appearance = loadShotAppearance(getOptionsFile());
    hitColour = colourOf(appearance.hitColor);
    missColour = colourOf(appearance.missColor);
    shotSize = gameplay::Vector2(float(appearance.size), float(appearance.size));
}

void GameMain::createCamera()
{
    const gameplay::Rectangle window = gameplay::GameLink::getViewport();
    // A zero height would divide by zero, so 1 is used; 1280 x 720 gives about 1.78.
    const float aspect = window.height > 0 ? window.width / window.height : 1.0f;
    gameplay::Camera* camera = gameplay::Camera::createOrthographic(window.width, window.height, aspect, 1.0f, 1000.0f);
    gameplay::Node* node = scene->addNode("camera");
    node->setCamera(camera);
    // z 5 lies between the near plane 1 and the far plane 1000 given above.
    node->setTranslation(0, 0, 5);
    scene->setActiveCamera(camera);
    // Drops the reference create returned; the camera stays set on the node.
    camera->release();
}

template <class Create>
auto GameMain::loadInstallFile(const char* file, Create create) -> decltype(create())
{
    // Only a non-empty reason stops the load: the file is noted and null returned without calling
    // create.
    const std::string problem = gameplay::FileSystem::whyUnreadable(file);
    if (!problem.empty()) {
        noteUnloadable(file, problem);
        return nullptr;
    }
    // Lives until create returns, so an engine failure inside create is reported with this file
    // named.
    const gameplay::FatalContext loading(std::string("Unable to load ") + file);
    return create();
}

void GameMain::noteUnloadable(const std::string& file, const std::string& reason)
{
    Log::error("Unable to load %s: %s", file.c_str(), reason.c_str());
    // The last file noted wins; create turns a non-empty one into "InstallFileFailed".
    unloadableFile = file;
}

bool GameMain::loadTextures()
{
    gameplay::Texture* texture = loadInstallFile(kShotTexture, [] { return gameplay::Texture::create(kShotTexture); });
    if (!texture) {
        Log::error("Unable to load shot texture");
        return false;
    }
    // Kept for the source rectangle of drawShots, which always draws the whole texture.
    shotTextureSize = gameplay::Vector2(float(texture->getWidth()), float(texture->getHeight()));
    shotBatch = gameplay::SpriteBatch::create(texture);
    texture->release();  // the batch holds its own reference
    if (!shotBatch) {
        Log::error("Unable to create shot sprite batch");
        return false;
    }
    return true;
}

bool GameMain::loadSounds()
{
    shotSound = loadInstallFile(kShotSound, [] { return gameplay::AudioSource::create(kShotSound); });
    if (!shotSound) {
        Log::error("Unable to load shot sound");
        return false;
    }
    return true;
}

bool GameMain::loadForms()
{
    // A layout file that fails is written into unloadableFile by the dialog itself.
    aarDialog = AARDialog::create(this, &unloadableFile);
    if (!aarDialog) {
        Log::error("Unable to load AAR dialog");
        return false;
    }
    aarDialog->setShown(false);
    if (const auto manager = getGUIManager())
        manager->setRoot(nullptr);
    transitionDialog = TransitionDialog::create(this, &unloadableFile);
    if (!transitionDialog) {
        Log::error("Unable to load transition dialog");
        return false;
    }
    transitionDialog->setVisible(false);

    // the files it names are looked at too, and it must hold what the review uses
    ReviewFormDamage damage;
    // On failure only a damage that names a file is noted; otherwise the answer stays
    // "SceneLoadFailed".
    aarForm = loadReviewForm(kReviewForm, damage);
    if (!aarForm) {
        if (!damage.file.empty())
            noteUnloadable(damage.file, damage.reason);
        Log::error("Unable to load AAR form");
        return false;
    }
    // Null when the form has no such control or it has another type; every later use checks these
    // pointers.
    positionSlider = dynamic_cast<gameplay::Slider*>(aarForm->findControl("videoPosition"));
    playButton = dynamic_cast<gameplay::ImageControl*>(aarForm->findControl("playButton"));
    pauseButton = dynamic_cast<gameplay::ImageControl*>(aarForm->findControl("pauseButton"));
    // The slider's press and release mark a drag, the icons' clicks pause and resume; all arrive
    // in controlEvent.
    if (positionSlider)
        positionSlider->addListener(this, PRESS | RELEASE);
    if (playButton)
        playButton->addListener(this, CLICK);
    if (pauseButton)
        pauseButton->addListener(this, CLICK);
    // The form stays off until showAAR enables it.
    aarForm->setEnabled(false);
    return true;
}

bool GameMain::loadScene()
{
    const auto sceneManager = getSceneManager();
    if (!sceneManager || !sceneManager->load(selectedScene)) {
        Log::error("Unable load load scene");
        return false;
    }
    return true;
}

bool GameMain::sceneCanStart(std::string& failure)
{
    const auto sceneManager = getSceneManager();
    // A missing scene manager counts as a scene without a first branch.
    switch (sceneManager ? sceneManager->startProblem() : SceneManager::StartProblem::NoFirstBranch) {
    case SceneManager::StartProblem::CanStart:
        return true;
    case SceneManager::StartProblem::NoFirstBranch:
        failure = "SceneNoFirstBranch";
        break;
    case SceneManager::StartProblem::NoFirstVideo:
        failure = "SceneNoFirstVideo";
        break;
    }
    Log::error("Unable to start scene");
    return false;
}

// The control pointers are cleared before the form that owns them is released; each pointer is
// nulled so a second call does nothing.
void GameMain::finalize()
{
    inReview = false;
    // the controls go with the form
    positionSlider = nullptr;
    playButton = nullptr;
    pauseButton = nullptr;
    if (aarForm) {
        aarForm->release();
        aarForm = nullptr;
    }
    aarDialog.reset();
    transitionDialog.reset();
    if (scene) {
        scene->release();
        scene = nullptr;
    }
    delete shotBatch;
    shotBatch = nullptr;
    if (shotSound) {
        shotSound->release();
        shotSound = nullptr;
    }
}

void GameMain::start()
{
    spaceToStart = false;
    // Waiting for Space needs the program-wide flag, and then the "spacetostart" setting, with
    // true given as the fallback, when settings exist.
    if (getSpaceToStart()) {
        spaceToStart = true;
        if (const auto settings = getGameSettings())
            spaceToStart = settings->getBool("spacetostart", true);
    }
    // The start panel, with complete left as given.
    showTransition(true, true);
}

bool GameMain::startScene()
{
    const auto sceneManager = getSceneManager();
    if (!sceneManager || !sceneManager->start()) {
        Log::error("Unable to start scene");
        return false;
    }
    return true;
}

void GameMain::showTransition(bool startTransition, bool completeTransition)
{
    if (!transitionDialog)
        return;
    // the review's buttons and icons do not act unseen under the panel
    if (aarDialog)
        aarDialog->setShown(false);
    disableReviewForm();
    starting = startTransition;
    // From the end panel on the scene counts as ended: playing() is false, so shots and keys stop
    // acting.
    inReview = !startTransition;
    if (startTransition) {
        countdown = kStartCountdown;
        if (!spaceToStart) {
            transitionDialog->setTitle("SceneLoading");
            transitionDialog->setMessage("GetReady");
        } else {
            transitionDialog->setTitle("SceneReady");
            transitionDialog->setMessage(" ");
            // the first frame waits under the panel, silent, until Space
            if (startScene())
                if (const auto player = getVideoManager())
                    player->setCurrentPaused(true);
        }
    } else {
        complete = completeTransition;
        if (complete) {
            countdown = kEndCountdown;
            transitionDialog->setTitle("SceneComplete");
            transitionDialog->setMessage("LoadingAAR");
        } else {
            // With countdown 0 and complete false, updateTransition does nothing, so the last
            // frame stays until Space.
            countdown = 0;
        }
    }
    // The time line is this panel's from its first picture: the start
    // panel's prompt would otherwise stay in the end panel until its first
    // update, which a scene that ends inside an update never gives it.
    if (!(startTransition && spaceToStart))
        transitionDialog->update();
    transitionDialog->setVisible(true);
}

bool GameMain::transitionShown() const { return transitionDialog && transitionDialog->isShown(); }

bool GameMain::playing() const { return !transitionShown() && !inReview; }

bool GameMain::reviewDialogShown() const { return aarDialog && aarDialog->isShown(); }

void GameMain::hideTransition()
{
    if (transitionDialog)
        transitionDialog->setVisible(false);
    countdown = 0;
}

void GameMain::update(float elapsedMs)
{
    // The video gets no update while a panel shows, so it stays on its frame.
    if (transitionShown()) {
        updateTransition(elapsedMs / 1000.0f);
        return;
    }
    if (aarForm && aarForm->isEnabled())
        updateReplayControls();
    const auto player = getVideoManager();
    if (!player)
        return;
    if (!inReview) {
        // During play the player gets the real elapsed seconds.
        player->update(elapsedMs / 1000.0f);
        return;
    }
    // one frame at a time, never more than one per game frame, so the
    // replay stops on every recorded shot
    if (!dragging)
        replayStep += elapsedMs / 1000.0f;
    const float rate = player->getCurrentFrameRate();
    const float frameTime = 1.0f / (rate > 0 ? rate : kReplayFallbackRate);
    if (replayStep >= frameTime) {
        replayStep = 0;
        player->update(frameTime);
    } else {
        // The player still gets its update, but with no time, so the picture does not move.
        player->update(0);
    }
}

void GameMain::updateTransition(float seconds)
{
    if (!starting && !complete)
        return;  // the last frame waits for Space
    // While waiting for Space the countdown never falls, so this path never ends the start panel;
    // Space does.
    const bool waitsForSpace = starting && spaceToStart;
    if (!waitsForSpace)
        countdown -= seconds;
    if (countdown <= 0) {
        // hideTransition zeroes the countdown; the start panel then starts the scene, the end
        // panel opens the review.
        hideTransition();
        if (starting)
            startScene();
        else
            showAAR();
        return;
    }
    if (!waitsForSpace)
        transitionDialog->update();
}

void GameMain::updateReplayControls()
{
    // The slider follows the replay except while held, so the position being dragged is not
    // overwritten.
    if (!dragging && positionSlider)
        if (const auto player = getVideoManager())
            positionSlider->setValue(float(player->getReplayPosition()));
    if (aarDialog)
        aarDialog->update();
}

void GameMain::render(float elapsedMs)
{
    const auto player = getVideoManager();
    const bool transition = transitionShown();
    // The end panel without a countdown is never drawn: the last frame and its markers show alone.
    if (transition && !starting && !complete) {
        // the scene ended on its last frame, which stays with its markers
        if (player)
            player->render();
        drawShots(elapsedMs);
        return;
    }
    const bool waitingForSpace = transition && starting && spaceToStart;
    // Under the start panel the video shows only when it waits for Space, and the panel then only
    // when getShowStartDialog is true.
    if ((!transition || waitingForSpace) && player)
        player->render();
    if (!transition) {
        // Drawn in order, so the form lies over the markers and the dialog over both.
        drawShots(elapsedMs);
        if (aarForm && aarForm->isEnabled())
            aarForm->draw();
        if (reviewDialogShown())
            aarDialog->draw(elapsedMs);
    } else if (!waitingForSpace || transitionDialog->getShowStartDialog()) {
        transitionDialog->draw(elapsedMs);
    }
}

void GameMain::keyEvent(int key)
{
    // Space first releases the held first frame, then leaves a held last frame for the review, and
    // only in the review toggles play and pause.
    if (key == kSpace) {
        if (transitionShown() && starting && spaceToStart) {
            hideTransition();  // the scene already runs, held on its first frame
            if (const auto player = getVideoManager())
                player->setCurrentPaused(false);
        } else if (pauseOnLastFrame && !starting) {
            hideTransition();
            showAAR();
        } else if (inReview) {
            if (paused)
                resumeReplay();
            else
                pauseReplay();
        }
        return;
    }
    if (key == kEscape) {
        // Escape acts in every state: the video stops and the branch manager ends the scene, or
        // without one the scene list opens.
        if (const auto player = getVideoManager())
            player->stop();
        if (BranchManager* branches = branchManager())
            branches->endScene(true);
        else if (RunHost* host = getRunHost())
            host->openSceneList();
        return;
    }
    // under the start panel the scene waits: a key must not switch it
    if (!playing())
        return;
    if (BranchManager* branches = branchManager())
        branches->keyPress(key);
}

void GameMain::mousePress(int x, int y)
{
    if (reviewDialogShown()) {
        // While the review dialog shows, presses go only to it and never become shots.
        aarDialog->getDialog()->mouseDown(x, y);
        return;
    }
    const auto player = getVideoManager();
    if (!player || !playing())
        return;
    // Window pixels become video pixels for the branch manager's hit test.
    const PixelPoint shot = player->toVideoPixels(float(x), float(y));
    if (BranchManager* branches = branchManager())
        branches->shoot(shot.x, shot.y);
}

void GameMain::mouseRelease(int x, int y)
{
    if (reviewDialogShown())
        aarDialog->getDialog()->mouseUp(x, y);
}

void GameMain::addShotMarker(float seconds, const gameplay::Vector2& position, bool hit)
{
    // placed now, by the clip on screen, which is the one the shot was on
    const auto player = getVideoManager();
    // Without a player the position is taken as window pixels already.
    const PixelPoint at = player ? player->toWindowPixels(int(position.x), int(position.y))
                                 : PixelPoint{int(position.x), int(position.y)};
    for (ShotMarker& marker : markers) {
        if (marker.active)
            continue;
        marker.x = at.x;
        marker.y = at.y;
        marker.colour = hit ? hitColour : missColour;
        // Example: 1.5 seconds keep the marker 1500 ms; a zero-second marker stays 0, so during
        // play drawShots skips it and it shows only in the review.
        marker.remaining = seconds * 1000.0f;
        marker.active = true;
        break;
    }
    // a shot beyond the sixteenth marker is still heard
    if (seconds > 0 && shotSound)
        shotSound->play();
    // Only in the review does this move the dialog; during play the marker list it gets is empty.
    placeReviewDialog();
}

gameplay::Rectangle GameMain::markerPlace(const ShotMarker& marker) const
{
    // Centred on the shot: at (100, 80) with size 20 the rectangle is (90, 70, 20, 20).
    return gameplay::Rectangle(marker.x - shotSize.x / 2, marker.y - shotSize.y / 2, shotSize.x, shotSize.y);
}

void GameMain::placeReviewDialog()
{
    if (!aarDialog)
        return;
    // only the review shows the dialog: live markers (of play, or still on
    // under the end panel) leave it in its place
    std::vector<gameplay::Rectangle> shown;
    // Outside the review the list stays empty, so the dialog goes back to its layout place.
    if (inReview)
        for (const ShotMarker& marker : markers)
            if (marker.active)
                shown.push_back(markerPlace(marker));
    std::vector<gameplay::Rectangle> controls;
    // Controls the form lacks are left out of the list.
    for (const gameplay::Control* control : {static_cast<gameplay::Control*>(positionSlider),
                                             static_cast<gameplay::Control*>(playButton),
                                             static_cast<gameplay::Control*>(pauseButton)})
        if (control)
            controls.push_back(control->getAbsoluteBounds());
    aarDialog->keepClearOf(shown, controls);
}

void GameMain::drawShots(float elapsedMs)
{
    if (!shotBatch)
        return;
    // The whole texture is stretched over each marker's rectangle.
    const gameplay::Rectangle source(0, 0, shotTextureSize.x, shotTextureSize.y);
    shotBatch->start();
    for (ShotMarker& marker : markers) {
        // In the review markers never expire: remaining goes below zero but they stay active until
        // clearShotMarkers.
        if (!marker.active || (marker.remaining <= 0 && !inReview))
            continue;
        const gameplay::Vector4 tint(marker.colour.x, marker.colour.y, marker.colour.z, 1.0f);
        shotBatch->draw(markerPlace(marker), source, tint);
        marker.remaining -= elapsedMs;
        // During play a marker is drawn once more in the frame its time runs out, then its slot is
        // freed.
        if (!inReview && marker.remaining <= 0) {
            marker.active = false;
            marker.remaining = 0;
        }
    }
    shotBatch->finish();
}

void GameMain::clearShotMarkers()
{
    // Every slot is freed, so a seek leaves no markers of the old position; the dialog then
    // returns to its layout place.
    for (ShotMarker& marker : markers) {
        marker.active = false;
        marker.remaining = 0;
    }
    placeReviewDialog();
}

void GameMain::setPaused(bool pausedNow)
{
    // Recorded even when the icons are missing, since Space and the icon clicks test it.
    paused = pausedNow;
    if (!playButton || !pauseButton)
        return;
    // the bright cell is the button that acts
    playButton->setSrcRegion(paused ? kBrightCell : kDimCell);
    pauseButton->setSrcRegion(paused ? kDimCell : kBrightCell);
}

void GameMain::pauseReplay()
{
    if (const auto player = getVideoManager())
        player->pauseReplay();
    setPaused(true);
}

void GameMain::resumeReplay()
{
    if (const auto player = getVideoManager())
        player->resumeReplay();
    setPaused(false);
}

void GameMain::showAAR()
{
    if (!aarForm)
        return;
    dragging = false;
    // At 30 frames per second frameTime equals this, so the first review update advances a frame
    // whatever time it brings.
    replayStep = 1.0f / kReplayFallbackRate;  // the first update shows a frame at once
    // The review opens paused, with the slider at 0.
    setPaused(true);
    if (positionSlider)
        positionSlider->setValue(0);
    // An enabled form lets update drive the slider and the review dialog each frame.
    aarForm->setEnabled(true);
    if (const auto player = getVideoManager())
        player->startReplay();
    // a press or release queued after the last review's final update would
    // otherwise replay, or leave, this review by itself
    if (const auto manager = getGUIManager())
        if (const auto queue = manager->getMessageQueue()) {
            GUIMessage stale;
            // Pops until the queue reports nothing left.
            while (queue->pop(stale)) {
            }
        }
    // Shown last, so its root becomes the GUI manager's current root.
    if (aarDialog)
        aarDialog->setShown(true);
}

void GameMain::disableReviewForm()
{
    if (aarForm)
        aarForm->setEnabled(false);
}

void GameMain::controlEvent(gameplay::Control* control, EventType event)
{
    const char* id = control->getId();
    if (event == CLICK && std::strcmp(id, "playButton") == 0) {
        // A click on the icon already in effect does nothing.
        if (paused)
            resumeReplay();
    } else if (event == CLICK && std::strcmp(id, "pauseButton") == 0) {
        if (!paused)
            pauseReplay();
    } else if (event == PRESS && std::strcmp(id, "videoPosition") == 0) {
        dragging = true;
    } else if (event == RELEASE && std::strcmp(id, "videoPosition") == 0) {
        const auto player = getVideoManager();
        // The slider value is truncated to a whole position; only a changed one seeks and clears
        // the markers, and either way the drag ends.
        const int position = positionSlider ? int(positionSlider->getValue()) : 0;
        if (player && position != player->getReplayPosition()) {
            player->seekReplay(position);
            clearShotMarkers();
        }
        dragging = false;
    }
}
