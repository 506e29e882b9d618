// A GL 2.1 compatibility context for one test, over GLX on the X server in
// DISPLAY (Xvfb in CI), drawing into an off-screen pbuffer so that nothing
// depends on a window manager. GLEW is initialised once the context is
// current. Each test case runs in its own process, so the context lives for
// the test and is torn down with it; one per thread at a time.
#pragma once

#include <GL/glew.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include "x11/OpenDisplay.h"

#include <fstream>

#include <stdexcept>
#include <string>
#include <vector>

class GlContext {
public:
    // A colour buffer of width x height with 8 bits per colour channel,
    // 24-bit depth and 8-bit stencil, as the engine window asks for.
    explicit GlContext(int width = 64, int height = 64) : width_(width), height_(height)
    {
        display_ = x11::openDisplay();
        if (!display_)
            throw std::runtime_error("GlContext: cannot open the X display (is DISPLAY set?)");

        // Depth-24 visuals only, as the engine window uses: the software
        // rasteriser presents through the X visual, and a 32-bit one makes
        // the server refuse its images.
        const int attributes[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
                                  GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
                                  GLX_DEPTH_SIZE, 24, GLX_STENCIL_SIZE, 8, GLX_DOUBLEBUFFER, True, None};
        int count = 0;
        GLXFBConfig* configs = glXChooseFBConfig(display_, DefaultScreen(display_), attributes, &count);
        GLXFBConfig config = nullptr;
        for (int i = 0; i < count && !config; ++i) {
            if (XVisualInfo* visual = glXGetVisualFromFBConfig(display_, configs[i])) {
                if (visual->depth == 24)
                    config = configs[i];
                XFree(visual);
            }
        }
        if (configs)
            XFree(configs);
        if (!config) {
            close();
            throw std::runtime_error("GlContext: no depth-24 frame-buffer configuration with a pbuffer");
        }

        using CreateContext = GLXContext (*)(Display*, GLXFBConfig, GLXContext, Bool, const int*);
        const auto createContext = reinterpret_cast<CreateContext>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
        const int contextAttributes[] = {0x2091 /*GLX_CONTEXT_MAJOR_VERSION_ARB*/, 2,
                                         0x2092 /*GLX_CONTEXT_MINOR_VERSION_ARB*/, 1,
                                         0x9126 /*GLX_CONTEXT_PROFILE_MASK_ARB*/,
                                         0x2 /*GLX_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB*/, None};
        context_ = createContext ? createContext(display_, config, nullptr, True, contextAttributes)
                                 : glXCreateNewContext(display_, config, GLX_RGBA_TYPE, nullptr, True);
        const int pbufferAttributes[] = {GLX_PBUFFER_WIDTH, width, GLX_PBUFFER_HEIGHT, height, None};
        pbuffer_ = glXCreatePbuffer(display_, config, pbufferAttributes);
        if (!context_ || !pbuffer_ || !glXMakeContextCurrent(display_, pbuffer_, pbuffer_, context_)) {
            close();
            throw std::runtime_error("GlContext: cannot make a GL 2.1 context current");
        }
        if (glewInit() != GLEW_OK) {
            close();
            throw std::runtime_error("GlContext: GLEW failed to initialise");
        }
        glViewport(0, 0, width, height);
        keepDriversLoaded();
    }

    ~GlContext() { close(); }
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }

    // The RGBA bytes of the colour buffer, bottom row first (GL order).
    std::vector<unsigned char> readPixels() const
    {
        std::vector<unsigned char> pixels(static_cast<size_t>(width_) * height_ * 4);
        glFinish();
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    // The RGBA of the pixel at (x, y) counted from the top-left corner,
    // as the sprite batch counts them.
    static const unsigned char* pixelAt(const std::vector<unsigned char>& pixels, int width, int height,
                                        int x, int y)
    {
        return &pixels[(static_cast<size_t>(height - 1 - y) * width + x) * 4];
    }

private:
    // Mesa's driver keeps some allocations for the life of the process. When
    // it is unloaded with the last context, the leak checker can no longer
    // tell whose they are, and the suppressions for system libraries
    // (scripts/lsan.supp) cannot match them. Pinning the loaded drivers
    // keeps them attributable.
    static void keepDriversLoaded()
    {
        std::ifstream maps("/proc/self/maps");
        std::string line;
        while (std::getline(maps, line)) {
            const size_t slash = line.find('/');
            if (slash == std::string::npos || line.find("_dri.so") == std::string::npos)
                continue;
            dlopen(line.substr(slash).c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        }
    }

    void close()
    {
        if (!display_)
            return;
        glXMakeContextCurrent(display_, None, None, nullptr);
        if (pbuffer_)
            glXDestroyPbuffer(display_, pbuffer_);
        if (context_)
            glXDestroyContext(display_, context_);
        XCloseDisplay(display_);
        display_ = nullptr;
    }

    int width_;
    int height_;
    Display* display_ = nullptr;
    GLXContext context_ = nullptr;
    GLXPbuffer pbuffer_ = 0;
};
