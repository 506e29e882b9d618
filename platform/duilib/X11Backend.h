// The X11 backend's shared pieces, for its window, event and clipboard files.
// Internal to the toolkit; the only toolkit header that includes Xlib.
#pragma once

#include "Backend.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cairo.h>

#include <map>
#include <string>

namespace DuiLib {

class X11Window;

class X11Backend : public Backend {
public:
    explicit X11Backend(Display* display);
    ~X11Backend() override;

    std::unique_ptr<NativeWindow> createWindow(const NativeWindowSpec& spec, unsigned windowId) override;
    Rect workArea(Point pt) override;
    Size screenSize() override;
    bool wait(int timeoutMs) override;
    void poll() override;
    uint64_t now() override;
    void setClipboardText(const std::wstring& text) override;
    std::wstring clipboardText() override;

    Display* display() const { return display_; }
    XIM inputMethod() const { return inputMethod_; }
    bool alive() const { return display_ != nullptr; }
    void forget(Window window) { windows_.erase(window); }

private:
    friend class X11Window;
    static void releaseBeforeClose(void* self);
    void release();
    // X11Events.cpp
    void translate(XEvent& event);
    // X11Clipboard.cpp
    void serveSelection(const XSelectionRequestEvent& request);

    Display* display_;
    XIM inputMethod_ = nullptr;
    Window helper_ = 0;  // owns our selections
    std::map<Window, X11Window*> windows_;
    std::wstring clipboard_;
    bool ownsClipboard_ = false;
    Time lastClickTime_ = 0;
    Point lastClickPos_;
    Window lastClickWindow_ = 0;
};

class X11Window : public NativeWindow {
public:
    X11Window(X11Backend& backend, const NativeWindowSpec& spec, unsigned id);
    ~X11Window() override;

    uintptr_t handle() const override { return window_; }
    void setTitle(const std::wstring& title) override;
    void setGeometry(const Rect& rect) override;
    Rect geometry() const override;
    void show(bool activate) override;
    void hide() override;
    void setModal(bool modal) override;
    void present(cairo_surface_t* image, const Rect& dirty) override;
    void setCursor(CursorKind cursor) override;
    void grabPointer(bool grab) override;
    void setImeSpot(Point pt) override;
    void beginMove(Point screenPt) override;

    bool valid() const { return window_ != 0; }
    unsigned id() const { return id_; }
    XIC inputContext() const { return inputContext_; }
    // Events of the window the backend cannot turn into messages alone.
    void mapped();
    void exposed(const Rect& area);
    void configured(const XConfigureEvent& event);
    void releaseNative();

private:
    X11Backend& backend_;
    unsigned id_;
    Window window_ = 0;
    XIC inputContext_ = nullptr;
    GC gc_ = nullptr;
    Visual* visual_ = nullptr;
    int depth_ = 0;
    // What was last presented, on the server: pictures are put here in as
    // many requests as Xlib needs and reach the window in one copy, so the
    // screen never shows a picture half put; exposes are copied from it.
    Pixmap shown_ = 0;
    Size shownSize_;
    Rect rect_;
    bool popup_;
    bool grabOnShow_;
    bool focusOnMap_ = false;
    bool mapped_ = false;
    bool wantGrab_ = false;
    bool grabbed_ = false;
};

}  // namespace DuiLib
