// The engine side of the GUI sounds: one unstreamed engine audio source
// per sound file.
#pragma once

#include <memory>
#include <string>

#include "GUISound.h"

// Null when the file is missing or unreadable (the engine warns); content
// the engine cannot play is its fatal error. Needs the engine's audio
// context (the game's audio controller).
std::unique_ptr<GUISoundSource> openEngineSound(const std::string& path);
