/*
 * Implements containers that own their children, keep them in order and place them inside an
 * inset, with optional vertical scrolling. Layout runs from setPosition: it calls the virtual
 * layoutChildren, runs it again in a narrower rectangle when the content overflows and scrolling
 * is on, and once more when the scroll position has to be clamped. VerticalLayout and
 * HorizontalLayout share one template that gives fixed-size children their size and splits what is
 * left among the children whose size is zero. Hit testing, painting and wheel or drag events treat
 * the scroll bar as part of the container itself, and floating children are placed and painted
 * outside the clip of the normal ones.
 */
#include "UIContainer.h"

#include "UIManager.h"
#include "UIRender.h"

#include <algorithm>

namespace DuiLib {
namespace {

// A high below low acts as low: clampSize(50, 10, 5) gives 10, while clampSize(50, 10, 40) gives
// 40.
int clampSize(int value, int low, int high)
{
    return std::max(low, std::min(value, std::max(low, high)));
}

// The float rectangle is relative to the container, so it is shifted by the container's left and
// top; no invalidation, since the caller is in the middle of a layout.
void placeFloatIn(Container* self, Control* child)
{
    const Rect& f = child->floatPos();
    child->setPosition(f.offset(self->pos().left, self->pos().top), false);
}

}  // namespace

Container::Container() = default;

// Children are deleted directly here, not handed to the manager's releaseControl as removeAt does.
Container::~Container()
{
    for (Control* c : items_)
        delete c;
}

std::wstring_view Container::className() const
{
    return L"Container";
}

Control* Container::getInterface(std::wstring_view name)
{
    if (name == L"Container" || name == L"IContainer")
        return this;
    return Control::getInterface(name);
}

// Out-of-range indexes, including -1 from indexOf, give null.
Control* Container::itemAt(int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    return items_[static_cast<size_t>(index)];
}

int Container::indexOf(const Control* control) const
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i] == control)
            return static_cast<int>(i);
    return -1;
}

bool Container::add(Control* control)
{
    return addAt(control, count());
}

// The parent check, together with setManager below giving the child this container as parent,
// stops one control from being inserted into two containers. The index is clamped, so -1 inserts
// at the front and any index past the end appends.
bool Container::addAt(Control* control, int index)
{
    if (!control || control->parent() || control == this)
        return false;
    index = std::clamp(index, 0, count());
    items_.insert(items_.begin() + index, control);
    control->setManager(manager_, this);
    needUpdate();
    return true;
}

bool Container::remove(Control* control)
{
    return removeAt(indexOf(control));
}

// The child leaves items_ before it is released, so later layout and painting no longer see it.
bool Container::removeAt(int index)
{
    Control* control = itemAt(index);
    if (!control)
        return false;
    items_.erase(items_.begin() + index);
    releaseChild(control);
    needUpdate();
    return true;
}

// Swapping into a local vector first empties items_ before any child is released, so a release
// that reaches back into this container finds no children.
void Container::removeAll()
{
    std::vector<Control*> items;
    items.swap(items_);
    for (Control* c : items)
        releaseChild(c);
    scrollY_ = 0;
    needUpdate();
}

// Without a manager nothing can defer the destruction, so the control is deleted at once.
void Container::releaseChild(Control* control)
{
    if (manager_)
        manager_->releaseControl(control);
    else
        delete control;
}

void Container::setInset(const Rect& inset)
{
    inset_ = inset;
    needUpdate();
}

void Container::setChildPadding(int padding)
{
    childPadding_ = padding;
    needUpdate();
}

// Turning scrolling off resets the offset; otherwise the children would stay shifted with no bar
// to bring them back.
void Container::enableScrollBar(bool vertical)
{
    scrollEnabled_ = vertical;
    if (!vertical)
        scrollY_ = 0;
    needUpdate();
}

// Height inside the inset, used as the page step and the visible part of the content; zero when
// the inset is larger than the control.
int Container::viewHeight() const
{
    return std::max(0, pos_.deflate(inset_).height());
}

// Example: content 500 and view 200 give 300; content that fits gives 0.
int Container::scrollRange() const
{
    return std::max(0, contentHeight_ - viewHeight());
}

// Re-laying out at the same position moves every child by the new offset, since layoutChildren
// subtracts scrollY_.
void Container::setScrollPos(int y)
{
    y = std::clamp(y, 0, scrollRange());
    if (y == scrollY_)
        return;
    scrollY_ = y;
    setPosition(pos_);
}

void Container::setManager(PaintManager* manager, Control* parent)
{
    Control::setManager(manager, parent);
    for (Control* c : items_)
        c->setManager(manager, this);
}

void Container::setAttribute(std::wstring_view name, std::wstring_view value)
{
    if (name == L"inset")
        setInset(parseRect(value));
    else if (name == L"childpadding")
        setChildPadding(parseInt(value));
    else if (name == L"vscrollbar")
        enableScrollBar(parseBool(value));
    else
        Control::setAttribute(name, value);
}

// When the bar is visible its width is taken off the right, so children never lie under it.
Rect Container::innerRect() const
{
    Rect r = pos_.deflate(inset_);
    if (scrollVisible_)
        r.right -= ScrollBarWidth;
    return r;
}

Rect Container::scrollBarRect() const
{
    if (!scrollVisible_)
        return {};
    const Rect r = pos_.deflate(inset_);
    return {r.right - ScrollBarWidth, r.top, r.right, r.bottom};
}

// Example: track 200, view 200, content 800 give a thumb of max(16, 200*200/800) = 50; range 600
// and scrollY_ 300 give top = 150*300/600 = 75. The thumb is 2 px narrower on each side and never
// taller than the track.
Rect Container::thumbRect() const
{
    const Rect bar = scrollBarRect();
    if (bar.empty() || contentHeight_ <= 0)
        return {};
    const int track = bar.height();
    const int thumb = std::max(16, track * viewHeight() / std::max(1, contentHeight_));
    const int range = scrollRange();
    const int top = range > 0 ? (track - thumb) * scrollY_ / range : 0;
    return {bar.left + 2, bar.top + top, bar.right - 2, bar.top + top + std::min(thumb, track)};
}

// The first layout assumes no bar; if the content is too tall the layout runs again in the
// narrower innerRect, because narrower children may report other heights. Content that shrank can
// leave scrollY_ past the new range, so it is clamped and the children are placed once more at the
// new offset.
void Container::setPosition(const Rect& pos, bool needInvalidate)
{
    Control::setPosition(pos, needInvalidate);
    const Rect inside = pos_.deflate(inset_);
    scrollVisible_ = false;
    contentHeight_ = layoutChildren(inside);
    if (scrollEnabled_ && contentHeight_ > inside.height()) {
        scrollVisible_ = true;
        contentHeight_ = layoutChildren(innerRect());
    }
    const int clamped = std::clamp(scrollY_, 0, scrollRange());
    if (clamped != scrollY_) {
        scrollY_ = clamped;
        contentHeight_ = layoutChildren(innerRect());
    }
}

void Container::placeFloat(Control* child)
{
    placeFloatIn(this, child);
}

int Container::layoutChildren(const Rect& inner)
{
    // Every child fills the inside, less its padding; a fixed size keeps
    // the child at the top-left.
    int content = 0;
    for (Control* child : items_) {
        if (!child->isVisibleSelf())
            continue;
        if (child->isFloat()) {
            placeFloat(child);
            continue;
        }
        const Rect& p = child->padding();
        Size sz = child->estimateSize({inner.width(), inner.height()});
        // A zero from estimateSize means the child fills the inside less its padding on that axis.
        int w = sz.cx ? sz.cx : inner.width() - p.left - p.right;
        int h = sz.cy ? sz.cy : inner.height() - p.top - p.bottom;
        w = clampSize(w, child->minWidth(), child->maxWidth());
        h = clampSize(h, child->minHeight(), child->maxHeight());
        // Subtracting scrollY_ moves scrolled children up, possibly above inner.top; painting
        // clips them.
        const int x = inner.left + p.left, y = inner.top + p.top - scrollY_;
        child->setPosition({x, y, x + w, y + h}, false);
        // Content height is the tallest child together with its vertical padding.
        content = std::max(content, p.top + h + p.bottom);
    }
    return content;
}

Control* Container::findControlAt(Point pt)
{
    if (!visible_ || !pos_.contains(pt))
        return nullptr;
    // A hit on the scroll bar goes to the container even when its mouse input is off, so the bar
    // stays usable.
    if (scrollBarRect().contains(pt))
        return this;
    // Children outside the inside (scrolled away) cannot be hit; floating
    // children can lie anywhere in the container.
    const Rect clip = innerRect();
    // Reverse order makes the child added last, painted last, win where children overlap.
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        Control* child = *it;
        if (!child->isFloat() && !clip.contains(pt))
            continue;
        if (Control* found = child->findControlAt(pt))
            return found;
    }
    return mouseEnabled_ ? this : nullptr;
}

// Depth-first: the container itself first, then the first match in child order.
Control* Container::findByName(std::wstring_view name)
{
    if (name_ == name)
        return this;
    for (Control* child : items_)
        if (Control* found = child->findByName(name))
            return found;
    return nullptr;
}

void Container::forEachChild(const std::function<void(Control*)>& visit)
{
    for (Control* child : items_)
        visit(child);
}

void Container::handleEvent(UIEvent& event)
{
    // Scroll events are handled only while the bar is shown; otherwise everything goes through
    // Control::handleEvent to the parent.
    if (scrollVisible_) {
        switch (event.type) {
        case UIEventType::ScrollWheel:
            // A positive wheel value scrolls up one lineStep (20 px); the event is consumed and
            // never reaches the parent.
            if (event.wheel > 0)
                lineUp();
            else
                lineDown();
            return;
        case UIEventType::ButtonDown:
            if (scrollBarRect().contains(event.pt)) {
                const Rect thumb = thumbRect();
                // A press on the thumb starts a drag by keeping the pointer's offset inside it; a
                // press above or below the thumb pages instead.
                if (thumb.contains(event.pt))
                    dragOffset_ = event.pt.y - thumb.top;
                else if (event.pt.y < thumb.top)
                    pageUp();
                else
                    pageDown();
                return;
            }
            break;
        case UIEventType::MouseMove:
            if (dragOffset_ >= 0) {
                const Rect bar = scrollBarRect();
                const int thumb = thumbRect().height();
                const int track = std::max(1, bar.height() - thumb);
                // Maps the thumb top back to a position: bar top 0, height 200, thumb 50 give
                // track 150; with range 600, pointer y 80 and offset 5 give 75*600/150 = 300.
                setScrollPos((event.pt.y - dragOffset_ - bar.top) * scrollRange() / track);
                return;
            }
            break;
        case UIEventType::ButtonUp:
            if (dragOffset_ >= 0) {
                // Only a release that ends a thumb drag is consumed; other releases go on to the
                // parent.
                dragOffset_ = -1;
                return;
            }
            break;
        default:
            break;
        }
    }
    Control::handleEvent(event);
}

void Container::paint(PaintContext& context, const Rect& paintRect)
{
    const Rect area = pos_.intersect(paintRect);
    if (area.empty())
        return;
    Control::paint(context, paintRect);
    // Normal children are clipped to the inside (without the bar) and skipped when they do not
    // reach it.
    const Rect clip = innerRect().intersect(area);
    if (!clip.empty()) {
        context.pushClip(clip);
        for (Control* child : items_)
            if (child->isVisibleSelf() && !child->isFloat() && !child->pos().intersect(clip).empty())
                child->paint(context, clip);
        context.popClip();
    }
    // Floating children paint after the others, clipped only by the container, so they lie above
    // them; the bar is drawn last of all.
    for (Control* child : items_)
        if (child->isVisibleSelf() && child->isFloat())
            child->paint(context, area);
    if (scrollVisible_) {
        context.fillRect(scrollBarRect(), 0xFFEFEFEF);
        context.fillRect(thumbRect(), 0xFFB0B0B0);
    }
}

// ---- vertical --------------------------------------------------------------------

std::wstring_view VerticalLayout::className() const
{
    return L"VerticalLayout";
}

Control* VerticalLayout::getInterface(std::wstring_view name)
{
    return name == L"VerticalLayout" ? this : Container::getInterface(name);
}

namespace {

// Keeps each visible non-floating child with its estimate, so the second pass does not estimate
// again.
struct Slot {
    Control* control;
    Size size;
};

// Shared by both directions: Vertical picks the laid-out axis.
template <bool Vertical>
int layoutLine(std::vector<Control*>& items, const Rect& inner, int childPadding, int scroll, Container* self)
{
    // Main is the laid-out axis (height when Vertical), cross the other one.
    const int mainSpace = Vertical ? inner.height() : inner.width();
    const int crossSpace = Vertical ? inner.width() : inner.height();
    std::vector<Slot> slots;
    int fixed = 0, stretch = 0;
    for (Control* child : items) {
        if (!child->isVisibleSelf())
            continue;
        if (child->isFloat()) {
            placeFloatIn(self, child);
            continue;
        }
        const Size sz = child->estimateSize({inner.width(), inner.height()});
        const Rect& p = child->padding();
        const int main = Vertical ? sz.cy : sz.cx;
        if (main == 0)
            ++stretch;
        else
            fixed += clampSize(main, Vertical ? child->minHeight() : child->minWidth(),
                               Vertical ? child->maxHeight() : child->maxWidth());
        // Padding counts for every child, stretching ones too.
        fixed += Vertical ? p.top + p.bottom : p.left + p.right;
        slots.push_back({child, sz});
    }
    if (!slots.empty())
        fixed += childPadding * static_cast<int>(slots.size() - 1);
    // Example: mainSpace 100 and fixed 39 with three stretching children leave 61: share 20, extra
    // 1, so the last stretching child gets 21.
    const int remaining = std::max(0, mainSpace - fixed);
    const int share = stretch ? remaining / stretch : 0;
    int extra = stretch ? remaining - share * stretch : 0;  // to the last stretching child
    int seen = 0;
    // Only the vertical direction is offset by the scroll position.
    int cursor = (Vertical ? inner.top : inner.left) - (Vertical ? scroll : 0);
    for (const Slot& slot : slots) {
        Control* child = slot.control;
        const Rect& p = child->padding();
        int main = Vertical ? slot.size.cy : slot.size.cx;
        if (main == 0) {
            main = share;
            if (++seen == stretch)
                main += extra;
        }
        // The clamp runs after sharing, so space a clamp takes away or adds is not passed on to
        // other children.
        main = clampSize(main, Vertical ? child->minHeight() : child->minWidth(),
                         Vertical ? child->maxHeight() : child->maxWidth());
        int cross = Vertical ? slot.size.cx : slot.size.cy;
        // A zero cross size fills the cross space less the child's padding on that axis.
        if (cross == 0)
            cross = crossSpace - (Vertical ? p.left + p.right : p.top + p.bottom);
        cross = clampSize(cross, Vertical ? child->minWidth() : child->minHeight(),
                          Vertical ? child->maxWidth() : child->maxHeight());
        Rect r;
        if (Vertical) {
            cursor += p.top;
            r = {inner.left + p.left, cursor, inner.left + p.left + cross, cursor + main};
            cursor += main + p.bottom + childPadding;
        } else {
            cursor += p.left;
            r = {cursor, inner.top + p.top, cursor + main, inner.top + p.top + cross};
            cursor += main + p.right + childPadding;
        }
        child->setPosition(r, false);
    }
    const int start = Vertical ? inner.top - scroll : inner.left;
    // The extent of the children, paddings included, without the spacing after the last one; 0
    // when nothing was placed.
    return slots.empty() ? 0 : cursor - childPadding - start;
}

}  // namespace

// Children are measured at the given width less the inset, with no height available; a stretching
// child estimates 0, which clampSize turns into its minimum height. Example: children of 30 and
// 40, no paddings, childPadding 5 and inset top and bottom 4 give 8 + 70 + 5 = 83.
Size VerticalLayout::estimateSize(Size available)
{
    if (!autoHeight_)
        return Container::estimateSize(available);
    const int width = givenWidth(available) - inset_.left - inset_.right;
    int height = inset_.top + inset_.bottom, shown = 0;
    for (Control* child : items_) {
        if (!child->isVisibleSelf() || child->isFloat())
            continue;
        const Rect& p = child->padding();
        height += clampSize(child->estimateSize({width, 0}).cy, child->minHeight(), child->maxHeight()) + p.top +
                  p.bottom;
        ++shown;
    }
    if (shown > 1)
        height += childPadding_ * (shown - 1);
    // The width stays the fixed width; the height is at least 1.
    return {fixedSize_.cx, std::max(1, height)};
}

int VerticalLayout::layoutChildren(const Rect& inner)
{
    return layoutLine<true>(items_, inner, childPadding_, scrollY_, this);
}

std::wstring_view HorizontalLayout::className() const
{
    return L"HorizontalLayout";
}

Control* HorizontalLayout::getInterface(std::wstring_view name)
{
    return name == L"HorizontalLayout" ? this : Container::getInterface(name);
}

int HorizontalLayout::layoutChildren(const Rect& inner)
{
    // Horizontal layouts do not scroll; their content height is the
    // tallest child.
    layoutLine<false>(items_, inner, childPadding_, 0, this);
    // Taken from the positions just set, so each child's clamped height and vertical padding
    // count.
    int tallest = 0;
    for (Control* child : items_)
        if (child->isVisibleSelf() && !child->isFloat())
            tallest = std::max(tallest, child->pos().height() + child->padding().top + child->padding().bottom);
    return tallest;
}

}  // namespace DuiLib
