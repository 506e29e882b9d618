// The editor's program-wide state: the scene being edited, the translations,
// the zone window and its zones, the flags the windows set for the screen
// sequence, and the screen steps themselves. Everything here is used on the
// one UI thread only.
#pragma once

#include "WindowEnd.h"

#include <functional>
#include <memory>
#include <set>
#include <string>

class SceneManager;
class Translations;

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
// The branch the user last chose in the branch list: the next branch list
// (after zone editing) comes back on it.
extern int chosenBranch;
// What the next branch list shows in its message line (the zone window
// saying why it could not open its video); taken when shown.
extern std::string branchListMessage;
// What the next open-or-create window shows in its message line (why the
// chosen scene did not open); taken when shown.
extern std::string openSceneMessage;

std::shared_ptr<SceneManager> getSceneManager();
void setSceneManager(std::shared_ptr<SceneManager> manager);

// The zone-editing screen's window: makes and shows it, keeping it in
// getZoneEdit (ZoneEdit.h) meanwhile, and says how it ended. Set by the
// program, which builds the zone window in; tests put their own here.
extern std::function<WindowEnd()> showZoneEditWindow;

// Start-up and shut-down of the program-wide objects.
void loadLanguageSetting();
bool initEditorInterfaces();
void releaseEditorInterfaces();
// Runs the screens until the user exits; false when the editor ends
// because a window could not be shown.
bool runEditor();
// One step of the current screen.
void runEditorStep();
void runOpenSceneScreen();
void runNewSceneScreen();
void runBranchListScreen();
void runZoneEditScreen();
// Clears the screen state (start of a run; tests).
void resetEditorState();

// The zones beside a video (its path without extension): none when it has
// no zone files, null when a file exists but cannot be read, or while
// another program holds them through the whole wait (then `taken`, when
// given, is set). Unlike a plain ZoneManager::load, a names file that does
// not parse counts as unreadable, so no one saves an empty set over it
// believing there were no zones. With `heldFolders`, a folder whose lock was
// held through a whole wait is added to it, and the zones of every video
// whose files lie in one of them are taken as held at once, without waiting
// again (one lock is every pair's of a folder).
class ZoneManager;
std::shared_ptr<ZoneManager> loadZonesOfVideo(const std::string& base, int frameCount, bool withBinary,
                                              bool* taken = nullptr, std::set<std::string>* heldFolders = nullptr);

// The program's entry with its command-line words; returns the exit code.
int editorMain(const std::string& commandLine);
