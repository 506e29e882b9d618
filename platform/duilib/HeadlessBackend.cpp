/*
 * Implements a display-free Backend for tests: windows are plain objects on a per-thread stack,
 * frames are copied into cairo image surfaces, and the clock and input are driven by the test.
 * HeadlessState holds the shared stacking order, pointer grab, active window, clipboard and the
 * queue of scripted steps. HeadlessBackend::wait runs one scripted step per call. The headless::
 * helpers turn screen positions into messages for the window found by windowAt, and read a
 * window's state back through nativeOf, which matches native handles.
 */
#include "HeadlessBackend.h"

#include "Backend.h"
#include "UIControl.h"
#include "UIThread.h"
#include "WindowImplBase.h"

#include <cairo.h>

#include <deque>
#include <map>
#include <vector>

namespace DuiLib {
namespace {

class HeadlessWindow;

// The state is thread_local, so each test thread has its own screen, clock, steps and windows.
struct HeadlessState {
    Rect workArea{0, 0, 1920, 1080};
    Size screen{1920, 1080};
    uint64_t now = 0;
    std::deque<std::function<void()>> steps;
    // The last element is the topmost window; mouse hit tests walk the stack from the back.
    std::vector<HeadlessWindow*> stack;  // bottom to top
    HeadlessWindow* grab = nullptr;
    HeadlessWindow* active = nullptr;
    std::wstring clipboard;
    // Each window gets the next handle in turn, so handles are distinct and nonzero within a
    // thread.
    uintptr_t nextHandle = 0x1000;
};

thread_local HeadlessState hs;

class HeadlessWindow : public NativeWindow {
public:
    HeadlessWindow(const NativeWindowSpec& spec, unsigned id)
        : id_(id), handle_(hs.nextHandle++), spec_(spec), rect_(spec.rect)
    {
        // A new window starts on top of the stack but hidden until show.
        hs.stack.push_back(this);
    }
    ~HeadlessWindow() override
    {
        // Removing the window from the stack and clearing grab and active leaves no pointer to a
        // destroyed window in the shared state.
        std::erase(hs.stack, this);
        if (hs.grab == this)
            hs.grab = nullptr;
        if (hs.active == this)
            hs.active = nullptr;
        if (image_)
            cairo_surface_destroy(image_);
    }

    uintptr_t handle() const override { return handle_; }
    void setTitle(const std::wstring& title) override { spec_.title = title; }
    void setGeometry(const Rect& rect) override { rect_ = rect; }
    Rect geometry() const override { return rect_; }
    // Showing raises the window to the top. Popups never become the active window, so keys keep
    // going to their owner; a grab spec takes the pointer grab.
    void show(bool activate) override
    {
        visible_ = true;
        std::erase(hs.stack, this);
        hs.stack.push_back(this);
        if (activate && !spec_.popup)
            hs.active = this;
        if (spec_.grab)
            hs.grab = this;
    }
    void hide() override
    {
        visible_ = false;
        if (hs.active == this)
            hs.active = nullptr;
    }
    void setModal(bool modal) override { modal_ = modal; }
    // The frame is copied, so the caller may reuse or free its surface after this returns.
    void present(cairo_surface_t* image, const Rect&) override
    {
        // Keep a copy of what the screen would show.
        if (image_)
            cairo_surface_destroy(image_);
        const int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
        image_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
        cairo_t* cr = cairo_create(image_);
        cairo_set_source_surface(cr, image, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(image_);
    }
    void setCursor(CursorKind) override {}
    void grabPointer(bool grab) override
    {
        if (grab)
            hs.grab = this;
        else if (hs.grab == this)
            hs.grab = nullptr;
    }
    void setImeSpot(Point) override {}
    // Only counts requests; the window does not actually move.
    void beginMove(Point) override { ++moves_; }

    int moves() const { return moves_; }
    unsigned id() const { return id_; }
    bool visible() const { return visible_; }
    bool modal() const { return modal_; }
    const NativeWindowSpec& spec() const { return spec_; }
    cairo_surface_t* image() const { return image_; }

private:
    unsigned id_;
    uintptr_t handle_;
    NativeWindowSpec spec_;
    Rect rect_;
    bool visible_ = false;
    bool modal_ = false;
    int moves_ = 0;
    cairo_surface_t* image_ = nullptr;
};

class HeadlessBackend : public Backend {
public:
    std::unique_ptr<NativeWindow> createWindow(const NativeWindowSpec& spec, unsigned windowId) override
    {
        return std::make_unique<HeadlessWindow>(spec, windowId);
    }
    Rect workArea(Point) override { return hs.workArea; }
    Size screenSize() override { return hs.screen; }
    // The timeout is ignored. Each call runs exactly one scripted step, and returning false once
    // the queue is empty is what lets modal and message loops end.
    bool wait(int) override
    {
        if (hs.steps.empty())
            return false;
        auto step = std::move(hs.steps.front());
        hs.steps.pop_front();
        step();
        return true;
    }
    void poll() override {}
    uint64_t now() override { return hs.now; }
    void setClipboardText(const std::wstring& text) override { hs.clipboard = text; }
    std::wstring clipboardText() override { return hs.clipboard; }
};

// A grabbing window gets all pointer input wherever the point is; otherwise the topmost visible
// window containing the point gets it, and a point over nothing is dropped.
HeadlessWindow* windowAt(Point screen)
{
    if (hs.grab)
        return hs.grab;
    for (auto it = hs.stack.rbegin(); it != hs.stack.rend(); ++it)
        if ((*it)->visible() && (*it)->geometry().contains(screen))
            return *it;
    return nullptr;
}

// A window whose native handle is 0 has no native counterpart and matches nothing.
HeadlessWindow* nativeOf(const WindowImplBase& window)
{
    for (HeadlessWindow* w : hs.stack)
        if (w->handle() == window.nativeHandle() && window.nativeHandle())
            return w;
    return nullptr;
}

// The position is made relative to the target window: with the window at (100,50), screen point
// (130,70) arrives as (30,20).
void postMouse(MessageType type, Point screen, unsigned modifiers, uintptr_t extraInfo, int wheel = 0)
{
    HeadlessWindow* target = windowAt(screen);
    if (!target)
        return;
    Message msg;
    msg.type = type;
    msg.pt = {screen.x - target->geometry().left, screen.y - target->geometry().top};
    msg.modifiers = modifiers;
    msg.extraInfo = extraInfo;
    msg.wheel = wheel;
    postMessage(target->id(), msg);
}

// Keys with no active window are dropped silently.
void postKey(MessageType type, unsigned key, unsigned modifiers, wchar_t character)
{
    HeadlessWindow* target = hs.active;
    if (!target)
        return;
    Message msg;
    msg.type = type;
    msg.key = key;
    msg.modifiers = modifiers;
    msg.character = character;
    postMessage(target->id(), msg);
}

}  // namespace

std::unique_ptr<Backend> createHeadlessBackend()
{
    return std::make_unique<HeadlessBackend>();
}

namespace headless {

bool use()
{
    // Steps a test scripted and never reached (it stopped early) would run
    // in the next one, with what they captured gone.
    hs.steps.clear();
    // Steps left over from an earlier test are dropped before the backend is selected.
    return selectBackend(BackendKind::Headless);
}

void setWorkArea(const Rect& area)
{
    hs.workArea = area;
}

void setScreenSize(Size size)
{
    hs.screen = size;
}

void script(std::function<void()> step)
{
    hs.steps.push_back(std::move(step));
}

void advanceTime(unsigned ms)
{
    hs.now += ms;
}

void mouseMove(Point screen, unsigned modifiers, uintptr_t extraInfo)
{
    postMouse(MessageType::MouseMove, screen, modifiers, extraInfo);
}

void mouseDown(Point screen, unsigned modifiers, uintptr_t extraInfo)
{
    // A move is posted before the press so hover state is up to date when the press arrives.
    postMouse(MessageType::MouseMove, screen, modifiers, extraInfo);
    postMouse(MessageType::LeftButtonDown, screen, modifiers, extraInfo);
}

void mouseUp(Point screen, unsigned modifiers, uintptr_t extraInfo)
{
    postMouse(MessageType::LeftButtonUp, screen, modifiers, extraInfo);
}

void click(Point screen, unsigned modifiers)
{
    mouseDown(screen, modifiers);
    mouseUp(screen, modifiers);
}

// The sequence is down, up, double click, up: the second press comes as the double-click message.
void doubleClick(Point screen)
{
    click(screen);
    postMouse(MessageType::LeftButtonDoubleClick, screen, 0, 0);
    mouseUp(screen);
}

void wheel(Point screen, int delta)
{
    postMouse(MessageType::MouseWheel, screen, 0, 0, delta);
}

void keyDown(unsigned key, unsigned modifiers)
{
    postKey(MessageType::KeyDown, key, modifiers, 0);
}

void keyUp(unsigned key, unsigned modifiers)
{
    postKey(MessageType::KeyUp, key, modifiers, 0);
}

void type(std::wstring_view text)
{
    for (wchar_t c : text)
        postKey(MessageType::Char, 0, 0, c);
}

void requestClose(const WindowImplBase& window)
{
    Message msg;
    msg.type = MessageType::Close;
    // Code 0 marks the close as coming from the window manager's close button.
    msg.code = 0;
    postMessage(window.windowId(), msg);
}

Point screenPoint(WindowImplBase& window, std::wstring_view controlName)
{
    // Layout is brought up to date first so the control's position is current.
    window.paintManager().updateLayout();
    Control* control = window.paintManager().findControl(controlName);
    if (!control)
        return {-1, -1};
    const Rect r = window.windowRect();
    const Point c = control->pos().centre();
    return {r.left + c.x, r.top + c.y};
}

// Returns 0 before anything is presented or outside the image.
Color pixel(const WindowImplBase& window, Point client)
{
    HeadlessWindow* native = nativeOf(window);
    if (!native || !native->image())
        return 0;
    cairo_surface_t* image = native->image();
    if (client.x < 0 || client.y < 0 || client.x >= cairo_image_surface_get_width(image) ||
        client.y >= cairo_image_surface_get_height(image))
        return 0;
    const unsigned char* data = cairo_image_surface_get_data(image);
    const uint32_t value =
        *reinterpret_cast<const uint32_t*>(data + client.y * cairo_image_surface_get_stride(image) + client.x * 4);
    // Each RGB24 pixel is one native 32-bit word with the top byte unused, so the low 24 bits are
    // the colour and alpha is forced to opaque.
    return 0xFF000000u | (value & 0xFFFFFF);
}

bool writePng(const WindowImplBase& window, const std::string& path)
{
    HeadlessWindow* native = nativeOf(window);
    return native && native->image() && cairo_surface_write_to_png(native->image(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

bool isModalHintSet(const WindowImplBase& window)
{
    HeadlessWindow* native = nativeOf(window);
    return native && native->modal();
}

uintptr_t transientFor(const WindowImplBase& window)
{
    HeadlessWindow* native = nativeOf(window);
    return native ? native->spec().owner : 0;
}

int moveRequests(const WindowImplBase& window)
{
    HeadlessWindow* native = nativeOf(window);
    return native ? native->moves() : 0;
}

std::string windowClass(const WindowImplBase& window)
{
    HeadlessWindow* native = nativeOf(window);
    return native ? native->spec().className : std::string();
}

}  // namespace headless
}  // namespace DuiLib
