/*
 * Implements a skinned top-level window. It loads the skin into its PaintManager, makes the native
 * window through the thread's backend, and turns messages into painting, input handling and
 * closing. create registers an id, loads the skin, makes the native window, then sends Create and
 * calls onSkinLoaded before showing the window. close only posts a Close message; handling it
 * calls destroyWindow, which releases the controls, drops the native window and unregisters the
 * id. showModal pumps messages itself, and disables its owner through a counter, until the window
 * is gone.
 */
#include "WindowImplBase.h"

#include "Backend.h"
#include "UIControl.h"
#include "UIMarkup.h"
#include "UIThread.h"

#include "os/os.h"

#include <algorithm>
#include <cstdio>

namespace DuiLib {
namespace {

// Whether a press on the control (or inside one of its ancestors) does
// something of its own, so the caption area does not move the window.
bool isInteractive(Control* control)
{
    // Walks from the control up through its ancestors; any Button, Edit, Combo, List or ListItem
    // among them counts.
    for (Control* c = control; c; c = c->parent())
        for (const wchar_t* kind : {L"Button", L"Edit", L"Combo", L"List", L"ListItem"})
            if (c->getInterface(kind))
                return true;
    return false;
}

}  // namespace

WindowImplBase::WindowImplBase() : manager_(this) {}

WindowImplBase::~WindowImplBase()
{
    // destroyWindow returns early when there is no native window, so an id still held is
    // unregistered here.
    destroyWindow();
    if (id_)
        detail::unregisterWindow(id_);
}

long WindowImplBase::handleMessage(const Message& msg)
{
    bool handled = false;
    long result = 0;
    switch (msg.type) {
    case MessageType::Close:
        // The code is kept so that showModal can return it once the window is gone.
        closeCode_ = msg.code;
        destroyWindow();
        return 0;
    case MessageType::Destroy:
    case MessageType::EraseBackground:
        return 0;
    case MessageType::Paint: {
        // paint returns the region it redrew; only that region is presented, and nothing is
        // presented when it is empty.
        const Rect painted = manager_.paint();
        if (native_ && !painted.empty())
            native_->present(manager_.surface(), painted);
        return 0;
    }
    case MessageType::LeftButtonDown:
        result = onLeftButtonDown(msg, handled);
        break;
    case MessageType::LeftButtonUp:
        result = onLeftButtonUp(msg, handled);
        break;
    case MessageType::MouseMove:
        result = onMouseMove(msg, handled);
        break;
    default:
        break;
    }
    if (handled)
        return result;
    if (msg.type == MessageType::LeftButtonDown && native_ && !popup_) {
        // A press on the caption area that no control takes moves the window.
        const Rect& c = manager_.caption();
        const Size client = manager_.clientSize();
        // caption.right is a distance from the right edge. Example: caption 0,0,0,30 in a 400x300
        // client gives the area 0,0,400,30. Popups are never dragged this way.
        const Rect area{c.left, c.top, client.cx - c.right, c.bottom};
        if (!area.empty() && area.contains(msg.pt) && !isInteractive(manager_.findControl(msg.pt))) {
            const Rect r = windowRect();
            // beginMove takes screen coordinates: the window origin plus the client-space press
            // point.
            native_->beginMove({r.left + msg.pt.x, r.top + msg.pt.y});
            return 0;
        }
    }
    manager_.handleMessage(msg);
    return result;
}

void WindowImplBase::onClick(Notification&) {}

Control* WindowImplBase::createCustomControl(std::wstring_view)
{
    return nullptr;
}

long WindowImplBase::onLeftButtonDown(const Message&, bool&)
{
    return 0;
}

long WindowImplBase::onLeftButtonUp(const Message&, bool&)
{
    return 0;
}

long WindowImplBase::onMouseMove(const Message&, bool&)
{
    return 0;
}

void WindowImplBase::notify(Notification& notification)
{
    // The first map entry whose type matches takes the notification, and nothing else runs.
    // Unmatched notifications other than clicks are ignored.
    for (auto& [type, handler] : notifyMap_)
        if (type == notification.type) {
            handler(notification);
            return;
        }
    if (notification.type == L"click" && notification.sender) {
        if (notification.sender->name() == L"closebtn")
            close(0);
        else
            onClick(notification);
    }
}

void WindowImplBase::onCreateFailed()
{
    std::fprintf(stderr, "DuiLib: window \"%s\" not created: %s\n", toUtf8(windowClassName()).c_str(),
                 skinError_.c_str());
}

bool WindowImplBase::loadSkin()
{
    // If createRootControl returns a root, no skin file is read at all.
    manager_.resetSkin();
    Control* root = createRootControl();
    if (!root) {
        const std::string folder = toUtf8(skinFolder());
        const std::string file = toUtf8(skinFile());
        if (file.empty()) {
            skinError_ = "no skin file";
            return false;
        }
        const std::string path = os::resolvePath(folder + file);
        std::string fileFolder = path;
        // This keeps the path up to and including its last '/', or nothing when there is none; for
        // example "/skins/main/x.xml" gives "/skins/main/". The skin file's own folder is searched
        // before skinFolder.
        fileFolder.erase(fileFolder.find_last_of('/') == std::string::npos ? 0 : fileFolder.find_last_of('/') + 1);
        manager_.setResourceFolders({fileFolder, folder});
        root = loadSkinFile(path, manager_, [this](std::wstring_view tag) { return createCustomControl(tag); },
                            skinError_);
        if (!root)
            return false;
        if (skinImagesRequired_ && !manager_.readSkinImages(skinError_)) {
            // The root has not been attached yet, so it is deleted here directly.
            delete root;
            return false;
        }
    }
    manager_.attachRoot(root);
    return true;
}

bool WindowImplBase::create(WindowImplBase* owner, std::wstring_view title, uint32_t style, uint32_t exStyle,
                            const Rect& rect)
{
    if (native_)
        return false;
    skinError_.clear();
    owner_ = owner;
    // An id left from an earlier registration is reused.
    if (!id_)
        id_ = detail::registerWindow(this);
    // Controls released while the skin loads are deleted when create returns, if no outer dispatch
    // is running.
    DispatchScope scope;
    if (!loadSkin()) {
        onCreateFailed();
        detail::unregisterWindow(id_);
        id_ = 0;
        return false;
    }
    Backend& backend = detail::backend();
    // The size comes from rect if it is non-empty, else from the skin's initial size, else
    // 400x300. It is then clamped to MaxClientSize on each side, and right and bottom are
    // recomputed so the clamp also applies to a given rect.
    Size size = manager_.initialSize();
    if (!rect.empty())
        size = {rect.width(), rect.height()};
    if (size.cx <= 0 || size.cy <= 0)
        size = {400, 300};
    size.cx = std::min(size.cx, PaintManager::MaxClientSize);
    size.cy = std::min(size.cy, PaintManager::MaxClientSize);
    Rect place = rect;
    if (rect.empty()) {
        const Rect work = backend.workArea({0, 0});
        // With no rect, the window goes 40 pixels in from the top-left corner of the work area
        // that contains point 0,0.
        place = {work.left + 40, work.top + 40, work.left + 40 + size.cx, work.top + 40 + size.cy};
    }
    place.right = place.left + size.cx;
    place.bottom = place.top + size.cy;
    NativeWindowSpec spec;
    spec.className = toUtf8(windowClassName());
    spec.title = std::wstring(title);
    spec.rect = place;
    spec.popup = popup_;
    spec.grab = popup_ && grab_;
    spec.owner = owner ? owner->nativeHandle() : foreignOwner_;
    spec.dialog = spec.owner != 0 && !popup_;
    // Example: an owned window that is not a popup becomes a dialog. It shows on the taskbar only
    // if it has AppWindow, and never if it has ToolWindow.
    spec.taskbar = !popup_ && ((exStyle & ExStyle::AppWindow) || !spec.owner) && !(exStyle & ExStyle::ToolWindow);
    native_ = backend.createWindow(spec, id_);
    // Failure undoes create: the loaded root is released and the id is unregistered.
    if (!native_) {
        skinError_ = "the native window cannot be made";
        onCreateFailed();
        Control* root = manager_.root();
        if (root)
            manager_.releaseControl(root);
        detail::unregisterWindow(id_);
        id_ = 0;
        return false;
    }
    manager_.setClientSize({place.width(), place.height()});
    Message created;
    created.type = MessageType::Create;
    dispatchMessage(created);
    onSkinLoaded();
    if (style & Style::Visible)
        showWindow(true, true);
    return true;
}

uintptr_t WindowImplBase::nativeHandle() const
{
    return native_ ? native_->handle() : 0;
}

Rect WindowImplBase::windowRect() const
{
    return native_ ? native_->geometry() : Rect{};
}

void WindowImplBase::setWindowRect(const Rect& rect)
{
    if (!native_)
        return;
    native_->setGeometry(rect);
    manager_.setClientSize({rect.width(), rect.height()});
}

void WindowImplBase::centerWindow()
{
    if (!native_)
        return;
    const Rect r = windowRect();
    Point centre;
    // A live owner supplies both the centre and the work area. The clamp keeps the window inside
    // the work area. Example: work area 0..1920, width 400, centre 1900: left becomes 1700 and is
    // then clamped to 1520.
    Rect work = detail::backend().workArea(r.centre());
    if (owner_ && owner_->isWindow()) {
        centre = owner_->windowRect().centre();
        work = detail::backend().workArea(centre);
    } else {
        centre = work.centre();
    }
    int left = centre.x - r.width() / 2;
    int top = centre.y - r.height() / 2;
    left = std::max(work.left, std::min(left, work.right - r.width()));
    top = std::max(work.top, std::min(top, work.bottom - r.height()));
    setWindowRect({left, top, left + r.width(), top + r.height()});
}

void WindowImplBase::showWindow(bool show, bool takeFocus)
{
    if (!native_)
        return;
    // paintNow does nothing while visible_ is false.
    visible_ = show;
    if (show) {
        manager_.invalidate();
        paintNow();  // the first picture is ready before the window appears
        native_->show(takeFocus);
    } else {
        native_->hide();
    }
}

int WindowImplBase::showModal()
{
    if (!native_)
        return -1;
    WindowImplBase* owner = owner_;
    const unsigned ownerId = owner ? owner->windowId() : 0;
    // Disabling is counted, so nested modal windows over the same owner stack correctly.
    if (owner)
        owner->setEnabled(false);
    modalRunning_ = true;
    if (owner || foreignOwner_)
        native_->setModal(true);
    showWindow(true, true);
    closeCode_ = -1;
    int result = -1;
    detail::QueuedMessage queued;
    // The id is captured because destroyWindow sets id_ to 0; the loop ends once this id no longer
    // maps to this window.
    const unsigned id = id_;
    while (detail::windowById(id) == this && native_) {
        if (!detail::getMessage(queued))
            break;
        if (queued.msg.type == MessageType::Quit) {
            // Not ours: the loop that waits for it gets it again.
            postQuitMessage(queued.msg.code);
            break;
        }
        detail::dispatch(queued);
    }
    // The result is -1 unless the window was actually destroyed, for example when the loop ended
    // on Quit or on failed input.
    if (!native_)
        result = closeCode_;
    modalRunning_ = false;
    // The owner may have gone meanwhile; look it up by id.
    if (owner && detail::windowById(ownerId) == owner) {
        owner->setEnabled(true);
        if (owner->native_)
            owner->native_->show(true);
    }
    return result;
}

void WindowImplBase::close(int code)
{
    if (!id_)
        return;
    Message msg;
    msg.type = MessageType::Close;
    msg.code = code;
    // Only posts the message, so the window is destroyed from the queue and not inside the handler
    // that called close.
    postMessage(id_, msg);
}

void WindowImplBase::destroyWindow()
{
    // destroying_ stops Destroy handlers from re-entering this function.
    if (!native_ || destroying_)
        return;
    destroying_ = true;
    {
        // Controls released inside this block are deleted when the block ends, if no outer
        // dispatch is running, and before onWindowDestroyed runs.
        DispatchScope scope;
        Message msg;
        msg.type = MessageType::Destroy;
        dispatchMessage(msg);
        if (Control* root = manager_.root())
            manager_.releaseControl(root);
        native_->grabPointer(false);
        native_.reset();
        visible_ = false;
        detail::unregisterWindow(id_);
        id_ = 0;
    }
    destroying_ = false;
    onWindowDestroyed();
}

void WindowImplBase::setEnabled(bool enabled)
{
    // Each false adds one and each true removes one, with a floor of 0.
    disabledCount_ = std::max(0, disabledCount_ + (enabled ? -1 : 1));
}

void WindowImplBase::setCursor(int kind)
{
    if (native_)
        native_->setCursor(static_cast<CursorKind>(kind));
}

void WindowImplBase::setImeSpot(Point pt)
{
    if (native_)
        native_->setImeSpot(pt);
}

long WindowImplBase::dispatchMessage(const Message& msg)
{
    // Every message, including those sent directly, runs inside a scope, so deferred deletes wait
    // until it is handled.
    DispatchScope scope;
    return handleMessage(msg);
}

void WindowImplBase::paintNow()
{
    if (!native_ || !visible_)
        return;
    // Hidden windows and managers with nothing due are skipped. Otherwise EraseBackground is sent,
    // then Paint.
    if (!manager_.isPaintDue())
        return;
    Message erase;
    erase.type = MessageType::EraseBackground;
    dispatchMessage(erase);
    Message paint;
    paint.type = MessageType::Paint;
    dispatchMessage(paint);
}

}  // namespace DuiLib
