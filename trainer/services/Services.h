// The trainer's own program-wide services, each held by shared pointer and
// read through an accessor that returns a copy (empty when absent). Set by
// the start-up in its fixed order, released by the shut-down in reverse.
#pragma once

#include <memory>

class CameraInterface;
class GameSettings;
class Options;
class Settings;
class SpaceToStart;

std::shared_ptr<Options> getOptions();
void setOptions(std::shared_ptr<Options> options);

// The shot appearance file "Options/Options.ini".
std::shared_ptr<Settings> getOptionsFile();
void setOptionsFile(std::shared_ptr<Settings> settings);

std::shared_ptr<CameraInterface> getCameraInterface();
void setCameraInterface(std::shared_ptr<CameraInterface> camera);

// "ProgramSettings.ini".
std::shared_ptr<GameSettings> getGameSettings();
void setGameSettings(std::shared_ptr<GameSettings> settings);

// Present only when "SpaceToStart.ini" was a file at start-up.
std::shared_ptr<SpaceToStart> getSpaceToStart();
void setSpaceToStart(std::shared_ptr<SpaceToStart> settings);
