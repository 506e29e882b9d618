// The window base that program windows derive from: a skinned top-level
// window with its paint manager, the overridable operations the windows
// use, a notification map, modal showing with nested loops, and the
// thread's message loop.
//
// Threads: every thread that shows windows has its own backend (its own X
// connection) and message queue; a window and its controls are used only on
// the thread that created it. Closing is posted: close() returns at once and
// the window is destroyed when its Close message is dispatched.
#pragma once

#include "UIBase.h"
#include "UIManager.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace DuiLib {

class Control;
class NativeWindow;

// Window styles, with the numbering the windows were written against.
// Every toolkit window is drawn by its skin: the caption style is dropped.
namespace Style {
constexpr uint32_t Popup = 0x80000000, Visible = 0x10000000, ClipSiblings = 0x04000000,
                   ClipChildren = 0x02000000, Caption = 0x00C00000, SysMenu = 0x00080000;
}  // namespace Style
namespace ExStyle {
constexpr uint32_t ToolWindow = 0x80, StaticEdge = 0x20000, AppWindow = 0x40000;
}  // namespace ExStyle

enum class BackendKind { X11, Headless };

// Chooses the calling thread's backend; only before its first window.
// Without a choice, TREMAVEN_TOOLKIT=headless selects headless, else X11.
bool selectBackend(BackendKind kind);

// Runs the thread's message loop until a Quit message is taken; returns its
// code, or -1 when input ended without one (headless script run out, X
// connection lost).
int messageLoop();
// One pass without waiting: dispatches the messages queued and the native
// events received when it is called, and the timers due then (each once),
// then paints what is due. What they post, and timers that fall due
// meanwhile, wait for the next call: loop on the state you wait for. Stops
// before a Quit message, which stays queued.
void processPendingMessages();
void postQuitMessage(int code);
// The size of the primary screen, in pixels.
Size screenSize();
// Releases the thread's shared toolkit resources (image cache). Windows that
// still exist keep working and reload what they need.
void shutdownToolkit();

class WindowImplBase {
public:
    WindowImplBase();
    virtual ~WindowImplBase();
    WindowImplBase(const WindowImplBase&) = delete;
    WindowImplBase& operator=(const WindowImplBase&) = delete;

    // ---- operations windows override ----
    // WM_CLASS of the native window.
    virtual std::wstring windowClassName() const = 0;
    // Every message of the window passes here; call the base for the
    // toolkit's own handling. The result is the message's answer.
    virtual long handleMessage(const Message& msg);
    // After the window has been destroyed.
    virtual void onWindowDestroyed() {}
    // Once the skin's controls exist, before the window is shown.
    virtual void onSkinLoaded() {}
    virtual void onClick(Notification& notification);
    // Skin folder (with a trailing "/") and the skin file relative to it.
    virtual std::wstring skinFolder() { return {}; }
    virtual std::wstring skinFile() { return {}; }
    // Controls the skin names by a tag the toolkit does not know; null
    // makes the skin fail.
    virtual Control* createCustomControl(std::wstring_view className);
    // Mouse handlers that run before the toolkit's own handling; setting
    // handled stops it.
    virtual long onLeftButtonDown(const Message& msg, bool& handled);
    virtual long onLeftButtonUp(const Message& msg, bool& handled);
    virtual long onMouseMove(const Message& msg, bool& handled);
    // Runs the notification map; a "click" without an entry gets the
    // built-in caption buttons ("closebtn" closes the window).
    virtual void notify(Notification& notification);
    // A window built in code instead of from a skin returns its root here
    // (owned by the toolkit afterwards).
    virtual Control* createRootControl() { return nullptr; }
    // create failed, for the reason skinError() gives. The toolkit says so
    // on stderr; a program that reports it in its own words overrides this.
    virtual void onCreateFailed();

    // ---- window operations ----
    // Loads the skin and makes the native window. False (and nothing left
    // behind) when the skin is missing or broken or no window can be made;
    // skinError() tells why.
    bool create(WindowImplBase* owner, std::wstring_view title, uint32_t style, uint32_t exStyle,
                const Rect& rect = {});
    // An owner outside the toolkit (a native window of the same display),
    // for the transient hint only. Before create.
    void setForeignOwner(uintptr_t nativeHandle) { foreignOwner_ = nativeHandle; }
    const std::string& skinError() const { return skinError_; }
    // Centres over the owner, else on the work area of the window's
    // monitor, kept inside that work area.
    void centerWindow();
    void showWindow(bool show = true, bool takeFocus = true);
    // Shows the window modally: the owner is disabled meanwhile and enabled
    // and focused again afterwards; returns the close code (-1 when the loop
    // ended without the window closing).
    int showModal();
    // Posts a Close message; the window is destroyed when it is dispatched.
    void close(int code = 1);
    // Destroys the window now (not from inside its own handlers).
    void destroyWindow();
    bool isWindow() const { return native_ != nullptr; }
    uintptr_t nativeHandle() const;
    unsigned windowId() const { return id_; }
    WindowImplBase* owner() const { return owner_; }
    PaintManager& paintManager() { return manager_; }
    // A control of this window by name, of the wanted kind; null otherwise.
    template <class T>
    T* find(std::wstring_view name)
    {
        Control* control = manager_.findControl(name);
        return control ? dynamic_cast<T*>(control) : nullptr;
    }
    // Client area in screen pixels.
    Rect windowRect() const;
    void setWindowRect(const Rect& rect);
    bool isEnabled() const { return disabledCount_ == 0; }
    void setEnabled(bool enabled);
    bool isVisible() const { return visible_; }
    void setCursor(int kind);
    void setImeSpot(Point pt);
    // Runs the message through handleMessage, as the loop does.
    long dispatchMessage(const Message& msg);
    // Paints what is due now and shows it.
    void paintNow();

protected:
    template <class W>
    void mapNotification(const wchar_t* type, void (W::*handler)(Notification&))
    {
        W* self = static_cast<W*>(this);
        notifyMap_.push_back({type, [self, handler](Notification& n) { (self->*handler)(n); }});
    }
    // Every image the skin names is read as the skin loads: one that cannot
    // be read makes the skin fail, as a broken skin does. Otherwise an image
    // is read when first drawn, and one that cannot be is left out.
    void requireSkinImages(bool required) { skinImagesRequired_ = required; }
    bool isPopup() const { return popup_; }
    // A popup grabbing the pointer gets every press, also outside it.
    void setPopup(bool popup, bool grab = false)
    {
        popup_ = popup;
        grab_ = grab;
    }

private:
    friend class PaintManager;
    bool loadSkin();

    PaintManager manager_;
    std::unique_ptr<NativeWindow> native_;
    unsigned id_ = 0;
    WindowImplBase* owner_ = nullptr;
    uintptr_t foreignOwner_ = 0;
    int disabledCount_ = 0;
    bool visible_ = false;
    bool popup_ = false;
    bool grab_ = false;
    bool skinImagesRequired_ = false;
    bool modalRunning_ = false;
    bool destroying_ = false;
    int closeCode_ = 0;
    std::string skinError_;
    std::vector<std::pair<std::wstring, std::function<void(Notification&)>>> notifyMap_;
};

// ---- what PaintManager and controls need of the thread ----
// True while an outer dispatch runs on this thread.
int dispatchDepth();

}  // namespace DuiLib
