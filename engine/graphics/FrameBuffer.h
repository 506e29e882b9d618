// The frame buffers the engine draws into. This engine draws only into the
// window's own, wrapped at start-up as the default (and current) one.
// Main thread only (GL).
#pragma once

#include <string>

#include "graphics/OpenGL.h"
#include "core/Ref.h"

namespace gameplay {

class FrameBuffer : public Ref {
public:
    // Game start-up: wraps the GL frame buffer bound now as the default.
    static void initialize();
    // Shut-down: releases the default.
    static void finalize();

    // Null before initialize and after finalize.
    static FrameBuffer* getDefault();
    static FrameBuffer* getCurrent();
    // GL_MAX_COLOR_ATTACHMENTS as read at start-up (at least 1).
    static unsigned int getMaxRenderTargets();

    const char* getId() const { return _id.c_str(); }
    GLuint getHandle() const { return _handle; }

private:
    FrameBuffer(const char* id, GLuint handle);
    ~FrameBuffer() override;
    FrameBuffer(const FrameBuffer&) = delete;
    FrameBuffer& operator=(const FrameBuffer&) = delete;

    std::string _id;
    GLuint _handle;
    Ref** _renderTargets;  // one per colour attachment; none for the default
    unsigned int _renderTargetCount;
    Ref* _depthStencilTarget;
};

}  // namespace gameplay
