/*
 * Keeps the default frame buffer, the current one and the colour-attachment limit in file-level
 * state that initialize fills and finalize clears, while the static getters only read it.
 * initialize wraps whatever GL frame buffer is bound when it runs, so it needs a live GL context
 * first.
 */
#include "graphics/FrameBuffer.h"

namespace gameplay {

namespace {
const char* const kDefaultId = "org.tremaven.engine.defaultFrameBuffer";
FrameBuffer* defaultFrameBuffer = nullptr;
FrameBuffer* currentFrameBuffer = nullptr;
unsigned int maxRenderTargets = 1;
}  // namespace

FrameBuffer::FrameBuffer(const char* id, GLuint handle)
    : _id(id), _handle(handle), _renderTargets(nullptr), _renderTargetCount(0), _depthStencilTarget(nullptr)
{
}

FrameBuffer::~FrameBuffer()
{
    // Null slots are skipped; each held target gives up one reference before the array is freed.
    for (unsigned int i = 0; i < _renderTargetCount; ++i)
        if (_renderTargets[i])
            _renderTargets[i]->release();
    delete[] _renderTargets;
    if (_depthStencilTarget)
        _depthStencilTarget->release();
    if (_handle)
        glDeleteFramebuffers(1, &_handle);
}

void FrameBuffer::initialize()
{
    // A second call keeps the first wrapper and the values read then.
    if (defaultFrameBuffer)
        return;
    GLint binding = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &binding);
    defaultFrameBuffer = new FrameBuffer(kDefaultId, static_cast<GLuint>(binding));
    currentFrameBuffer = defaultFrameBuffer;

    GLint attachments = 0;
    glGetIntegerv(GL_MAX_COLOR_ATTACHMENTS, &attachments);
    // Fewer than 2, including 0 from a failed query, becomes 1; 8 stays 8.
    maxRenderTargets = attachments < 2 ? 1 : static_cast<unsigned int>(attachments);
}

void FrameBuffer::finalize()
{
    if (defaultFrameBuffer) {
        // Current is cleared only when it is the default, so getCurrent never returns the wrapper
        // released below.
        if (currentFrameBuffer == defaultFrameBuffer)
            currentFrameBuffer = nullptr;
        defaultFrameBuffer->release();
        defaultFrameBuffer = nullptr;
    }
}

FrameBuffer* FrameBuffer::getDefault()
{
    return defaultFrameBuffer;
}

FrameBuffer* FrameBuffer::getCurrent()
{
    return currentFrameBuffer;
}

unsigned int FrameBuffer::getMaxRenderTargets()
{
    return maxRenderTargets;
}

}  // namespace gameplay
