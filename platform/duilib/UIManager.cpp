/*
 * One per window: it owns the root control, the skin's fonts, images and resource folders, and
 * turns window messages into UIEvents for controls. It tracks which control is hot, which is
 * pressed and which has the focus, and sends notifications to the window. Painting lays the tree
 * out when asked, then redraws the single dirty rectangle into an off-screen cairo image surface
 * sized to the client area. Tooltips come from a per-control timer started when a control becomes
 * hot. Controls leaving the tree pass through controlDetached, which drops every pointer and timer
 * the manager holds for them; most entry points wrap handler calls in a DispatchScope.
 */
#include "UIManager.h"

#include "UICommonControls.h"
#include "UIControl.h"
#include "UIRender.h"
#include "UIThread.h"
#include "WindowImplBase.h"

#include "os/os.h"

#include <cairo.h>

#include <algorithm>

namespace DuiLib {
namespace {

// A small popup with the text, which takes no input.
class ToolTipWindow : public WindowImplBase {
public:
    explicit ToolTipWindow(std::wstring text) : text_(std::move(text)) { setPopup(true); }
    std::wstring windowClassName() const override { return L"ToolTipWindow"; }
    Control* createRootControl() override
    {
        // A label with a pale background and a one-pixel border. Its padding equals Padding, which
        // showToolTip also uses to size the window.
        auto* label = new Text;
        label->setText(text_);
        label->setBkColor(0xFFFFFFE1);
        label->setBorderColor(0xFF767676);
        label->setBorderSize(1);
        label->setTextPadding({Padding, Padding, Padding, Padding});
        return label;
    }
    const std::wstring& text() const { return text_; }
    static constexpr int Padding = 4;

private:
    std::wstring text_;
};

}  // namespace

PaintManager::PaintManager(WindowImplBase* window) : window_(window) {}

PaintManager::~PaintManager()
{
    // The tooltip goes first. root_ is nulled before the tree is detached, so nothing running
    // during the detach sees a root being torn down. The root is then handed to deferred deletion,
    // not deleted on the spot.
    toolTip_.reset();
    if (root_) {
        Control* root = root_;
        root_ = nullptr;
        root->setManager(nullptr, nullptr);
        detail::deferDelete(root);
    }
    if (surface_)
        cairo_surface_destroy(surface_);
}

void PaintManager::resetSkin()
{
    // Only per-skin state is cleared; the resource folders and the root stay. Font indices from
    // the old skin fall back to the default font. Clearing initSent_ makes the next layout send
    // "windowinit" again.
    skinImages_.clear();
    fonts_.clear();
    defaultFont_ = -1;
    initialSize_ = {};
    minSize_ = {};
    caption_ = {};
    initSent_ = false;
    needUpdate_ = true;
}

void PaintManager::setResourceFolders(std::vector<std::string> folders)
{
    resourceFolders_ = std::move(folders);
}

// Where an image of the skin is read from: the first resource folder that
// holds it, else the working folder; when none holds it, the first
// resource folder's place, which a message names.
std::string PaintManager::imagePath(std::wstring_view file) const
{
    const std::string name = toUtf8(file);
    // An absolute name is resolved directly and skips the resource folders.
    if (name.front() == '/')
        return os::resolvePath(name);
    std::string first;
    for (const std::string& folder : resourceFolders_) {
        std::string path = folder;
        if (!path.empty() && path.back() != '/')
            path += '/';
        path += name;
        const std::string resolved = os::resolvePath(path);
        if (os::isFile(resolved))
            return resolved;
        // The first folder's candidate is kept, so a failed lookup names a place inside the skin.
        if (first.empty())
            first = resolved;
    }
    const std::string here = os::resolvePath(name);
    // With folders "skin" and "res" and the file in neither folder nor in the working folder, the
    // resolved "skin/" path comes back; with no folders the working-folder path does.
    return first.empty() || os::isFile(here) ? here : first;
}

const Image* PaintManager::image(std::wstring_view file)
{
    // An empty name yields null without any lookup.
    return file.empty() ? nullptr : loadImage(imagePath(file));
}

bool PaintManager::readSkinImages(std::string& error)
{
    // Reading stops at the first image that fails, with its path and the loader's reason in error;
    // empty names are skipped.
    for (const std::wstring& file : skinImages_) {
        if (file.empty())
            continue;
        const std::string path = imagePath(file);
        std::string problem;
        if (!loadImage(path, &problem)) {
            error = path + ": " + problem;
            return false;
        }
    }
    return true;
}

int PaintManager::addFont(std::unique_ptr<Font> font)
{
    fonts_.push_back(std::move(font));
    // The returned index is the font's position, used by font attributes; resetSkin discards it.
    return fontCount() - 1;
}

const Font* PaintManager::font(int index) const
{
    // A negative index means the skin's default. If that is unset or out of range too, the
    // library's default font is used. For example, index -1 with defaultFont_ -1 gives
    // defaultFont().
    if (index < 0)
        index = defaultFont_;
    if (index < 0 || index >= fontCount())
        return defaultFont();
    return fonts_[static_cast<size_t>(index)].get();
}

Size PaintManager::measureText(std::wstring_view text, int fontIndex) const
{
    return DuiLib::measureText(text, font(fontIndex));
}

bool PaintManager::attachRoot(Control* root)
{
    if (!root)
        return false;
    // The previous root is released (detached and deleted later), unless it is the same control,
    // which is simply attached again.
    if (root_ && root_ != root) {
        Control* old = root_;
        root_ = nullptr;
        releaseControl(old);
    }
    root_ = root;
    root->setManager(this, nullptr);
    needUpdate_ = true;
    return true;
}

Control* PaintManager::findControl(std::wstring_view name) const
{
    return root_ ? root_->findByName(name) : nullptr;
}

Control* PaintManager::findControl(Point pt) const
{
    return root_ ? root_->findControlAt(pt) : nullptr;
}

Control* PaintManager::findSubControl(Control* parent, std::wstring_view name)
{
    // The search includes parent itself.
    return parent ? parent->findByName(name) : nullptr;
}

void PaintManager::sendNotify(Control* sender, std::wstring_view type, uintptr_t wParam, intptr_t lParam)
{
    // Notifications are dropped while the window does not exist.
    if (!window_ || !window_->isWindow())
        return;
    Notification notification;
    notification.type = std::wstring(type);
    notification.sender = sender;
    notification.wParam = wParam;
    notification.lParam = lParam;
    DispatchScope scope;
    window_->notify(notification);
}

bool PaintManager::setTimer(Control* control, unsigned id, unsigned periodMs)
{
    // Timers are only set for controls attached to this manager, so controlDetached can drop them
    // all.
    if (!control || control->manager() != this)
        return false;
    detail::addTimer(this, control, id, periodMs);
    return true;
}

bool PaintManager::killTimer(Control* control, unsigned id)
{
    return detail::removeTimer(control, id);
}

void PaintManager::killTimers(Control* control)
{
    detail::removeTimers(control);
}

void PaintManager::setCapture()
{
    captured_ = true;
}

void PaintManager::releaseCapture()
{
    captured_ = false;
}

void PaintManager::setFocus(Control* control)
{
    if (control == focus_)
        return;
    // Null clears the focus. A control of another manager, or one that is hidden or disabled, is
    // refused and the focus does not change.
    if (control && (control->manager() != this || !control->isVisible() || !control->isEnabled()))
        return;
    DispatchScope scope;
    Control* old = focus_;
    // focus_ is updated before any handler runs, so handlers of the old control already see the
    // new focus.
    focus_ = control;
    if (old) {
        UIEvent event;
        event.type = UIEventType::KillFocus;
        event.sender = old;
        old->handleEvent(event);
        // The handler may have detached it; a detached control no longer
        // has this manager and gets no notification.
        if (old->manager() == this)
            sendNotify(old, L"killfocus");
    }
    // A handler of "killfocus" may have moved the focus again or removed
    // the control that was to get it.
    if (focus_ != control || !control || control->manager() != this)
        return;
    UIEvent event;
    event.type = UIEventType::SetFocus;
    event.sender = control;
    control->handleEvent(event);
    // "setfocus" is sent only if the SetFocus handler left the focus and the attachment as they
    // were.
    if (focus_ == control && control->manager() == this)
        sendNotify(control, L"setfocus");
}

void PaintManager::invalidate(const Rect& rect)
{
    const Rect client{0, 0, clientSize_.cx, clientSize_.cy};
    // The dirty area is one rectangle clipped to the client area. For example, {0,0,10,10} plus
    // {50,50,60,60} becomes {0,0,60,60}.
    dirty_ = dirty_.unite(rect.intersect(client));
}

void PaintManager::invalidate()
{
    dirty_ = {0, 0, clientSize_.cx, clientSize_.cy};
}

void PaintManager::updateLayout()
{
    if (!needUpdate_ || !root_)
        return;
    // The flag is cleared before the layout runs, so a request made during setPosition waits for
    // the next paint.
    needUpdate_ = false;
    root_->setPosition({0, 0, clientSize_.cx, clientSize_.cy}, false);
    invalidate();
    // "windowinit" goes out once, after the first layout with a live window. Its handlers may add
    // or change controls, hence one more layout pass, which cannot resend because initSent_ is now
    // set.
    if (!initSent_ && window_ && window_->isWindow()) {
        initSent_ = true;
        sendNotify(root_, L"windowinit");
        if (needUpdate_)
            updateLayout();
    }
}

void PaintManager::setClientSize(Size size)
{
    // A skin may ask for anything; the picture behind a window stays sane.
    size.cx = std::clamp(size.cx, 0, MaxClientSize);
    size.cy = std::clamp(size.cy, 0, MaxClientSize);
    // An unchanged size does nothing; a new one asks for a layout and a full repaint.
    if (size == clientSize_)
        return;
    clientSize_ = size;
    needUpdate_ = true;
    invalidate();
}

void PaintManager::ensureSurface()
{
    // The surface is recreated only when the client size changes. A zero-sized client still gets a
    // 1×1 surface. A new surface holds none of the old picture, so everything is marked dirty.
    if (surface_ && cairo_image_surface_get_width(surface_) == clientSize_.cx &&
        cairo_image_surface_get_height(surface_) == clientSize_.cy)
        return;
    if (surface_)
        cairo_surface_destroy(surface_);
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(1, clientSize_.cx), std::max(1, clientSize_.cy));
    invalidate();
}

Rect PaintManager::paint()
{
    DispatchScope scope;
    // Layout comes before the surface check, and both come before the dirty area is taken, so both
    // can still widen it.
    updateLayout();
    ensureSurface();
    const Rect area = dirty_;
    dirty_ = {};
    // With no root the dirty area is still returned and cleared, but nothing is drawn.
    if (area.empty() || !root_)
        return area;
    cairo_t* cr = cairo_create(surface_);
    {
        PaintContext context(cr, this);
        context.pushClip(area);
        // The clipped area is filled white first, so controls with no background show white.
        context.fillRect(area, 0xFFFFFFFF);
        root_->paint(context, area);
        context.popClip();
    }
    cairo_destroy(cr);
    // The flush makes the drawing visible in the surface memory before the caller copies the
    // returned area.
    cairo_surface_flush(surface_);
    return area;
}

void PaintManager::sendEvent(Control* control, UIEvent& event)
{
    if (!control)
        return;
    DispatchScope scope;
    event.sender = control;
    control->handleEvent(event);
}

void PaintManager::setHot(Control* control, Point pt)
{
    if (control == hot_)
        return;
    // Any change of hot control hides the tooltip. The tooltip timer moves to the new control only
    // if it has tooltip text.
    hideToolTip();
    Control* old = hot_;
    hot_ = control;
    if (old)
        detail::removeTimer(old, TooltipTimer);
    if (control && !control->toolTip().empty())
        detail::addTimer(this, control, TooltipTimer, TooltipDelayMs);
    if (old) {
        UIEvent event;
        event.type = UIEventType::MouseLeave;
        event.pt = pt;
        sendEvent(old, event);
    }
    // MouseEnter is skipped if the MouseLeave handler changed the hot control or detached the new
    // one.
    if (hot_ == control && control && control->manager() == this) {
        UIEvent event;
        event.type = UIEventType::MouseEnter;
        event.pt = pt;
        sendEvent(control, event);
    }
}

void PaintManager::showToolTip(Control* control)
{
    hideToolTip();
    if (!window_ || !window_->isWindow())
        return;
    const std::wstring& text = control->toolTip();
    const Font* font = this->font(-1);
    const Size size = DuiLib::measureText(text, font, 400);
    const int pad = ToolTipWindow::Padding;
    const Rect client = window_->windowRect();
    // The tip sits 12 pixels right of and 20 below the last mouse point, offset by the window
    // rectangle. Its width adds the padding on both sides plus 2 for the border; its height adds
    // the padding only.
    Rect r{client.left + lastMouse_.x + 12, client.top + lastMouse_.y + 20, 0, 0};
    r.right = r.left + size.cx + 2 * pad + 2;
    r.bottom = r.top + size.cy + 2 * pad;
    // Kept on the screen.
    const Rect work = detail::backend().workArea({r.left, r.top});
    // A tip past the right edge is shifted left to it. A tip past the bottom edge flips above the
    // pointer: it moves up by its own height plus 24. For example, a 30-pixel tip at y+20 ends up
    // spanning y−34 to y−4.
    if (r.right > work.right)
        r = r.offset(work.right - r.right, 0);
    if (r.bottom > work.bottom)
        r = r.offset(0, -(r.height() + 24));
    auto tip = std::make_unique<ToolTipWindow>(text);
    // If the window cannot be created, no tooltip is kept.
    if (!tip->create(window_, L"", Style::Popup, ExStyle::ToolWindow, r))
        return;
    tip->showWindow(true, false);
    toolTip_ = std::move(tip);
}

void PaintManager::hideToolTip()
{
    if (toolTip_)
        toolTip_->destroyWindow();
    toolTip_.reset();
}

std::wstring PaintManager::shownToolTip() const
{
    auto* tip = dynamic_cast<ToolTipWindow*>(toolTip_.get());
    // Empty unless a tooltip window still exists.
    return tip && tip->isWindow() ? tip->text() : std::wstring();
}

void PaintManager::mouseMove(const Message& msg)
{
    lastMouse_ = msg.pt;
    UIEvent event;
    event.type = UIEventType::MouseMove;
    event.pt = msg.pt;
    event.modifiers = msg.modifiers;
    // While a button is held, every move goes to the pressed control and the hot control does not
    // change.
    if (pressed_) {
        sendEvent(pressed_, event);
        return;
    }
    Control* target = findControl(msg.pt);
    // A disabled control under the pointer counts as no control, so it never becomes hot.
    if (target && !target->isEnabled())
        target = nullptr;
    setHot(target, msg.pt);
    if (window_) {
        int cursor = static_cast<int>(CursorKind::Arrow);
        // The I-beam appears over any control answering to "Edit"; every other control gets the
        // arrow.
        if (hot_ && hot_->getInterface(L"Edit"))
            cursor = static_cast<int>(CursorKind::IBeam);
        window_->setCursor(cursor);
    }
    if (hot_)
        sendEvent(hot_, event);
}

bool PaintManager::handleMessage(const Message& msg)
{
    DispatchScope scope;
    switch (msg.type) {
    case MessageType::LeftButtonDown:
    case MessageType::LeftButtonDoubleClick:
    case MessageType::RightButtonDown:
    case MessageType::MouseWheel:
    case MessageType::KeyDown:
    case MessageType::MouseLeave:
    case MessageType::KillFocus:
        // Input messages hide any tooltip and cancel the pending tooltip timer of the hot control.
        hideToolTip();
        if (hot_)
            detail::removeTimer(hot_, TooltipTimer);
        break;
    default:
        break;
    }
    switch (msg.type) {
    case MessageType::Size:
        setClientSize(msg.size);
        return true;
    case MessageType::Paint:
        // Painting itself happens in paint(); the message is only acknowledged here.
        return true;
    case MessageType::MouseMove:
        mouseMove(msg);
        return true;
    case MessageType::MouseLeave:
        // A mouse leaving the window during a press keeps the hot control until the release.
        if (!pressed_)
            setHot(nullptr, msg.pt);
        return true;
    case MessageType::LeftButtonDown:
    case MessageType::LeftButtonDoubleClick: {
        Control* target = findControl(msg.pt);
        // A press on empty space clears the focus; a press on a disabled control is swallowed with
        // no focus change.
        if (!target) {
            setFocus(nullptr);
            return true;
        }
        if (!target->isEnabled())
            return true;
        // pressed_ is set before the focus moves, so controlDetached can clear it if a focus
        // handler detaches the control.
        pressed_ = target;
        // The focus moves first: the control losing it reports "killfocus"
        // before anything the press itself causes.
        setFocus(target->isKeyboardEnabled() ? target : nullptr);
        if (!pressed_)
            return true;  // the killfocus handler removed the pressed control
        UIEvent event;
        event.type = msg.type == MessageType::LeftButtonDown ? UIEventType::ButtonDown : UIEventType::DoubleClick;
        event.pt = msg.pt;
        event.modifiers = msg.modifiers;
        sendEvent(pressed_, event);
        return true;
    }
    case MessageType::LeftButtonUp: {
        Control* target = pressed_;
        // The press is cleared before ButtonUp is sent. The move that follows then recomputes the
        // hot control under the pointer.
        pressed_ = nullptr;
        if (target) {
            UIEvent event;
            event.type = UIEventType::ButtonUp;
            event.pt = msg.pt;
            event.modifiers = msg.modifiers;
            sendEvent(target, event);
        }
        mouseMove(msg);
        return true;
    }
    case MessageType::RightButtonDown: {
        UIEvent event;
        event.type = UIEventType::RightButtonDown;
        event.pt = msg.pt;
        // Right presses and the wheel go to whatever control is under the pointer, enabled or not;
        // sendEvent ignores null.
        sendEvent(findControl(msg.pt), event);
        return true;
    }
    case MessageType::MouseWheel: {
        Control* target = findControl(msg.pt);
        UIEvent event;
        event.type = UIEventType::ScrollWheel;
        event.pt = msg.pt;
        event.wheel = msg.wheel;
        sendEvent(target, event);
        return true;
    }
    case MessageType::KeyDown:
    case MessageType::Char: {
        // Keys and characters go to the control with the focus.
        if (!focus_)
            return false;
        UIEvent event;
        event.type = msg.type == MessageType::KeyDown ? UIEventType::KeyDown : UIEventType::Char;
        event.key = msg.key;
        event.character = msg.character;
        event.modifiers = msg.modifiers;
        sendEvent(focus_, event);
        return true;
    }
    case MessageType::Timer: {
        Control* control = msg.timerControl;
        // Stale timer messages are ignored: the timer was removed, or the control left this
        // manager.
        if (!control || !detail::hasTimer(control, msg.timerId) || control->manager() != this)
            return true;
        if (msg.timerId == TooltipTimer) {
            // The tooltip timer fires once. The tip is shown only if the control is still hot and
            // still has tooltip text.
            detail::removeTimer(control, TooltipTimer);
            if (control == hot_ && !control->toolTip().empty())
                showToolTip(control);
            return true;
        }
        UIEvent event;
        event.type = UIEventType::Timer;
        event.timerId = msg.timerId;
        sendEvent(control, event);
        return true;
    }
    default:
        return false;
    }
}

void PaintManager::releaseControl(Control* control)
{
    if (!control)
        return;
    if (control == root_)
        root_ = nullptr;
    // The control is detached before its deferred deletion; a layout and a full repaint are
    // requested because the tree changed.
    control->setManager(nullptr, nullptr);
    needUpdate_ = true;
    invalidate();
    detail::deferDelete(control);
}

void PaintManager::controlDetached(Control* control)
{
    // Each stored pointer to the leaving control is dropped, so later messages cannot reach it;
    // losing the hot control also hides its tooltip.
    if (focus_ == control)
        focus_ = nullptr;
    if (hot_ == control) {
        hot_ = nullptr;
        hideToolTip();
    }
    if (pressed_ == control)
        pressed_ = nullptr;
    detail::removeTimers(control);
}

void PaintManager::addOptionToGroup(Option* option)
{
    // Options with no group are not tracked, and an option is added to its group at most once.
    if (option->group().empty())
        return;
    auto& members = groups_[option->group()];
    if (std::find(members.begin(), members.end(), option) == members.end())
        members.push_back(option);
}

void PaintManager::removeOptionFromGroup(Option* option)
{
    // The option is removed from every group; groups left empty stay in the map.
    for (auto& [group, members] : groups_)
        std::erase(members, option);
}

std::vector<Option*> PaintManager::optionGroup(std::wstring_view group) const
{
    auto found = groups_.find(group);
    // The caller gets a copy of the member list.
    return found == groups_.end() ? std::vector<Option*>{} : found->second;
}

void PaintManager::setClipboardText(std::wstring_view text)
{
    detail::backend().setClipboardText(std::wstring(text));
}

std::wstring PaintManager::clipboardText()
{
    return detail::backend().clipboardText();
}

}  // namespace DuiLib
