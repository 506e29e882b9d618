/*
 * Records three GL calls made anywhere in the test program by defining glTexSubImage2D,
 * glBindTexture and glPixelStorei with C linkage, so calls bind to these definitions ahead of the
 * GL library's. Each wrapper appends one readable line to a shared list, then forwards the call
 * unchanged to the next definition of the same symbol. Tests read and clear the list through
 * takeGlCalls.
 */
#include "TexelUploadRecorder.h"

#include <GL/glew.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Filled in call order by the wrappers below and emptied by takeGlCalls.
std::vector<std::string> calls;

template <class Function>
Function real(const char* symbol)
{
    // RTLD_NEXT skips this object and finds the next definition in load order; looking the symbol
    // up in default scope would return the wrapper itself.
    void* found = dlsym(RTLD_NEXT, symbol);
    if (!found) {
        std::fprintf(stderr, "TexelUploadRecorder: no %s in the GL library\n", symbol);
        std::abort();
    }
    return reinterpret_cast<Function>(found);
}

std::string pixelStoreName(GLenum name)
{
    switch (name) {
    case GL_UNPACK_ALIGNMENT: return "GL_UNPACK_ALIGNMENT";
    case GL_UNPACK_ROW_LENGTH: return "GL_UNPACK_ROW_LENGTH";
    case GL_UNPACK_SKIP_PIXELS: return "GL_UNPACK_SKIP_PIXELS";
    case GL_UNPACK_SKIP_ROWS: return "GL_UNPACK_SKIP_ROWS";
    case GL_PACK_ALIGNMENT: return "GL_PACK_ALIGNMENT";
    default: return std::to_string(name);
    }
}

}  // namespace

std::vector<std::string> guitest::takeGlCalls()
{
    std::vector<std::string> taken;
    taken.swap(calls);
    return taken;
}

extern "C" {

void GLAPIENTRY glTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height,
                                GLenum format, GLenum type, const void* pixels)
{
    static auto f = real<void (*)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*)>(
        "glTexSubImage2D");
    calls.push_back("glTexSubImage2D(" + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(width) +
                    ", " + std::to_string(height) + ")");
    f(target, level, x, y, width, height, format, type, pixels);
}

void GLAPIENTRY glBindTexture(GLenum target, GLuint texture)
{
    static auto f = real<void (*)(GLenum, GLuint)>("glBindTexture");
    calls.push_back("glBindTexture(" + std::to_string(texture) + ")");
    f(target, texture);
}

void GLAPIENTRY glPixelStorei(GLenum name, GLint value)
{
    static auto f = real<void (*)(GLenum, GLint)>("glPixelStorei");
    calls.push_back("glPixelStorei(" + pixelStoreName(name) + ", " + std::to_string(value) + ")");
    f(name, value);
}

}  // extern "C"
