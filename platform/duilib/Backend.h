// The one interface between the toolkit and a window system. Two backends
// implement it: X11 (Xlib + cairo) and headless (image surfaces and injected
// input, for tests). A backend belongs to one thread and is used only there.
// Backends turn native events into toolkit Messages and hand them to the
// thread's queue with postMessage; nothing above this file sees a native
// event.
#pragma once

#include "UIBase.h"

#include <cstdint>
#include <memory>
#include <string>

typedef struct _cairo_surface cairo_surface_t;

namespace DuiLib {

enum class CursorKind { Arrow, IBeam, Hand };

struct NativeWindowSpec {
    std::string className;   // WM_CLASS
    std::wstring title;
    Rect rect;               // client area in screen pixels
    bool popup = false;      // drop-down or tooltip: no manager decoration or focus, above everything
    bool grab = false;       // a popup that takes every pointer event while shown (drop-downs)
    bool dialog = false;     // owned: transient for the owner
    bool taskbar = true;     // listed by the window manager
    uintptr_t owner = 0;     // native handle of the owner, 0 for none
};

class NativeWindow {
public:
    virtual ~NativeWindow() = default;
    virtual uintptr_t handle() const = 0;
    virtual void setTitle(const std::wstring& title) = 0;
    // Client area in screen pixels.
    virtual void setGeometry(const Rect& rect) = 0;
    virtual Rect geometry() const = 0;
    virtual void show(bool activate) = 0;
    virtual void hide() = 0;
    virtual void setModal(bool modal) = 0;
    // Copies the dirty part of the window's image to the screen.
    virtual void present(cairo_surface_t* image, const Rect& dirty) = 0;
    virtual void setCursor(CursorKind cursor) = 0;
    // While grabbed, every pointer event of the thread goes to this window.
    virtual void grabPointer(bool grab) = 0;
    // Where the input method shows its candidates (client pixels).
    virtual void setImeSpot(Point pt) = 0;
    // Lets the window manager move the window with the pointer.
    virtual void beginMove(Point screenPt) = 0;
};

class Backend {
public:
    virtual ~Backend() = default;
    // windowId is the toolkit's id that the backend tags messages with.
    virtual std::unique_ptr<NativeWindow> createWindow(const NativeWindowSpec& spec, unsigned windowId) = 0;
    // The work area of the monitor that holds pt.
    virtual Rect workArea(Point pt) = 0;
    // The size of the primary monitor.
    virtual Size screenSize() = 0;
    // Waits up to timeoutMs (-1: no limit) for native events and posts them.
    // False when no input can come any more (the connection is gone, a
    // signal has asked the program to end (os/EndSignals.h), or a headless
    // script has run out).
    virtual bool wait(int timeoutMs) = 0;
    // Posts the native events that have already arrived, without waiting.
    virtual void poll() = 0;
    // Monotonic milliseconds.
    virtual uint64_t now() = 0;
    virtual void setClipboardText(const std::wstring& text) = 0;
    virtual std::wstring clipboardText() = 0;
};

// Posts a message to a window of this thread (by its toolkit id).
void postMessage(unsigned windowId, const Message& msg);

std::unique_ptr<Backend> createHeadlessBackend();
// Null when no X display can be opened.
std::unique_ptr<Backend> createX11Backend();

}  // namespace DuiLib
