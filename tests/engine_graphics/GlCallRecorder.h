// Records the fixed-function GL calls made by code linked into the test
// program. The recorder defines the GL 1.1 entry points itself, so engine
// code resolves to them at link time; each records its call while
// recording is on and forwards to the real one in the GL library.
#pragma once

#include <string>
#include <vector>

namespace gfxtest {

class GlCallRecorder {
public:
    GlCallRecorder();  // starts recording, with an empty list
    ~GlCallRecorder();
    GlCallRecorder(const GlCallRecorder&) = delete;
    GlCallRecorder& operator=(const GlCallRecorder&) = delete;

    // Calls since construction or the last take, as "glEnable(GL_BLEND)".
    std::vector<std::string> take();
};

}  // namespace gfxtest
