// Drives a real program on the X display as a user would: finds its
// windows by class, presses at positions with XTest, types text, grabs
// what a window shows. Positions of controls come from the window's own
// skin, laid out by the toolkit headless at the window's size.
#pragma once

#include "DuiLib.h"
#include "HeadlessBackend.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cairo.h>

#include "support/Wait.h"
#include "x11/OpenDisplay.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

// A view of 32-bit 0x..RRGGBB words (the top byte unused), rows `stride`
// bytes apart, in memory someone else owns.
struct PixelView {
    const unsigned char* data = nullptr;
    int width = 0, height = 0, stride = 0;
};

// A copy of the words as a cairo image (the caller destroys it): they are
// cairo's own RGB24 words.
inline cairo_surface_t* imageSurface(const PixelView& view)
{
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, view.width, view.height);
    unsigned char* data = cairo_image_surface_get_data(out);
    const int stride = cairo_image_surface_get_stride(out);
    for (int y = 0; y < view.height; ++y)
        std::memcpy(data + size_t(y) * stride, view.data + size_t(y) * view.stride, size_t(view.width) * 4);
    cairo_surface_mark_dirty(out);
    return out;
}

// A copy of an image the server gave, as a cairo image (the caller destroys
// it).
inline cairo_surface_t* imageSurface(const XImage& image)
{
    if (image.bits_per_pixel == 32 && image.byte_order == LSBFirst)  // the usual 24-bit screen
        return imageSurface(PixelView{reinterpret_cast<const unsigned char*>(image.data), image.width, image.height,
                                      image.bytes_per_line});
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.width, image.height);
    unsigned char* data = cairo_image_surface_get_data(out);
    const int stride = cairo_image_surface_get_stride(out);
    for (int y = 0; y < image.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * stride);
        for (int x = 0; x < image.width; ++x)
            row[x] = uint32_t(XGetPixel(const_cast<XImage*>(&image), x, y)) & 0xFFFFFF;
    }
    cairo_surface_mark_dirty(out);
    return out;
}

class XDriver {
public:
    XDriver() : display_(x11::openDisplay())
    {
        // Windows of other programs may go away while they are looked at.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~XDriver()
    {
        if (held_)
            cairo_surface_destroy(held_);
        if (display_) {
            detachSegment();
            XCloseDisplay(display_);
        }
    }
    XDriver(const XDriver&) = delete;
    XDriver& operator=(const XDriver&) = delete;
    bool ok() const { return display_ != nullptr; }
    Window root() const { return DefaultRootWindow(display_); }

    // The newest viewable top-level window of a class, or 0.
    Window find(const std::string& className)
    {
        Window rootReturn, parent, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        XSync(display_, False);
        if (!XQueryTree(display_, DefaultRootWindow(display_), &rootReturn, &parent, &children, &count))
            return 0;
        for (unsigned i = 0; i < count; ++i) {
            XClassHint hint{};
            if (!XGetClassHint(display_, children[i], &hint))
                continue;
            const bool match = (hint.res_class && className == hint.res_class) ||
                               (hint.res_name && className == hint.res_name);
            XFree(hint.res_name);
            XFree(hint.res_class);
            XWindowAttributes a;
            if (match && XGetWindowAttributes(display_, children[i], &a) && a.map_state == IsViewable)
                found = children[i];  // stacking order: the last is on top
        }
        XFree(children);
        return found;
    }

    // Waits (bounded) for a window of the class; 0 when none came.
    Window waitFor(const std::string& className, int seconds = 20)
    {
        Window w = 0;
        if (!waitUntil([&] { return (w = find(className)) != 0; }, std::chrono::seconds(seconds),
                       std::chrono::milliseconds(50)))
            return 0;
        settle();
        return w;
    }

    // Waits (bounded) until no window of the class is shown.
    bool waitGone(const std::string& className, int seconds = 20)
    {
        return waitUntil([&] { return !find(className); }, std::chrono::seconds(seconds),
                         std::chrono::milliseconds(50));
    }

    // The window a window is transient for (WM_TRANSIENT_FOR), or 0.
    Window owner(Window w)
    {
        Window owner = 0;
        return XGetTransientForHint(display_, w, &owner) ? owner : 0;
    }

    // The window's client area on the screen.
    DuiLib::Rect geometry(Window w)
    {
        XWindowAttributes a{};
        XGetWindowAttributes(display_, w, &a);
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(display_, w, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
        return {x, y, x + a.width, y + a.height};
    }

    void click(int x, int y)
    {
        clickNow(x, y);
        settle();
    }
    // The click done by the server when this returns, without the wait for
    // the program: for a test that watches the screen from that moment.
    void clickNow(int x, int y)
    {
        XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
        XSync(display_, False);
    }
    void press(int x, int y)
    {
        XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        settle();
    }
    void moveTo(int x, int y)
    {
        XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
        settle();
    }
    void release()
    {
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
        settle();
    }

    void key(KeySym sym, bool shift = false)
    {
        keyNow(sym, shift);
        settle();
    }
    // The key pressed by the server when this returns, as clickNow.
    void keyNow(KeySym sym, bool shift = false)
    {
        const KeyCode shiftCode = XKeysymToKeycode(display_, XK_Shift_L);
        const KeyCode code = XKeysymToKeycode(display_, sym);
        if (shift)
            XTestFakeKeyEvent(display_, shiftCode, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        if (shift)
            XTestFakeKeyEvent(display_, shiftCode, False, CurrentTime);
        XSync(display_, False);
    }

    // ASCII text through the keyboard map.
    void type(const std::string& text)
    {
        for (char c : text) {
            KeySym sym = NoSymbol;
            bool shift = false;
            if (c >= 'A' && c <= 'Z') {
                sym = XK_a + (c - 'A');
                shift = true;
            } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
                sym = static_cast<KeySym>(c);
            } else {
                switch (c) {
                case ' ': sym = XK_space; break;
                case '.': sym = XK_period; break;
                case '/': sym = XK_slash; break;
                case '-': sym = XK_minus; break;
                case '_': sym = XK_minus; shift = true; break;
                case '"': sym = XK_apostrophe; shift = true; break;
                default: break;
                }
            }
            if (sym != NoSymbol)
                key(sym, shift);
        }
    }

    // What the window shows, as a cairo image (the caller destroys it; null
    // when the window is gone).
    cairo_surface_t* grab(Window w)
    {
        const PixelView shown = look(w);
        return shown.data ? imageSurface(shown) : nullptr;
    }

    // What the window shows, in the driver's own memory, good until its next
    // look or grab; no data when the window is gone. Read through memory
    // shared with the server where it offers that, and not copied: a whole
    // screen through the socket, or copied, takes a busy machine up to a
    // second, which a test that polls the screen cannot spare.
    PixelView look(Window w)
    {
        XSync(display_, False);
        XWindowAttributes a{};
        if (!XGetWindowAttributes(display_, w, &a))
            return {};
        if (XImage* shared = sharedImage(a)) {
            PixelView shown;
            if (XShmGetImage(display_, w, shared, 0, 0, AllPlanes) && shared->bits_per_pixel == 32 &&
                shared->byte_order == LSBFirst)
                shown = {reinterpret_cast<const unsigned char*>(shared->data), shared->width, shared->height,
                         shared->bytes_per_line};
            shared->data = nullptr;  // the segment's, not the image's
            XDestroyImage(shared);
            if (shown.data)
                return shown;
        }
        XImage* image = XGetImage(display_, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
        if (!image)
            return {};
        if (held_)
            cairo_surface_destroy(held_);
        held_ = imageSurface(*image);
        XDestroyImage(image);
        return {cairo_image_surface_get_data(held_), a.width, a.height, cairo_image_surface_get_stride(held_)};
    }

    // Gives the program time to take the input and repaint.
    void settle(int ms = 120)
    {
        XSync(display_, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }

private:
    // An image of the window's size over the shared segment, which grows to
    // fit; null where the server shares no memory.
    XImage* sharedImage(const XWindowAttributes& a)
    {
        if (!shareable_ || !XShmQueryExtension(display_)) {
            shareable_ = false;
            return nullptr;
        }
        XImage* image = XShmCreateImage(display_, a.visual, unsigned(a.depth), ZPixmap, nullptr, &segment_,
                                        unsigned(a.width), unsigned(a.height));
        if (!image)
            return nullptr;
        const size_t bytes = size_t(image->bytes_per_line) * size_t(image->height);
        if (bytes > segmentBytes_) {
            detachSegment();
            segment_.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
            void* at = segment_.shmid >= 0 ? shmat(segment_.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
            segment_.shmaddr = at == reinterpret_cast<void*>(-1) ? nullptr : static_cast<char*>(at);
            segment_.readOnly = False;
            attached_ = segment_.shmaddr && XShmAttach(display_, &segment_);
            XSync(display_, False);
            if (segment_.shmid >= 0)
                shmctl(segment_.shmid, IPC_RMID, nullptr);  // gone with the last detach
            if (!attached_) {
                shareable_ = false;
                XDestroyImage(image);
                return nullptr;
            }
            segmentBytes_ = bytes;
        }
        image->data = segment_.shmaddr;
        return image;
    }
    void detachSegment()
    {
        if (attached_)
            XShmDetach(display_, &segment_);
        if (segment_.shmaddr)
            shmdt(segment_.shmaddr);
        segment_ = {};
        segmentBytes_ = 0;
        attached_ = false;
    }

    Display* display_;
    cairo_surface_t* held_ = nullptr;  // the last look, where it came through the socket
    XShmSegmentInfo segment_{};
    size_t segmentBytes_ = 0;
    bool attached_ = false, shareable_ = true;
};

// A skin laid out headless at a size, to find where its controls are.
class SkinLayout : public DuiLib::WindowImplBase {
public:
    SkinLayout(std::string skin, DuiLib::Size size) : skin_(std::move(skin))
    {
        create(nullptr, L"layout", DuiLib::Style::Popup, 0, {0, 0, size.cx, size.cy});
        paintManager().setClientSize(size);
        paintManager().updateLayout();
    }
    std::wstring windowClassName() const override { return L"SkinLayout"; }
    std::wstring skinFolder() override { return DuiLib::fromUtf8(TREMAVEN_SOURCE_DIR "/data/UI/"); }
    std::wstring skinFile() override { return DuiLib::fromUtf8("English/" + skin_); }
    // Controls of the program's own (the video area) take their place as
    // plain controls.
    DuiLib::Control* createCustomControl(std::wstring_view) override { return new DuiLib::Control; }

    // Shows a control the program shows at run time (hidden in the skin),
    // so that what follows it moves as it does in the program's window.
    void show(const wchar_t* name)
    {
        if (DuiLib::Control* c = paintManager().findControl(name)) {
            c->setVisible(true);
            paintManager().updateLayout();
        }
    }

    // The control's rectangle in client pixels (empty when it is missing).
    DuiLib::Rect rect(const wchar_t* name)
    {
        DuiLib::Control* c = paintManager().findControl(name);
        return c ? c->pos() : DuiLib::Rect{};
    }

private:
    std::string skin_;
};

// Clicks the centre of a control of window `w`, found by laying the window's
// skin out at its size, with `shown` (hidden in the skin, shown by the
// program at run time) made visible first. False, and no click, when the
// skin has no such control.
inline bool clickControl(XDriver& x, Window w, const std::string& skin, const wchar_t* name,
                         const wchar_t* shown = nullptr)
{
    const DuiLib::Rect g = x.geometry(w);
    SkinLayout layout(skin, {g.width(), g.height()});
    if (shown)
        layout.show(shown);
    const DuiLib::Rect r = layout.rect(name);
    if (r.empty())
        return false;
    x.click(g.left + r.centre().x, g.top + r.centre().y);
    return true;
}
