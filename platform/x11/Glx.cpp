/*
 * Builds the GLX pieces for the engine window: a frame-buffer configuration with a 24-bit visual,
 * a rendering context, and the swap interval. createContext and setSwapInterval both gate their
 * entry points on hasExtension, which queries the extension string anew on each call, and
 * procAddress resolves the functions by name.
 */
#include "x11/Glx.h"

#include <cstring>

namespace x11 {

namespace {

// Whole-word match in the space-separated list: a hit that is only the start of a longer name
// fails the ends check and the search resumes past it.
bool hasExtension(Display* display, int screen, const char* name)
{
    const char* extensions = glXQueryExtensionsString(display, screen);
    if (!extensions)
        return false;
    const size_t length = std::strlen(name);
    for (const char* p = extensions; (p = std::strstr(p, name)) != nullptr; p += length) {
        const bool starts = p == extensions || p[-1] == ' ';
        const bool ends = p[length] == ' ' || p[length] == '\0';
        if (starts && ends)
            return true;
    }
    return false;
}

// Casts the looked-up entry point to the caller's function type; each caller checks the extension
// string first and the pointer for null.
template <class Function>
Function procAddress(const char* name)
{
    return reinterpret_cast<Function>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

}  // namespace

GLXFBConfig chooseConfig(Display* display, int screen, int samples, XVisualInfo** visual)
{
    // A samples value of 0 or below asks for no sample buffers and 0 samples.
    const int attributes[] = {GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE,
                              GLX_RGBA_BIT, GLX_X_VISUAL_TYPE, GLX_TRUE_COLOR, GLX_DOUBLEBUFFER, True,
                              GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_DEPTH_SIZE, 24,
                              GLX_STENCIL_SIZE, 8, GLX_SAMPLE_BUFFERS, samples >= 1 ? 1 : 0, GLX_SAMPLES,
                              samples >= 1 ? samples : 0, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, screen, attributes, &count);
    if (!configs)
        return nullptr;

    // The list comes sorted with the fewest samples first. A 32-bit visual
    // would make the window see-through under a compositor.
    const int wanted = samples >= 1 ? samples : 0;
    GLXFBConfig chosen = nullptr;
    XVisualInfo* chosenVisual = nullptr;
    int chosenSamples = 0;
    for (int i = 0; i < count; ++i) {
        XVisualInfo* info = glXGetVisualFromFBConfig(display, configs[i]);
        if (!info)
            continue;
        int configSamples = 0;
        glXGetFBConfigAttrib(display, configs[i], GLX_SAMPLES, &configSamples);
        // The first 24-bit-deep configuration is kept and replaced only by one with exactly the
        // wanted count. Example: 4 samples asked, configurations with 8 and 16 samples listed: 8
        // is kept.
        const bool better = !chosen || (configSamples == wanted && chosenSamples != wanted);
        if (info->depth == 24 && better) {
            if (chosenVisual)
                XFree(chosenVisual);
            chosen = configs[i];
            chosenVisual = info;
            chosenSamples = configSamples;
        } else {
            XFree(info);
        }
        // Stops at the first exact match; otherwise the whole list is walked.
        if (chosen && chosenSamples == wanted)
            break;
    }
    XFree(configs);
    // The chosen visual goes to the caller, who frees it, or is freed here; null when no
    // configuration qualified.
    if (visual)
        *visual = chosenVisual;
    else if (chosenVisual)
        XFree(chosenVisual);
    return chosen;
}

GLXContext createContext(Display* display, GLXFBConfig config)
{
    using CreateContextAttribs = GLXContext (*)(Display*, GLXFBConfig, GLXContext, Bool, const int*);
    const int screen = DefaultScreen(display);
    if (hasExtension(display, screen, "GLX_ARB_create_context")) {
        const auto create = procAddress<CreateContextAttribs>("glXCreateContextAttribsARB");
        const int attributes[] = {GLX_CONTEXT_MAJOR_VERSION_ARB, 2, GLX_CONTEXT_MINOR_VERSION_ARB, 1,
                                  GLX_CONTEXT_PROFILE_MASK_ARB, GLX_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB,
                                  None};
        if (create) {
            // Direct rendering, no shared context; a null result falls through to the classic
            // call.
            if (GLXContext context = create(display, config, nullptr, True, attributes))
                return context;
        }
    }
    return glXCreateNewContext(display, config, GLX_RGBA_TYPE, nullptr, True);
}

bool setSwapInterval(Display* display, GLXDrawable drawable, int interval)
{
    const int screen = DefaultScreen(display);
    // EXT applies per drawable, MESA and SGI to the current context and report success as 0.
    if (hasExtension(display, screen, "GLX_EXT_swap_control")) {
        using SwapIntervalEXT = void (*)(Display*, GLXDrawable, int);
        if (const auto swapInterval = procAddress<SwapIntervalEXT>("glXSwapIntervalEXT")) {
            // glXSwapIntervalEXT returns nothing, so success is assumed once it is called.
            swapInterval(display, drawable, interval);
            return true;
        }
    }
    if (hasExtension(display, screen, "GLX_MESA_swap_control")) {
        using SwapIntervalMESA = int (*)(unsigned int);
        if (const auto swapInterval = procAddress<SwapIntervalMESA>("glXSwapIntervalMESA"))
            return swapInterval((unsigned int)interval) == 0;
    }
    // Skipped for interval 0, which SGI does not accept.
    if (interval > 0 && hasExtension(display, screen, "GLX_SGI_swap_control")) {
        using SwapIntervalSGI = int (*)(int);
        if (const auto swapInterval = procAddress<SwapIntervalSGI>("glXSwapIntervalSGI"))
            return swapInterval(interval) == 0;
    }
    return false;
}

}  // namespace x11
