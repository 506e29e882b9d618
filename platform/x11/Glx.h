// GLX for the engine window: the frame-buffer configuration, the GL 2.1
// compatibility context and swap control. GLEW is not needed here; the
// caller initialises it once the context is current.
#pragma once

#include <GL/glx.h>
#include <X11/Xlib.h>

namespace x11 {

// A window-drawable, double-buffered RGBA configuration with 8-bit red,
// green and blue, 24-bit depth and 8-bit stencil whose visual is 24 bits
// deep, with exactly `samples` samples when that exists, else the fewest
// above it; `samples` 0 asks for no multisample buffer. Null when there is
// none. The visual (free it with XFree) goes to `visual`.
GLXFBConfig chooseConfig(Display* display, int screen, int samples, XVisualInfo** visual);

// A version 2.1 compatibility context through GLX_ARB_create_context when
// the driver has it, else the classic one. Null on failure.
GLXContext createContext(Display* display, GLXFBConfig config);

// Sets the swap interval of the current context's drawable through
// GLX_EXT_swap_control, GLX_MESA_swap_control or GLX_SGI_swap_control
// (the last cannot turn vsync off). False when none applies.
bool setSwapInterval(Display* display, GLXDrawable drawable, int interval);

}  // namespace x11
