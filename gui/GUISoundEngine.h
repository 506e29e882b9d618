// The engine side of the GUI sounds: one unstreamed engine audio source
// per sound file.
#pragma once

#include <memory>
#include <string>

#include "GUISound.h"

// Null when the file is missing or is not a sound the engine can play.
std::unique_ptr<GUISoundSource> openEngineSound(const std::string& path);
