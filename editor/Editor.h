// The editor's program-wide state: the scene being edited, the translations,
// the zone window and its zones, the flags the windows set for the screen
// sequence, and the screen steps themselves. Everything here is used on the
// one UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

class SceneManager;
class Translations;
class ZoneEdit;

enum class EditorScreen : int { OpenOrCreateScene = 0, NewScene = 1, BranchList = 2, ZoneEdit = 3 };

extern EditorScreen currentScreen;
extern bool quitRequested;
extern bool newSceneRequested;
extern bool zoneEditRequested;
// Set once by the new-scene window; the screens that read it are not shown
// again after the branch list has opened.
extern bool sceneCreated;
// The folder under "Scenes/" the scene was opened from or created as. The
// branch list saves there, whatever name the loaded Scene.xml carries.
extern std::string sceneFolderName;
// Why the zones of the last video chosen for zone editing could not be
// read; the branch list shows it once and clears it.
extern std::string zoneLoadProblem;

std::shared_ptr<SceneManager> getSceneManager();
void setSceneManager(std::shared_ptr<SceneManager> manager);
std::shared_ptr<ZoneEdit> getZoneEdit();
void setZoneEdit(std::shared_ptr<ZoneEdit> window);

// The zone-editing screen's window: makes and shows it, keeping it in
// getZoneEdit meanwhile; false when it could not be shown. Set by the
// program once the zone window is built in; tests put their own here.
extern std::function<bool()> showZoneEditWindow;

// Start-up and shut-down of the program-wide objects.
void loadLanguageSetting();
bool initEditorInterfaces();
void releaseEditorInterfaces();
// Runs the screens until the user exits; false when no window could be made.
bool runEditor();
// One step of the current screen.
void runEditorStep();
void runOpenSceneScreen();
void runNewSceneScreen();
void runBranchListScreen();
void runZoneEditScreen();
// Clears the screen state (start of a run; tests).
void resetEditorState();

// Called by the zone window once its video is loaded: the zones of
// currentVideoPath become the program-wide zone manager. Zone files that
// exist but cannot be read are refused (false, zoneLoadProblem set, no
// manager), so an empty set is never saved over them.
bool createZoneManagerInterface(int frameCount);

// The zones beside a video (its path without extension): none when it has
// no zone files, null when a file exists but cannot be read.
class ZoneManager;
std::shared_ptr<ZoneManager> loadZonesOfVideo(const std::string& base, int frameCount, bool withBinary);

// The program's entry with its command-line words; returns the exit code.
int editorMain(const std::string& commandLine);
