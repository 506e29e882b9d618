// The engine window on Xlib + GLX: the window and its GL 2.1 context from
// the configuration's "window" namespace, the full-screen display mode
// (RandR), the message loop's window-system side (FrameLoop.cpp runs its
// turns), cursor hiding (XFixes) and swap control.
// Window-manager hints, the per-thread connection and the monitor list are
// the shared pieces of platform/x11.
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

#include "core/Base.h"
#include "core/FileSystem.h"
#include "game/Game.h"
#include "graphics/OpenGL.h"
#include "os/EndSignals.h"
#include "platform/FrameLoop.h"
#include "platform/Platform.h"
#include "core/Properties.h"
#include "platform/WindowPlacement.h"
#include "platform/X11Events.h"
#include "x11/Connection.h"
#include "x11/DisplayMode.h"
#include "x11/Glx.h"
#include "x11/Hints.h"
#include "x11/Monitors.h"

namespace gameplay {

void restartPlatformClock();

namespace {

X11Window x;
GLXContext context = nullptr;
Colormap colormap = 0;
bool vsync = true;
bool cursorVisible = true;
bool cursorHiddenByUs = false;
bool restoreAtExitRegistered = false;
// A close asked for while create waited for the window to be shown; the
// loop honours it before the first frame.
bool closeWhileShowing = false;

// SIGINT, SIGTERM and SIGHUP end the loop from create until the platform
// goes; the program then ends in order and asks os::endSignal by which.
// While the display mode is switched, SIGQUIT ends the loop too and, once
// the mode is back, the process, as it would have.
std::unique_ptr<os::EndSignals> endSignals;

// How long create waits for the window manager to map and size the
// window, and how long the window must then stay unchanged.
constexpr int kMapWaitMilliseconds = 2000;
constexpr int kSettleMilliseconds = 50;

// The monitors, primary first.
std::vector<MonitorArea> monitorAreas(Display* display)
{
    std::vector<MonitorArea> areas;
    for (const x11::Monitor& monitor : x11::monitors(display))
        areas.push_back(MonitorArea{monitor.x, monitor.y, monitor.width, monitor.height});
    return areas;
}

void restoreModeAtExit()
{
    x11::restoreDisplayMode();
}

void setFullscreenState(Display* display, Window window)
{
    const Atom state = x11::atom(display, "_NET_WM_STATE_FULLSCREEN");
    XChangeProperty(display, window, x11::atom(display, "_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&state), 1);
}

bool hasWindowManager(Display* display)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display),
                                          x11::atom(display, "_NET_SUPPORTING_WM_CHECK"), 0, 1, False,
                                          XA_WINDOW, &type, &format, &count, &after, &data);
    if (data)
        XFree(data);
    return status == Success && count == 1;
}

// Waits (bounded) until the window is mapped and has the size asked for,
// or the window manager has answered with a size of its own, and then for
// the size to settle. Without a window manager the window is mapped at
// once with its own size.
void waitUntilShown(unsigned int width, unsigned int height)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto lastChange = start;
    bool resizedByManager = false;
    std::vector<PlatformEvent> early;
    for (;;) {
        const unsigned int oldWidth = x.width, oldHeight = x.height;
        readX11Events(x, early);
        // Input before the first frame is dropped anyway; a close is kept.
        for (const PlatformEvent& event : early)
            closeWhileShowing = closeWhileShowing || event.type == PlatformEvent::CLOSE;
        early.clear();
        const auto now = Clock::now();
        if (x.width != oldWidth || x.height != oldHeight) {
            lastChange = now;
            resizedByManager = x.mapped;
        }
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count();
        const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastChange).count();
        const bool sized = (x.width == width && x.height == height) || resizedByManager;
        if ((x.mapped && sized && quiet >= kSettleMilliseconds) || elapsed >= kMapWaitMilliseconds)
            return;
        pollfd descriptor{ConnectionNumber(x.display), POLLIN, 0};
        poll(&descriptor, 1, 10);
    }
}

}  // namespace

// Makes the game window for `params` on the visual of the chosen
// configuration, centred on the screen (see WindowPlacement.h).
static Window createWindow(const WindowParams& params, XVisualInfo* visual)
{
    Display* display = x.display;
    const int width = params.right - params.left;
    const int height = params.bottom - params.top;
    if (width <= 0 || height <= 0)
        ENGINE_FATAL("Failed to create window.");

    const std::vector<MonitorArea> monitors = monitorAreas(display);
    const int screenWidth = params.screenWidth ? params.screenWidth : monitors.front().width;
    const int screenHeight = params.screenHeight ? params.screenHeight : monitors.front().height;
    const WindowPosition position = placeWindow(params, monitors);
    const int left = position.x;
    const int top = position.y;

    const Window root = RootWindow(display, visual->screen);
    colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    XSetWindowAttributes attributes{};
    attributes.colormap = colormap;
    attributes.background_pixmap = None;  // GL paints every pixel; no erase
    attributes.border_pixel = 0;
    attributes.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | StructureNotifyMask | ExposureMask | FocusChangeMask;
    const Window window = XCreateWindow(display, root, left, top, (unsigned)width, (unsigned)height, 0,
                                        visual->depth, InputOutput, visual->visual,
                                        CWColormap | CWBackPixmap | CWBorderPixel | CWEventMask, &attributes);
    if (!window)
        ENGINE_FATAL("Failed to create window.");

    x11::setClassHint(display, window, params.className);
    x11::setTitle(display, window, params.title);
    x11::enableDeleteProtocol(display, window);

    XSizeHints* sizeHints = XAllocSizeHints();
    sizeHints->flags = USPosition | PPosition | USSize | PSize;
    sizeHints->x = left;
    sizeHints->y = top;
    sizeHints->width = width;
    sizeHints->height = height;
    if (!params.resizable || params.fullscreen) {
        sizeHints->flags |= PMinSize | PMaxSize;
        sizeHints->min_width = sizeHints->max_width = width;
        sizeHints->min_height = sizeHints->max_height = height;
    }
    XSetWMNormalHints(display, window, sizeHints);
    XFree(sizeHints);

    if (params.fullscreen) {
        // A popup without a frame; covering the whole screen it is the
        // full-screen window, above panels.
        x11::setUndecorated(display, window);
        if (width == screenWidth && height == screenHeight)
            setFullscreenState(display, window);
    }

    x.window = window;
    x.width = (unsigned)width;
    x.height = (unsigned)height;
    return window;
}

static void initializeGL(WindowParams& params)
{
    Display* display = x.display;
    const int screen = DefaultScreen(display);

    XVisualInfo* visual = nullptr;
    int samples = params.samples;
    GLXFBConfig config = x11::chooseConfig(display, screen, samples, &visual);
    if (!config && samples >= 1) {
        // One warning for the count refused, one for the count found.
        ENGINE_WARN("Failed to choose pixel format with WGL_SAMPLES_ARB == %d. Attempting to fallback to lower "
                    "samples setting.",
                    samples);
        while (!config && samples > 0) {
            samples /= 2;
            config = x11::chooseConfig(display, screen, samples, &visual);
        }
        if (config)
            ENGINE_WARN("Found pixel format with WGL_SAMPLES_ARB == %d.", samples);
    }
    if (!config)
        ENGINE_FATAL("Failed to choose a pixel format.");

    const Window window = createWindow(params, visual);
    XFree(visual);

    context = x11::createContext(display, config);
    if (!context)
        ENGINE_FATAL("Failed to create OpenGL context.");
    if (!glXMakeCurrent(display, window, context))
        ENGINE_FATAL("Failed to make the window current.");

    glewExperimental = GL_TRUE;
    if (glewInit() != GLEW_OK)
        ENGINE_FATAL("Failed to initialize GLEW.");

    if (!x11::setSwapInterval(display, window, vsync ? 1 : 0))
        vsync = false;

    // Drivers with only the EXT frame-buffer objects serve the core names.
    if (!GLEW_ARB_framebuffer_object && GLEW_EXT_framebuffer_object) {
        glBindFramebuffer = glBindFramebufferEXT;
        glBindRenderbuffer = glBindRenderbufferEXT;
        glBlitFramebuffer = glBlitFramebufferEXT;
        glCheckFramebufferStatus = glCheckFramebufferStatusEXT;
        glDeleteFramebuffers = glDeleteFramebuffersEXT;
        glDeleteRenderbuffers = glDeleteRenderbuffersEXT;
        glFramebufferRenderbuffer = glFramebufferRenderbufferEXT;
        glFramebufferTexture1D = glFramebufferTexture1DEXT;
        glFramebufferTexture2D = glFramebufferTexture2DEXT;
        glFramebufferTexture3D = glFramebufferTexture3DEXT;
        glFramebufferTextureLayer = glFramebufferTextureLayerEXT;
        glGenFramebuffers = glGenFramebuffersEXT;
        glGenRenderbuffers = glGenRenderbuffersEXT;
        glGenerateMipmap = glGenerateMipmapEXT;
        glGetFramebufferAttachmentParameteriv = glGetFramebufferAttachmentParameterivEXT;
        glGetRenderbufferParameteriv = glGetRenderbufferParameterivEXT;
        glIsFramebuffer = glIsFramebufferEXT;
        glIsRenderbuffer = glIsRenderbufferEXT;
        glRenderbufferStorage = glRenderbufferStorageEXT;
        glRenderbufferStorageMultisample = glRenderbufferStorageMultisampleEXT;
    }
}

Platform* Platform::create(Game* game)
{
    FileSystem::setResourcePath("./");
    Platform* platform = new Platform(game);
    if (!endSignals)
        endSignals = std::make_unique<os::EndSignals>();

    x.display = x11::threadDisplay();
    if (!x.display)
        ENGINE_FATAL("Failed to open the X display.");
    Display* display = x.display;
    closeWhileShowing = false;
    const MonitorArea primary = monitorAreas(display).front();

    WindowParams params;
    params.screenWidth = primary.width;
    params.screenHeight = primary.height;

    Properties* config = game ? game->getConfig() : nullptr;
    if (Properties* window = config ? config->getNamespace("window", true) : nullptr) {
        if (const char* title = window->getString("title"))
            params.title = title;
        if (const char* className = window->getString("classname"))
            params.className = className;
        params.fullscreen = window->getBool("fullscreen");
        params.borderless = window->getBool("borderless");
        params.resizable = window->getBool("resizable");
        params.samples = window->getInt("samples");
        params.screenWidth = window->getInt("screenWidth");
        params.screenHeight = window->getInt("screenHeight");
        if (const int left = window->getInt("x"))
            params.left = left;
        if (const int top = window->getInt("y"))
            params.top = top;
        const int width = window->getInt("width");
        const int height = window->getInt("height");
        if (width != 0)
            params.right = params.left + width;
        if (height != 0)
            params.bottom = params.top + height;
        if (width == 0 && height == 0 && params.fullscreen) {
            if (primary.width)
                params.right = params.left + primary.width;
            if (primary.height)
                params.bottom = params.top + primary.height;
        }
    }
    if (params.right == 0)
        params.right = params.left + 1280;
    if (params.bottom == 0)
        params.bottom = params.top + 720;
    int width = params.right - params.left;
    int height = params.bottom - params.top;

    if (params.fullscreen && !params.borderless) {
        if (!x11::hasDisplayMode(display, width, height)) {
            params.right = params.left + 1280;
            params.bottom = params.top + 720;
            width = 1280;
            height = 720;
        }
        if (!restoreAtExitRegistered) {
            // A fatal engine error ends the process through exit(); the
            // desktop gets its mode back on that road too.
            std::atexit(restoreModeAtExit);
            restoreAtExitRegistered = true;
        }
        if (!x11::switchDisplayMode(display, width, height)) {
            params.fullscreen = false;
            ENGINE_FATAL("Failed to start game in full-screen mode with resolution %dx%d.", width, height);
        }
        // The screen is now the mode: centre on that.
        params.screenWidth = width;
        params.screenHeight = height;
    }

    initializeGL(params);

    openX11Input(x);
    XMapRaised(display, x.window);
    waitUntilShown((unsigned)width, (unsigned)height);
    if (x.mapped) {
        x11::activate(display, x.window);
        if (!hasWindowManager(display))
            XSetInputFocus(display, x.window, RevertToParent, CurrentTime);
    }
    if (!cursorVisible)
        setCursorVisible(false);
    return platform;
}

Platform::~Platform()
{
    x11::restoreDisplayMode();
    endSignals.reset();
    if (!x.display)
        return;
    if (context) {
        glXMakeCurrent(x.display, None, nullptr);
        glXDestroyContext(x.display, context);
        context = nullptr;
    }
    closeX11Input(x);
    if (x.window)
        XDestroyWindow(x.display, x.window);
    if (colormap)
        XFreeColormap(x.display, colormap);
    colormap = 0;
    cursorHiddenByUs = false;
    closeWhileShowing = false;
    XSync(x.display, False);
    x = X11Window();
}

namespace {

// The loop's window-system side: the engine window's events on the main
// thread's connection, and the wait on that connection.
class X11LoopIO : public FrameLoopIO {
public:
    double now() override { return Platform::getAbsoluteTime(); }

    double refreshRate() override
    {
        int left = 0, top = 0;
        Window child = 0;
        XTranslateCoordinates(x.display, x.window, DefaultRootWindow(x.display), 0, 0, &left, &top, &child);
        return x11::refreshRate(x.display, left + (int)x.width / 2, top + (int)x.height / 2);
    }

    void readEvents(std::vector<PlatformEvent>& events) override
    {
        if (std::exchange(closeWhileShowing, false)) {
            PlatformEvent close;
            close.type = PlatformEvent::CLOSE;
            events.push_back(close);
        }
        readX11Events(x, events);
    }

    WaitResult wait(double timeoutMs) override
    {
        // Xlib may hold events read during the frame (replies bring them
        // along); the connection would not show those
        if (XEventsQueued(x.display, QueuedAfterFlush) > 0)
            return WaitResult::Ready;
        return waitForInputOrWake(ConnectionNumber(x.display), timeoutMs);
    }

    void swap() override { Platform::swapBuffers(); }

    bool interrupted() override { return os::endSignal() != 0; }
};

}  // namespace

int Platform::runMessageLoop()
{
    restartPlatformClock();
    swapBuffers();
    if (_game->getState() != Game::RUNNING)
        _game->run();

    std::optional<os::EndSignals> quitSignal;
    if (x11::isDisplayModeSwitched())
        quitSignal.emplace(std::initializer_list<int>{SIGQUIT});
    X11LoopIO io;
    runFrameLoop(*_game, io);
    // Asked to end from outside: as when the window is closed.
    const int signal = os::endSignal();
    if (signal && signal != SIGQUIT && _game->getState() != Game::UNINITIALIZED)
        _game->shutdown();
    x11::restoreDisplayMode();
    if (os::endSignal() == SIGQUIT)
        os::endBySignal(SIGQUIT);
    return 0;
}

unsigned int Platform::getDisplayWidth()
{
    return x.width;
}

unsigned int Platform::getDisplayHeight()
{
    return x.height;
}

void Platform::setVsync(bool enable)
{
    vsync = enable;
    if (x.display && x.window && !x11::setSwapInterval(x.display, x.window, enable ? 1 : 0))
        vsync = false;
}

bool Platform::isVsync()
{
    return vsync;
}

bool Platform::isCursorVisible()
{
    return cursorVisible;
}

void Platform::setCursorVisible(bool visible)
{
    cursorVisible = visible;
    if (!x.display || !x.window)
        return;
    int eventBase = 0, errorBase = 0;
    if (!XFixesQueryExtension(x.display, &eventBase, &errorBase))
        return;
    // The server counts hides per client: hide and show only once each.
    if (!visible && !cursorHiddenByUs) {
        XFixesHideCursor(x.display, x.window);
        cursorHiddenByUs = true;
    } else if (visible && cursorHiddenByUs) {
        XFixesShowCursor(x.display, x.window);
        cursorHiddenByUs = false;
    }
    XFlush(x.display);
}

void Platform::swapBuffers()
{
    if (x.display && x.window)
        glXSwapBuffers(x.display, x.window);
}

}  // namespace gameplay
