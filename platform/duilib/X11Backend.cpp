// The X11 backend: windows on the calling thread's connection, presented
// from the toolkit's image surfaces through cairo-xlib.
#include "X11Backend.h"

#include "UIBase.h"

#include "os/EndSignals.h"
#include "x11/Connection.h"
#include "x11/Hints.h"
#include "x11/Monitors.h"

#include <cairo.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <poll.h>

namespace DuiLib {

// Returns null when the thread has no display connection. The backend uses the thread's Display
// and does not open one of its own.
std::unique_ptr<Backend> createX11Backend()
{
    Display* display = x11::threadDisplay();
    if (!display)
        return nullptr;
    return std::make_unique<X11Backend>(display);
}

X11Backend::X11Backend(Display* display) : display_(display)
{
    // An input method gives composed characters; without one, key symbols
    // are turned into characters directly.
    XSetLocaleModifiers("");
    // The empty modifier string takes the input method from the XMODIFIERS environment variable.
    // If no input method opens that way, "@im=none" asks for the locale's built-in one. If that
    // fails too, inputMethod_ stays null and windows get no input context.
    inputMethod_ = XOpenIM(display_, nullptr, nullptr, nullptr);
    if (!inputMethod_) {
        XSetLocaleModifiers("@im=none");
        inputMethod_ = XOpenIM(display_, nullptr, nullptr, nullptr);
    }
    // The helper is a 1×1 window that is never mapped, placed off-screen. It owns the CLIPBOARD
    // selection and receives the conversion replies for it.
    helper_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), -10, -10, 1, 1, 0, 0, 0);
    XSelectInput(display_, helper_, PropertyChangeMask);
    // Release must run while the connection still exists, so it is hooked to the thread display's
    // closing. The destructor cancels this hook before releasing, so the callback never reaches a
    // destroyed backend.
    x11::atThreadDisplayClose(&X11Backend::releaseBeforeClose, this);
}

X11Backend::~X11Backend()
{
    x11::cancelThreadDisplayClose(this);
    release();
}

void X11Backend::releaseBeforeClose(void* self)
{
    static_cast<X11Backend*>(self)->release();
}

void X11Backend::release()
{
    // Clearing display_ at the end makes release idempotent. Afterwards alive() is false, and
    // every X11Window operation returns without touching X.
    if (!display_)
        return;
    // Only the X resources of each window are freed here. The X11Window objects stay with their
    // owners, so the map is cleared and the windows are not deleted.
    for (auto& [window, native] : windows_)
        native->releaseNative();
    windows_.clear();
    if (inputMethod_)
        XCloseIM(inputMethod_);
    inputMethod_ = nullptr;
    if (helper_)
        XDestroyWindow(display_, helper_);
    helper_ = 0;
    XFlush(display_);
    display_ = nullptr;
}

// The returned window belongs to the caller. A failed XCreateWindow gives null. A valid window is
// entered by its X id so events can find it, and its destructor removes that entry through forget.
std::unique_ptr<NativeWindow> X11Backend::createWindow(const NativeWindowSpec& spec, unsigned windowId)
{
    if (!display_)
        return nullptr;
    auto window = std::make_unique<X11Window>(*this, spec, windowId);
    if (!window->valid())
        return nullptr;
    windows_[static_cast<Window>(window->handle())] = window.get();
    return window;
}

Rect X11Backend::workArea(Point pt)
{
    // With no display there is no real work area, so a fixed 1024×768 area is used.
    if (!display_)
        return {0, 0, 1024, 768};
    const x11::Area area = x11::workArea(display_);
    Rect work{area.x, area.y, area.x + area.width, area.y + area.height};
    // With several monitors, the part of the work area on the monitor
    // that holds the point.
    for (const x11::Monitor& m : x11::monitors(display_)) {
        const Rect monitor{m.x, m.y, m.x + m.width, m.y + m.height};
        if (monitor.contains(pt)) {
            const Rect part = monitor.intersect(work);
            return part.empty() ? monitor : part;
        }
    }
    return work;
}

// Gives a zero size without a display. Otherwise it is the size of the first monitor listed.
Size X11Backend::screenSize()
{
    if (!display_)
        return {};
    const std::vector<x11::Monitor> all = x11::monitors(display_);
    return {all.front().width, all.front().height};  // primary first, never empty
}

// Returns false when the connection failed or hung up, when an end signal arrived, or when the
// backend was released. Returns true otherwise, including on timeout. A negative timeoutMs makes
// poll wait with no limit.
bool X11Backend::wait(int timeoutMs)
{
    if (!display_)
        return false;
    // Flushed first, so requests queued by painting reach the server before the thread sleeps.
    XFlush(display_);
    // Poll is called only when Xlib's own queue is empty. Events already read into that queue
    // would not make the socket readable, and the wait would sleep past them.
    if (XPending(display_) == 0) {
        // a signal asking the program to end wakes the wait too
        pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {os::endSignalDescriptor(), POLLIN, 0}};
        const int ready = ::poll(fds, 2, timeoutMs);
        if (ready > 0 && (fds[0].revents & (POLLERR | POLLHUP)))
            return false;
    }
    // display_ is re-checked on each pass, so draining stops if the backend was released while an
    // event was being translated.
    while (display_ && XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        translate(event);
    }
    // the program is to end: no window is answered any more
    if (os::endSignal())
        return false;
    return display_ != nullptr;
}

// Like wait without sleeping: it translates only what XPending finds already arrived.
void X11Backend::poll()
{
    if (!display_)
        return;
    XFlush(display_);
    while (display_ && XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        translate(event);
    }
}

// Uses the monotonic clock, so timers do not jump when the wall clock is set. Only differences
// between values mean anything.
uint64_t X11Backend::now()
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// ---- window ----------------------------------------------------------------------

X11Window::X11Window(X11Backend& backend, const NativeWindowSpec& spec, unsigned id)
    : backend_(backend), id_(id), rect_(spec.rect), popup_(spec.popup), grabOnShow_(spec.grab)
{
    Display* d = backend.display();
    const int screen = DefaultScreen(d);
    XSetWindowAttributes attributes{};
    // Override-redirect popups are neither placed nor decorated by the window manager.
    attributes.override_redirect = spec.popup ? True : False;
    attributes.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | LeaveWindowMask | StructureNotifyMask | FocusChangeMask;
    // NorthWest bit gravity keeps the old pixels at the top left on a resize until the next
    // present.
    attributes.bit_gravity = NorthWestGravity;
    attributes.background_pixel = WhitePixel(d, screen);
    // X does not accept a zero size, so a 0-wide rect becomes 1 pixel.
    window_ = XCreateWindow(d, RootWindow(d, screen), rect_.left, rect_.top, std::max(1, rect_.width()),
                            std::max(1, rect_.height()), 0, CopyFromParent, InputOutput, CopyFromParent,
                            CWOverrideRedirect | CWEventMask | CWBitGravity | CWBackPixel, &attributes);
    // On failure window_ stays 0. valid() is then false, createWindow drops the object, and
    // destruction frees nothing.
    if (!window_)
        return;
    x11::setClassHint(d, window_, spec.className);
    setTitle(spec.title);
    if (spec.popup) {
        // A popup that grabs the pointer is marked as a drop-down; any other popup is marked as a
        // tooltip.
        x11::setWindowType(d, window_, spec.grab ? x11::WindowType::DropDown : x11::WindowType::Tooltip);
    } else {
        // The skin draws the whole window; the manager's close still
        // reaches us as WM_DELETE_WINDOW.
        x11::setUndecorated(d, window_);
        x11::enableDeleteProtocol(d, window_);
        x11::setWindowType(d, window_, spec.dialog ? x11::WindowType::Dialog : x11::WindowType::Normal);
        if (!spec.taskbar)
            x11::setSkipTaskbar(d, window_, true);
        XSizeHints* hints = XAllocSizeHints();
        // The size hints ask the window manager to keep the position and size the toolkit chose.
        // The input hint says the window accepts keyboard focus.
        hints->flags = PPosition | PSize;
        hints->x = rect_.left;
        hints->y = rect_.top;
        hints->width = rect_.width();
        hints->height = rect_.height();
        XSetWMNormalHints(d, window_, hints);
        XFree(hints);
        XWMHints* wm = XAllocWMHints();
        wm->flags = InputHint;
        wm->input = True;
        XSetWMHints(d, window_, wm);
        XFree(wm);
    }
    if (spec.owner)
        x11::setTransientFor(d, window_, static_cast<Window>(spec.owner));
    // An input context exists only when the backend opened an input method. The Nothing styles
    // keep the method's preedit and status text out of this window.
    if (XIM im = backend.inputMethod())
        inputContext_ = XCreateIC(im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, window_,
                                  XNFocusWindow, window_, nullptr);
    // Copies from the pixmap need no expose events back.
    XGCValues values{};
    values.graphics_exposures = False;
    gc_ = XCreateGC(d, window_, GCGraphicsExposures, &values);
    visual_ = DefaultVisual(d, screen);
    depth_ = DefaultDepth(d, screen);
}

X11Window::~X11Window()
{
    // The window leaves the backend's map first, so no event is routed to it while it is torn
    // down.
    if (backend_.alive() && window_)
        backend_.forget(window_);
    releaseNative();
}

void X11Window::releaseNative()
{
    // Once the backend is released, no X call may be made. Its release already freed this window's
    // resources, so only the handles are cleared.
    if (!backend_.alive() || !window_) {
        window_ = 0;
        shown_ = 0;
        return;
    }
    Display* d = backend_.display();
    if (shown_)
        XFreePixmap(d, shown_);
    shown_ = 0;
    if (gc_)
        XFreeGC(d, gc_);
    gc_ = nullptr;
    if (grabbed_)
        XUngrabPointer(d, CurrentTime);
    if (inputContext_)
        XDestroyIC(inputContext_);
    inputContext_ = nullptr;
    // The flush sends the destruction at once, even if no loop pass follows.
    XDestroyWindow(d, window_);
    XFlush(d);
    window_ = 0;
}

void X11Window::setTitle(const std::wstring& title)
{
    if (window_ && backend_.alive())
        x11::setTitle(backend_.display(), window_, toUtf8(title));
}

void X11Window::setGeometry(const Rect& rect)
{
    // The rect is kept even without a window, so show uses the last requested place.
    rect_ = rect;
    if (!window_ || !backend_.alive())
        return;
    XMoveResizeWindow(backend_.display(), window_, rect.left, rect.top, std::max(1, rect.width()),
                      std::max(1, rect.height()));
}

Rect X11Window::geometry() const
{
    // This is the cached rect, kept current by configured(); the server is not asked.
    return rect_;
}

void X11Window::show(bool activate)
{
    if (!window_ || !backend_.alive())
        return;
    Display* d = backend_.display();
    // The grab waits for mapped(), because X refuses to grab a window that is not viewable.
    if (grabOnShow_)
        wantGrab_ = true;  // once mapped: a grab needs a viewable window
    XMapRaised(d, window_);
    // A window manager may place a mapped window elsewhere; ask again for
    // the place the toolkit chose (centred).
    XMoveWindow(d, window_, rect_.left, rect_.top);
    // Only a window that is already mapped is activated here. A first show gets the keyboard in
    // mapped() through focusOnMap_.
    if (activate && mapped_)
        x11::activate(d, window_);
    // Without a window manager nobody gives a new window the keyboard.
    focusOnMap_ = activate && !popup_;
    XFlush(d);
}

void X11Window::hide()
{
    if (!window_ || !backend_.alive())
        return;
    XUnmapWindow(backend_.display(), window_);
    // Clearing mapped_ makes the next show wait for MapNotify again before activating or grabbing.
    mapped_ = false;
}

void X11Window::setModal(bool modal)
{
    if (window_ && backend_.alive())
        x11::setModal(backend_.display(), window_, modal);
}

void X11Window::present(cairo_surface_t* image, const Rect& dirty)
{
    if (!window_ || !backend_.alive() || !image)
        return;
    // The image is 32-bit xRGB, which is what 24- and 32-bit TrueColor
    // visuals take as they are.
    if ((depth_ != 24 && depth_ != 32) || visual_->red_mask != 0xFF0000 || visual_->blue_mask != 0xFF) {
        static bool warned = false;
        if (!warned)
            std::fprintf(stderr, "DuiLib: the X visual is not 24-bit RGB; windows stay blank\n");
        warned = true;
        return;
    }
    cairo_surface_flush(image);
    const int width = cairo_image_surface_get_width(image), height = cairo_image_surface_get_height(image);
    // Example: a dirty rect of 0,0–500,500 on a 400×300 image is cut to 0,0–400,300. An empty
    // result presents nothing.
    const Rect area = dirty.intersect({0, 0, width, height});
    if (area.empty())
        return;
    Display* d = backend_.display();
    // The server-side pixmap is remade whenever the image size changes, so it always matches the
    // last picture.
    if (!shown_ || shownSize_ != Size{width, height}) {
        if (shown_)
            XFreePixmap(d, shown_);
        shown_ = XCreatePixmap(d, window_, static_cast<unsigned>(width), static_cast<unsigned>(height),
                               static_cast<unsigned>(depth_));
        shownSize_ = {width, height};
    }
    // The XImage points at cairo's buffer and uses cairo's stride, with no copy made.
    XImage* x = XCreateImage(d, visual_, static_cast<unsigned>(depth_), ZPixmap, 0,
                             reinterpret_cast<char*>(cairo_image_surface_get_data(image)), static_cast<unsigned>(width),
                             static_cast<unsigned>(height), 32, cairo_image_surface_get_stride(image));
    if (!x)
        return;
    x->byte_order = LSBFirst;  // cairo's pixels are native-endian words
    // Xlib splits a large put into requests of at most 256 KB; another
    // client (or the screen) may see the window between them. Put into the
    // pixmap, then copy the whole area in one request.
    XPutImage(d, shown_, gc_, x, area.left, area.top, area.left, area.top, static_cast<unsigned>(area.width()),
              static_cast<unsigned>(area.height()));
    x->data = nullptr;  // the pixels belong to cairo
    XDestroyImage(x);
    XCopyArea(d, shown_, window_, gc_, area.left, area.top, static_cast<unsigned>(area.width()),
              static_cast<unsigned>(area.height()), area.left, area.top);
}

void X11Window::exposed(const Rect& area)
{
    // Exposures are repaired from the pixmap without asking the toolkit to paint. Parts outside
    // the last picture keep the white background.
    if (!shown_ || !window_ || !backend_.alive())
        return;
    const Rect part = area.intersect({0, 0, shownSize_.cx, shownSize_.cy});
    if (!part.empty())
        XCopyArea(backend_.display(), shown_, window_, gc_, part.left, part.top, static_cast<unsigned>(part.width()),
                  static_cast<unsigned>(part.height()), part.left, part.top);
}

void X11Window::configured(const XConfigureEvent& event)
{
    // A synthetic ConfigureNotify sent by the window manager carries root coordinates, so they are
    // taken as they are.
    if (event.send_event) {
        rect_ = {event.x, event.y, event.x + event.width, event.y + event.height};
    } else {
        // Coordinates relative to a frame the manager added: ask the root.
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(backend_.display(), window_, DefaultRootWindow(backend_.display()), 0, 0, &x, &y,
                              &child);
        rect_ = {x, y, x + event.width, y + event.height};
    }
}

// Runs on MapNotify and carries out the grab and focus that show deferred. focusOnMap_ is cleared,
// so focus is set only once per show.
void X11Window::mapped()
{
    mapped_ = true;
    if (wantGrab_)
        grabPointer(true);
    if (focusOnMap_ && backend_.alive())
        XSetInputFocus(backend_.display(), window_, RevertToParent, CurrentTime);
    focusOnMap_ = false;
}

void X11Window::setCursor(CursorKind cursor)
{
    if (!window_ || !backend_.alive())
        return;
    // Any cursor kind other than IBeam or Hand becomes the arrow.
    x11::PointerShape shape = x11::PointerShape::Arrow;
    if (cursor == CursorKind::IBeam)
        shape = x11::PointerShape::IBeam;
    else if (cursor == CursorKind::Hand)
        shape = x11::PointerShape::Hand;
    x11::setCursor(backend_.display(), window_, shape);
}

void X11Window::grabPointer(bool grab)
{
    // The wish is recorded before the checks, so a grab asked for before mapping happens in
    // mapped().
    wantGrab_ = grab;
    if (!window_ || !backend_.alive())
        return;
    Display* d = backend_.display();
    if (!grab) {
        if (grabbed_)
            XUngrabPointer(d, CurrentTime);
        grabbed_ = false;
        return;
    }
    // A grab waits for mapping, and one already held is not repeated. grabbed_ records only a
    // successful grab.
    if (!mapped_ || grabbed_)
        return;
    // Every pointer event comes here, in this window's coordinates, so a
    // press outside it can close it.
    grabbed_ = XGrabPointer(d, window_, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                            GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
}

void X11Window::setImeSpot(Point pt)
{
    if (!inputContext_)
        return;
    // XPoint holds shorts, so the coordinates are narrowed to fit.
    XPoint spot{static_cast<short>(pt.x), static_cast<short>(pt.y)};
    XVaNestedList list = XVaCreateNestedList(0, XNSpotLocation, &spot, nullptr);
    XSetICValues(inputContext_, XNPreeditAttributes, list, nullptr);
    XFree(list);
}

void X11Window::beginMove(Point screenPt)
{
    // Hands an interactive move, starting at the given screen point, to the window manager.
    if (window_ && backend_.alive())
        x11::beginMove(backend_.display(), window_, screenPt.x, screenPt.y);
}

}  // namespace DuiLib
