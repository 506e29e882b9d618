/*
 * Defines the listed GL entry points with C linkage, so the test program's calls land here. Each
 * one looks up the next definition of its own symbol once, on its first call, writes its arguments
 * as text into a shared list while recording is on, then forwards to the real function. The list
 * and the on/off flag are file-scope globals, shared by every hook and by the recorder object. The
 * constructor allocates the list and switches recording on, take hands over what has built up, and
 * the destructor switches recording off before freeing the list.
 */
#include "GlCallRecorder.h"

#include <GL/glew.h>
#include <dlfcn.h>

#include <cstdio>

namespace {

// Read by every hook on every call, and set only by the recorder's constructor and destructor.
bool recording = false;
// Owned by the recorder object; null whenever no recorder exists.
std::vector<std::string>* calls = nullptr;

// Turns an enum into its symbol for the recorded text. A value not in the switch prints as a
// decimal number: glFrontFace(GL_CCW), for example, records the number, because GL_CCW has no case
// here.
std::string name(GLenum value)
{
    switch (value) {
    case GL_BLEND: return "GL_BLEND";
    case GL_DEPTH_TEST: return "GL_DEPTH_TEST";
    case GL_CULL_FACE: return "GL_CULL_FACE";
    case GL_STENCIL_TEST: return "GL_STENCIL_TEST";
    case GL_ONE: return "GL_ONE";
    case GL_ZERO: return "GL_ZERO";
    case GL_SRC_ALPHA: return "GL_SRC_ALPHA";
    case GL_ONE_MINUS_SRC_ALPHA: return "GL_ONE_MINUS_SRC_ALPHA";
    case GL_LESS: return "GL_LESS";
    case GL_LEQUAL: return "GL_LEQUAL";
    case GL_TEXTURE_2D: return "GL_TEXTURE_2D";
    case GL_TEXTURE_MIN_FILTER: return "GL_TEXTURE_MIN_FILTER";
    case GL_TEXTURE_MAG_FILTER: return "GL_TEXTURE_MAG_FILTER";
    case GL_TEXTURE_WRAP_S: return "GL_TEXTURE_WRAP_S";
    case GL_TEXTURE_WRAP_T: return "GL_TEXTURE_WRAP_T";
    case GL_NEAREST: return "GL_NEAREST";
    case GL_LINEAR: return "GL_LINEAR";
    case GL_CLAMP_TO_EDGE: return "GL_CLAMP_TO_EDGE";
    case GL_TRIANGLE_STRIP: return "GL_TRIANGLE_STRIP";
    case GL_UNSIGNED_SHORT: return "GL_UNSIGNED_SHORT";
    default: return std::to_string(value);
    }
}

// Calls made before a recorder exists, or after it is gone, are still forwarded to GL but leave no
// record.
void record(const std::string& call)
{
    if (recording && calls)
        calls->push_back(call);
}

// RTLD_NEXT searches the objects loaded after this one, so the lookup finds the GL library's
// definition and not this file's own hook. Aborting on a missing symbol keeps the hook from
// calling through a null pointer.
template <class Function>
Function real(const char* symbol)
{
    void* found = dlsym(RTLD_NEXT, symbol);
    if (!found) {
        std::fprintf(stderr, "GlCallRecorder: no %s in the GL library\n", symbol);
        std::abort();
    }
    return reinterpret_cast<Function>(found);
}

}  // namespace

extern "C" {

void GLAPIENTRY glEnable(GLenum cap)
{
    // The static local makes the lookup run once, on the first call, whether or not recording is
    // on. The call is recorded before it is forwarded.
    static auto f = real<void (*)(GLenum)>("glEnable");
    record("glEnable(" + name(cap) + ")");
    f(cap);
}

void GLAPIENTRY glDisable(GLenum cap)
{
    static auto f = real<void (*)(GLenum)>("glDisable");
    record("glDisable(" + name(cap) + ")");
    f(cap);
}

void GLAPIENTRY glBlendFunc(GLenum src, GLenum dst)
{
    static auto f = real<void (*)(GLenum, GLenum)>("glBlendFunc");
    record("glBlendFunc(" + name(src) + ", " + name(dst) + ")");
    f(src, dst);
}

void GLAPIENTRY glDepthMask(GLboolean flag)
{
    static auto f = real<void (*)(GLboolean)>("glDepthMask");
    // Any nonzero GLboolean is recorded as GL_TRUE.
    record(std::string("glDepthMask(") + (flag ? "GL_TRUE" : "GL_FALSE") + ")");
    f(flag);
}

void GLAPIENTRY glDepthFunc(GLenum func)
{
    static auto f = real<void (*)(GLenum)>("glDepthFunc");
    record("glDepthFunc(" + name(func) + ")");
    f(func);
}

void GLAPIENTRY glCullFace(GLenum mode)
{
    static auto f = real<void (*)(GLenum)>("glCullFace");
    record("glCullFace(" + name(mode) + ")");
    f(mode);
}

void GLAPIENTRY glFrontFace(GLenum mode)
{
    static auto f = real<void (*)(GLenum)>("glFrontFace");
    record("glFrontFace(" + name(mode) + ")");
    f(mode);
}

void GLAPIENTRY glStencilMask(GLuint mask)
{
    static auto f = real<void (*)(GLuint)>("glStencilMask");
    record("glStencilMask(" + std::to_string(mask) + ")");
    f(mask);
}

void GLAPIENTRY glStencilFunc(GLenum func, GLint ref, GLuint mask)
{
    static auto f = real<void (*)(GLenum, GLint, GLuint)>("glStencilFunc");
    record("glStencilFunc(" + name(func) + ", " + std::to_string(ref) + ", " + std::to_string(mask) + ")");
    f(func, ref, mask);
}

void GLAPIENTRY glStencilOp(GLenum fail, GLenum zfail, GLenum zpass)
{
    static auto f = real<void (*)(GLenum, GLenum, GLenum)>("glStencilOp");
    record("glStencilOp(" + name(fail) + ", " + name(zfail) + ", " + name(zpass) + ")");
    f(fail, zfail, zpass);
}

void GLAPIENTRY glBindTexture(GLenum target, GLuint texture)
{
    static auto f = real<void (*)(GLenum, GLuint)>("glBindTexture");
    record("glBindTexture(" + name(target) + ", " + std::to_string(texture) + ")");
    f(target, texture);
}

void GLAPIENTRY glTexParameteri(GLenum target, GLenum pname, GLint param)
{
    static auto f = real<void (*)(GLenum, GLenum, GLint)>("glTexParameteri");
    // The integer param is cast so that enum-valued settings print by name. Any param equal to one
    // of the listed constants prints as that name: a param of 1 shows as GL_ONE.
    record("glTexParameteri(" + name(target) + ", " + name(pname) + ", " + name(static_cast<GLenum>(param)) + ")");
    f(target, pname, param);
}

void GLAPIENTRY glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    static auto f = real<void (*)(GLenum, GLsizei, GLenum, const void*)>("glDrawElements");
    // The indices pointer is left out of the text, so the same draw records identically from run
    // to run.
    record("glDrawElements(" + name(mode) + ", " + std::to_string(count) + ", " + name(type) + ")");
    f(mode, count, type, indices);
}

void GLAPIENTRY glDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    static auto f = real<void (*)(GLenum, GLint, GLsizei)>("glDrawArrays");
    record("glDrawArrays(" + name(mode) + ", " + std::to_string(first) + ", " + std::to_string(count) + ")");
    f(mode, first, count);
}

}  // extern "C"

namespace gfxtest {

GlCallRecorder::GlCallRecorder()
{
    // Replaces the global pointer with a fresh, empty list.
    calls = new std::vector<std::string>();
    recording = true;
}

GlCallRecorder::~GlCallRecorder()
{
    // Recording is switched off before the delete, so a GL call made while the list is being freed
    // cannot push into it.
    recording = false;
    delete calls;
    calls = nullptr;
}

std::vector<std::string> GlCallRecorder::take()
{
    std::vector<std::string> out;
    // The swap leaves the shared list empty, so the next take returns only the calls made after
    // this one.
    out.swap(*calls);
    return out;
}

}  // namespace gfxtest
