// Records the texture binds, pixel-store changes and sub-image uploads made
// by code linked into the test program: the recorder defines these GL 1.1
// entry points itself, records each call, and forwards it to the GL library.
#pragma once

#include <string>
#include <vector>

namespace guitest {

// Calls since the last take, as "glTexSubImage2D(x, y, width, height)",
// "glBindTexture(handle)" or "glPixelStorei(name, value)".
std::vector<std::string> takeGlCalls();

}  // namespace guitest
