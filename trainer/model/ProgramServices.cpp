// The program-wide holders the playback model reads.
#include "ProgramWide.h"
#include "model/ScenarioRunner.h"
#include "model/SceneManager.h"
#include "model/VideoPlayer.h"

namespace {
// Each holder keeps one program-wide object, reached only through the getter and setter pair
// below. A getter returns an empty pointer when nothing has been set, and callers check for that.
ProgramWide<VideoPlayer> programVideoManager;
ProgramWide<ScenarioRunner> programGameMain;
ProgramWide<SceneManager> programSceneManager;
}  // namespace

std::shared_ptr<VideoPlayer> getVideoManager() { return programVideoManager.get(); }
// The pointer is moved into the holder, so the caller's copy is left empty.
void setVideoManager(std::shared_ptr<VideoPlayer> player) { programVideoManager.set(std::move(player)); }

std::shared_ptr<ScenarioRunner> getGameMain() { return programGameMain.get(); }
void setGameMain(std::shared_ptr<ScenarioRunner> run) { programGameMain.set(std::move(run)); }

std::shared_ptr<SceneManager> getSceneManager() { return programSceneManager.get(); }
void setSceneManager(std::shared_ptr<SceneManager> scene) { programSceneManager.set(std::move(scene)); }
