/*
 * Gives every control its geometry, size limits, colors, images, font, visibility, enabled and
 * focus state, and parses the attributes that set them. Setters that can change sizes ask the
 * manager for a new layout through needUpdate, while setters that only change looks invalidate the
 * control's rectangle. Events a control does not use travel up the parent chain, and painting runs
 * a fixed sequence of hooks that subclasses override. StateImages picks which of its images to
 * draw from the state flags a control passes.
 */
#include "UIControl.h"

#include "UIManager.h"
#include "UIRender.h"

#include <algorithm>

namespace DuiLib {

// False for names that are not image states, so the caller can hand the attribute on.
bool StateImages::setAttribute(std::wstring_view name, std::wstring_view value)
{
    std::wstring* slot = nullptr;
    if (name == L"normalimage")
        slot = &normal;
    else if (name == L"hotimage")
        slot = &hot;
    else if (name == L"pushedimage")
        slot = &pushed;
    else if (name == L"focusedimage")
        slot = &focused;
    else if (name == L"disabledimage")
        slot = &disabled;
    if (!slot)
        return false;
    *slot = value;
    return true;
}

// Priority is disabled, pushed, hot, then focused; an empty or undrawable state image falls back
// to the normal image. Returns whether anything was drawn.
bool StateImages::paint(PaintContext& context, const Rect& rect, bool enabled, bool isPushed, bool isHot,
                        bool isFocused) const
{
    const std::wstring* chosen = nullptr;
    if (!enabled)
        chosen = &disabled;
    else if (isPushed)
        chosen = &pushed;
    else if (isHot)
        chosen = &hot;
    else if (isFocused)
        chosen = &focused;
    if (chosen && !chosen->empty() && context.drawImage(rect, *chosen))
        return true;
    return !normal.empty() && context.drawImage(rect, normal);
}

Control::Control() = default;

// Tells the manager the control is leaving it, as setManager does when a control moves to another
// manager.
Control::~Control()
{
    if (manager_)
        manager_->controlDetached(this);
}

std::wstring_view Control::className() const
{
    return L"Control";
}

Control* Control::getInterface(std::wstring_view name)
{
    return name == L"Control" ? this : nullptr;
}

// Equal text does nothing; with autoheight the new text can change the height, so a relayout is
// requested.
void Control::setText(std::wstring text)
{
    if (text_ == text)
        return;
    text_ = std::move(text);
    // a height that follows the text changes the window's layout
    if (autoHeight_)
        needUpdate();
    invalidate();
}

// Inverted rectangles collapse to zero width or height: {10, 0, 5, 20} becomes {10, 0, 10, 20}.
// With needInvalidate the old area is repainted when it moves, then the new one.
void Control::setPosition(const Rect& pos, bool needInvalidate)
{
    Rect r = pos;
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    if (needInvalidate && !(r == pos_))
        invalidate();
    pos_ = r;
    if (needInvalidate)
        invalidate();
}

// Negative widths are ignored; 0 is kept, and layouts then size the control themselves.
void Control::setFixedWidth(int cx)
{
    if (cx < 0)
        return;
    fixedSize_.cx = cx;
    needUpdate();
}

void Control::setFixedHeight(int cy)
{
    if (cy < 0)
        return;
    fixedSize_.cy = cy;
    needUpdate();
}

void Control::setMinWidth(int cx)
{
    // Negative limits become 0.
    minSize_.cx = std::max(0, cx);
    needUpdate();
}

void Control::setMaxWidth(int cx)
{
    maxSize_.cx = std::max(0, cx);
    needUpdate();
}

void Control::setMinHeight(int cy)
{
    minSize_.cy = std::max(0, cy);
    needUpdate();
}

void Control::setMaxHeight(int cy)
{
    maxSize_.cy = std::max(0, cy);
    needUpdate();
}

void Control::setPadding(const Rect& padding)
{
    padding_ = padding;
    needUpdate();
}

void Control::setAutoHeight(bool autoHeight)
{
    autoHeight_ = autoHeight;
    needUpdate();
}

void Control::setFloat(bool f)
{
    float_ = f;
    needUpdate();
}

// The fixed size, whatever is available; a zero part lets the layout decide that axis.
Size Control::estimateSize(Size)
{
    return fixedSize_;
}

// Example: available 300, padding 10 and 10, min 0, max 200 give min(280, 200) = 200; a max below
// the min acts as the min.
int Control::givenWidth(Size available) const
{
    const int width = fixedSize_.cx > 0 ? fixedSize_.cx : available.cx - padding_.left - padding_.right;
    return std::max(minSize_.cx, std::min(width, std::max(minSize_.cx, maxSize_.cx)));
}

void Control::setFont(int index)
{
    font_ = index;
    if (autoHeight_)
        needUpdate();
    invalidate();
}

const Font* Control::resolvedFont() const
{
    // Without a manager the index is ignored and the default font is used.
    return manager_ ? manager_->font(font_) : defaultFont();
}

void Control::setBkColor(Color c)
{
    bkColor_ = c;
    invalidate();
}

void Control::setBkImage(std::wstring image)
{
    bkImage_ = std::move(image);
    invalidate();
}

void Control::setBorderColor(Color c)
{
    borderColor_ = c;
    invalidate();
}

void Control::setBorderSize(int size)
{
    borderSize_ = std::max(0, size);
    invalidate();
}

bool Control::isVisible() const
{
    // A hidden ancestor hides the control even when its own flag is set.
    for (const Control* c = this; c; c = c->parent_)
        if (!c->visible_)
            return false;
    return true;
}

void Control::setVisible(bool visible)
{
    if (visible_ == visible)
        return;
    const bool wasFocused = isFocused();
    visible_ = visible;
    // Hiding the focused control clears the window's focus; layouts skip hidden children, so a
    // relayout follows.
    if (!visible && wasFocused && manager_)
        manager_->setFocus(nullptr);
    needUpdate();
}

void Control::setEnabled(bool enabled)
{
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    invalidate();
}

bool Control::isFocused() const
{
    return manager_ && manager_->focus() == this;
}

void Control::setFocus()
{
    if (manager_)
        manager_->setFocus(this);
}

void Control::setManager(PaintManager* manager, Control* parent)
{
    // The old manager is told only when the manager really changes, so re-parenting inside one
    // window keeps the manager's state.
    if (manager_ && manager_ != manager)
        manager_->controlDetached(this);
    manager_ = manager;
    parent_ = parent;
}

void Control::setAttribute(std::wstring_view name, std::wstring_view value)
{
    if (name == L"name")
        setName(std::wstring(value));
    else if (name == L"text")
        setText(std::wstring(value));
    else if (name == L"tooltip")
        setToolTip(std::wstring(value));
    else if (name == L"userdata")
        setUserData(std::wstring(value));
    else if (name == L"pos") {
        // The rectangle is kept for floating placement, and its width and height become the fixed
        // size.
        floatPos_ = parseRect(value);
        setFixedWidth(floatPos_.width());
        setFixedHeight(floatPos_.height());
    } else if (name == L"float")
        setFloat(parseBool(value));
    else if (name == L"autoheight")
        setAutoHeight(parseBool(value));
    else if (name == L"width")
        setFixedWidth(parseInt(value));
    else if (name == L"height")
        setFixedHeight(parseInt(value));
    else if (name == L"minwidth")
        setMinWidth(parseInt(value));
    else if (name == L"maxwidth")
        setMaxWidth(parseInt(value));
    else if (name == L"minheight")
        setMinHeight(parseInt(value));
    else if (name == L"maxheight")
        setMaxHeight(parseInt(value));
    else if (name == L"padding")
        setPadding(parseRect(value));
    else if (name == L"font")
        setFont(parseInt(value));
    else if (name == L"bkcolor")
        setBkColor(parseColor(value));
    else if (name == L"bkimage")
        setBkImage(std::wstring(value));
    else if (name == L"bordercolor")
        setBorderColor(parseColor(value));
    else if (name == L"bordersize")
        setBorderSize(parseInt(value));
    else if (name == L"visible")
        setVisible(parseBool(value));
    else if (name == L"enabled")
        setEnabled(parseBool(value));
    else if (name == L"mouse")
        setMouseEnabled(parseBool(value));
    else if (name == L"keyboard")
        setKeyboardEnabled(parseBool(value));
}

Control* Control::findControlAt(Point pt)
{
    // Hidden or mouse-disabled controls cannot be hit.
    if (!visible_ || !mouseEnabled_ || !pos_.contains(pt))
        return nullptr;
    return this;
}

Control* Control::findByName(std::wstring_view name)
{
    return name_ == name ? this : nullptr;
}

void Control::forEachChild(const std::function<void(Control*)>&) {}

void Control::handleEvent(UIEvent& event)
{
    // What a control does not use goes to its parent: wheel turns scroll
    // the container around a label, a press on a list row's text selects
    // the row, keys on a row move the list's selection.
    switch (event.type) {
    case UIEventType::MouseEnter:
    case UIEventType::MouseLeave:
    case UIEventType::SetFocus:
    case UIEventType::KillFocus:
    case UIEventType::Timer:
    case UIEventType::Char:
        // These events stop here without effect; all others climb to the root until a control
        // handles them.
        return;
    default:
        if (parent_)
            parent_->handleEvent(event);
    }
}

bool Control::activate()
{
    // isVisible checks ancestors too, so a control in a hidden container is not activated. With no
    // manager, no "click" is sent, yet the result is still true.
    if (!isVisible() || !isEnabled())
        return false;
    if (manager_)
        manager_->sendNotify(this, L"click");
    return true;
}

void Control::paint(PaintContext& context, const Rect& paintRect)
{
    // No overlap with the area being painted skips all the hooks.
    if (pos_.intersect(paintRect).empty())
        return;
    paintBkColor(context);
    paintBkImage(context);
    paintStatusImage(context);
    paintText(context);
    paintBorder(context);
}

void Control::invalidate()
{
    // Nothing is repainted while the control or an ancestor is hidden or the control has no
    // manager.
    if (manager_ && isVisible())
        manager_->invalidate(pos_);
}

void Control::needUpdate()
{
    if (manager_)
        manager_->needUpdate();
}

void Control::paintBkColor(PaintContext& context)
{
    // A color of 0 means no background.
    if (bkColor_)
        context.fillRect(pos_, bkColor_);
}

void Control::paintBkImage(PaintContext& context)
{
    if (!bkImage_.empty())
        drawImage(context, bkImage_);
}

void Control::paintStatusImage(PaintContext&) {}
void Control::paintText(PaintContext&) {}

void Control::paintBorder(PaintContext& context)
{
    // A border needs both a positive size and a nonzero color.
    if (borderSize_ > 0 && borderColor_)
        context.drawRect(pos_, borderSize_, borderColor_);
}

bool Control::drawImage(PaintContext& context, std::wstring_view image)
{
    // The image covers the whole control rectangle; an empty name draws nothing and gives false.
    return !image.empty() && context.drawImage(pos_, image);
}

}  // namespace DuiLib
