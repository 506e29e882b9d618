/*
 * Keeps one program-wide instance of each trainer service in a ProgramWide holder and gives every
 * service a get and set pair. The holders sit in an anonymous namespace, so these functions are
 * the only way to reach them. Because each getter returns a shared pointer by value, a caller's
 * copy keeps the object alive even if the holder is later replaced or released.
 */
#include "services/Services.h"

#include "ProgramWide.h"
#include "Settings.h"
#include "services/CameraInterface.h"
#include "services/GameSettings.h"
#include "services/Options.h"
#include "services/SpaceToStart.h"

namespace {
ProgramWide<Options> programOptions;
// Holds the Settings object for the shot appearance file, separate from programOptions, which
// holds the Options class.
ProgramWide<Settings> programOptionsFile;
ProgramWide<CameraInterface> programCamera;
ProgramWide<GameSettings> programGameSettings;
ProgramWide<SpaceToStart> programSpaceToStart;
}  // namespace

std::shared_ptr<Options> getOptions() { return programOptions.get(); }
// Each setter moves its by-value parameter into the holder, avoiding an extra reference-count
// change.
void setOptions(std::shared_ptr<Options> options) { programOptions.set(std::move(options)); }

std::shared_ptr<Settings> getOptionsFile() { return programOptionsFile.get(); }
void setOptionsFile(std::shared_ptr<Settings> settings) { programOptionsFile.set(std::move(settings)); }

std::shared_ptr<CameraInterface> getCameraInterface() { return programCamera.get(); }
void setCameraInterface(std::shared_ptr<CameraInterface> camera) { programCamera.set(std::move(camera)); }

std::shared_ptr<GameSettings> getGameSettings() { return programGameSettings.get(); }
void setGameSettings(std::shared_ptr<GameSettings> settings) { programGameSettings.set(std::move(settings)); }

std::shared_ptr<SpaceToStart> getSpaceToStart() { return programSpaceToStart.get(); }
void setSpaceToStart(std::shared_ptr<SpaceToStart> settings) { programSpaceToStart.set(std::move(settings)); }
