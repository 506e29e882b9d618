// Drives a real program on the X display as a user would: finds its
// windows by class, presses at positions with XTest, types text, grabs
// what a window shows. Positions of controls come from the window's own
// skin, laid out by the toolkit headless at the window's size.
#pragma once

#include "DuiLib.h"
#include "HeadlessBackend.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cairo.h>

#include "x11/OpenDisplay.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

class XDriver {
public:
    XDriver() : display_(x11::openDisplay())
    {
        // Windows of other programs may go away while they are looked at.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~XDriver()
    {
        if (display_)
            XCloseDisplay(display_);
    }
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
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (Window w = find(className)) {
                settle();
                return w;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return 0;
    }

    // Waits (bounded) until no window of the class is shown.
    bool waitGone(const std::string& className, int seconds = 20)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (!find(className))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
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
        XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
        settle();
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
        const KeyCode shiftCode = XKeysymToKeycode(display_, XK_Shift_L);
        const KeyCode code = XKeysymToKeycode(display_, sym);
        if (shift)
            XTestFakeKeyEvent(display_, shiftCode, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        if (shift)
            XTestFakeKeyEvent(display_, shiftCode, False, CurrentTime);
        settle();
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

    // What the window shows, as a cairo image (the caller destroys it).
    cairo_surface_t* grab(Window w)
    {
        XSync(display_, False);
        XWindowAttributes a{};
        XGetWindowAttributes(display_, w, &a);
        XImage* image = XGetImage(display_, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
        if (!image)
            return nullptr;
        cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, a.width, a.height);
        unsigned char* data = cairo_image_surface_get_data(out);
        const int stride = cairo_image_surface_get_stride(out);
        const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;  // the usual 24-bit screen
        for (int y = 0; y < a.height; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
            const auto* source = reinterpret_cast<const uint32_t*>(image->data + size_t(y) * image->bytes_per_line);
            for (int x = 0; x < a.width; ++x)
                row[x] = (direct ? source[x] : uint32_t(XGetPixel(image, x, y))) & 0xFFFFFF;
        }
        cairo_surface_mark_dirty(out);
        XDestroyImage(image);
        return out;
    }

    // Gives the program time to take the input and repaint.
    void settle(int ms = 120)
    {
        XSync(display_, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }

private:
    Display* display_;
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
