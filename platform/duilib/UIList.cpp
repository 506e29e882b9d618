/*
 * Implements the item look attributes, the behaviour both list element kinds share, the two
 * element kinds themselves and the List control with its selection, keyboard moves and scrolling.
 * Elements reach their list through an owner pointer and an index; List refreshes both with
 * reindex after every insertion or removal. The selection is current_ alone in single mode. In
 * multi mode it is a per-index marked_ vector kept parallel to the items, with anchor_ as the
 * start of Shift ranges. ensureVisible on a list with no size yet is stored, and the next
 * setPosition carries it out.
 */
#include "UIList.h"

#include "UIManager.h"
#include "UIRender.h"

#include <algorithm>

namespace DuiLib {

// itemalign only changes the horizontal bits, so the vertical centring and single line stay in
// force.
ListInfo::ListInfo() : textStyle(TextStyle::Left | TextStyle::VCenter | TextStyle::SingleLine) {}

bool ListInfo::setAttribute(std::wstring_view name, std::wstring_view value)
{
    if (name == L"itemfont")
        font = parseInt(value);
    else if (name == L"itemtextpadding")
        textPadding = parseRect(value);
    else if (name == L"itemalign") {
        // Both horizontal flags are cleared first, so the last itemalign wins; "left" or any other
        // value leaves the Left flag from the constructor.
        textStyle &= ~(TextStyle::Center | TextStyle::Right);
        if (value == L"center")
            textStyle |= TextStyle::Center;
        else if (value == L"right")
            textStyle |= TextStyle::Right;
    } else if (name == L"itemtextcolor")
        textColor = parseColor(value);
    else if (name == L"itembkcolor")
        bkColor = parseColor(value);
    else if (name == L"itemselectedtextcolor")
        selectedTextColor = parseColor(value);
    else if (name == L"itemselectedbkcolor")
        selectedBkColor = parseColor(value);
    else if (name == L"itemhottextcolor")
        hotTextColor = parseColor(value);
    else if (name == L"itemhotbkcolor")
        hotBkColor = parseColor(value);
    else if (name == L"itemdisabledtextcolor")
        disabledTextColor = parseColor(value);
    else if (name == L"itemdisabledbkcolor")
        disabledBkColor = parseColor(value);
    else if (name == L"itembkimage")
        bkImage = value;
    else if (name == L"itemselectedimage")
        selectedImage = value;
    else if (name == L"itemhotimage")
        hotImage = value;
    else if (name == L"itemdisabledimage")
        disabledImage = value;
    else if (name == L"itemheight")
        itemHeight = parseInt(value);
    else
        return false;
    // True tells List::setAttribute that the name was an item attribute, so it repaints instead of
    // passing the name on to the layout.
    return true;
}

// ---- items ---------------------------------------------------------------------

bool ListItem::isHot() const
{
    // True when the hot control is this element or any of its descendants, so a container item
    // keeps its hot look while the mouse is over one of its children.
    PaintManager* manager = self_.manager();
    if (!manager)
        return false;
    for (Control* c = manager->hotControl(); c; c = c->parent())
        if (c == &self_)
            return true;
    return false;
}

bool ListItem::handleItemEvent(UIEvent& event)
{
    // A disabled element reports the event unused, so the element's base class handles it.
    if (!self_.isEnabled())
        return false;
    switch (event.type) {
    case UIEventType::ButtonDown:
        // An element outside any list still reports the press as used.
        if (owner_)
            owner_->itemPressed(index_, event.modifiers);
        return true;
    case UIEventType::DoubleClick:
        if (owner_) {
            // Owner and index are copied first: the itemPressed notification may lead to the
            // item's removal, and List::removeAt resets owner_ and index_ to null and -1.
            ListOwner* owner = owner_;
            const int index = index_;
            owner->itemPressed(index, event.modifiers);
            owner->itemActivated(index);
        }
        return true;
    case UIEventType::MouseEnter:
    case UIEventType::MouseLeave:
        // A repaint is enough here because isHot reads the manager's hot control at paint time.
        self_.invalidate();
        return true;
    default:
        return false;
    }
}

// Precedence is disabled, then selected, then hot, then normal. The state's colour always replaces
// the normal one. Its image replaces bkImage only when it is set. A zero colour skips the fill, so
// a disabled item with disabledBkColor 0 gets no fill even when bkColor is set.
void ListItem::paintItemBackground(PaintContext& context)
{
    if (!owner_)
        return;
    const ListInfo& info = owner_->listInfo();
    const Rect& r = self_.pos();
    Color bk = info.bkColor;
    const std::wstring* image = &info.bkImage;
    if (!self_.isEnabled()) {
        bk = info.disabledBkColor;
        if (!info.disabledImage.empty())
            image = &info.disabledImage;
    } else if (isSelected()) {
        bk = info.selectedBkColor;
        if (!info.selectedImage.empty())
            image = &info.selectedImage;
    } else if (isHot()) {
        bk = info.hotBkColor;
        if (!info.hotImage.empty())
            image = &info.hotImage;
    }
    if (bk)
        context.fillRect(r, bk);
    if (!image->empty())
        context.drawImage(r, *image);
}

Color ListItem::itemTextColor() const
{
    // Without an owner the text is opaque black. Otherwise the same precedence as the background
    // applies.
    if (!owner_)
        return 0xFF000000;
    const ListInfo& info = owner_->listInfo();
    if (!self_.isEnabled())
        return info.disabledTextColor;
    if (isSelected())
        return info.selectedTextColor;
    if (isHot())
        return info.hotTextColor;
    return info.textColor;
}

// The element hands itself, as a Control, to its ListItem base, so the shared item code can read
// its state and position.
ListLabelElement::ListLabelElement() : ListItem(static_cast<Control&>(*this)) {}

std::wstring_view ListLabelElement::className() const
{
    return L"ListLabelElement";
}

Control* ListLabelElement::getInterface(std::wstring_view name)
{
    if (name == L"ListLabelElement" || name == L"ListElement" || name == L"ListItem")
        return this;
    return Control::getInterface(name);
}

Size ListLabelElement::estimateSize(Size available)
{
    // Height precedence is the element's own fixed height, then the list's itemheight, then the
    // font line plus the vertical text padding plus 4. For example, a 16-pixel line with padding
    // 4,0,4,0 gives 20. A width of 0 means stretch.
    if (fixedSize_.cy > 0)
        return fixedSize_;
    const ListInfo* info = owner_ ? &owner_->listInfo() : nullptr;
    if (info && info->itemHeight > 0)
        return {fixedSize_.cx, info->itemHeight};
    // Inside a list the list's itemfont is used, otherwise the element's own font; the default
    // font is used when there is no manager.
    const Font* font = manager_ ? manager_->font(info ? info->font : font_) : defaultFont();
    const Rect pad = info ? info->textPadding : Rect{};
    (void)available;
    return {fixedSize_.cx, font->lineHeight() + pad.top + pad.bottom + 4};
}

void ListLabelElement::handleEvent(UIEvent& event)
{
    if (!handleItemEvent(event))
        Control::handleEvent(event);
}

void ListLabelElement::paint(PaintContext& context, const Rect& paintRect)
{
    if (pos_.intersect(paintRect).empty())
        return;
    paintItemBackground(context);
    const ListInfo* info = owner_ ? &owner_->listInfo() : nullptr;
    const Font* font = manager_ ? manager_->font(info ? info->font : font_) : defaultFont();
    // The text goes inside the rectangle shrunk by the list's text padding, in the colour for the
    // item's state.
    context.drawText(pos_.deflate(info ? info->textPadding : Rect{}), text(), itemTextColor(), font,
                     info ? info->textStyle : TextStyle::VCenter | TextStyle::SingleLine);
}

ListContainerElement::ListContainerElement() : ListItem(static_cast<Control&>(*this)) {}

std::wstring_view ListContainerElement::className() const
{
    return L"ListContainerElement";
}

Control* ListContainerElement::getInterface(std::wstring_view name)
{
    if (name == L"ListContainerElement" || name == L"ListElement" || name == L"ListItem")
        return this;
    return Container::getInterface(name);
}

Size ListContainerElement::estimateSize(Size available)
{
    if (fixedSize_.cy > 0)
        return fixedSize_;
    (void)available;
    // Children do not affect the height: without a fixed height a container item is 20 pixels
    // tall.
    return {fixedSize_.cx, 20};
}

void ListContainerElement::handleEvent(UIEvent& event)
{
    // Presses, double clicks and hover go to the item code first; everything else goes to the
    // container.
    if (!handleItemEvent(event))
        Container::handleEvent(event);
}

void ListContainerElement::paint(PaintContext& context, const Rect& paintRect)
{
    if (pos_.intersect(paintRect).empty())
        return;
    // The item background is drawn first, so the children paint over it.
    paintItemBackground(context);
    Container::paint(context, paintRect);
}

// ---- list ----------------------------------------------------------------------

List::List()
{
    enableScrollBar(true);
}

std::wstring_view List::className() const
{
    return L"List";
}

Control* List::getInterface(std::wstring_view name)
{
    // The list also answers to its interface names, so code holding a Control can reach the list
    // and owner methods.
    if (name == L"List" || name == L"IList" || name == L"IListOwner")
        return this;
    return VerticalLayout::getInterface(name);
}

void List::setAttribute(std::wstring_view name, std::wstring_view value)
{
    // Items read info_ when they paint, so a repaint of the list applies any item attribute to
    // every item.
    if (info_.setAttribute(name, value))
        invalidate();
    else if (name == L"multiselect")
        setMultiSelect(parseBool(value));
    else
        VerticalLayout::setAttribute(name, value);
}

void List::setMultiSelect(bool multi)
{
    multiSelect_ = multi;
    // A mode switch discards all marks. In multi mode the current item then becomes the only mark;
    // in single mode setMarked does nothing.
    marked_.assign(items_.size(), 0);
    if (current_ >= 0)
        setMarked(current_, true);
}

void ListOwner::reindex(Container& items)
{
    // The index counts every child, list item or not, so each item's index matches its itemAt
    // position.
    for (int i = 0; i < items.count(); ++i)
        if (auto* item = dynamic_cast<ListItem*>(items.itemAt(i)))
            item->setOwner(this, i);
}

bool List::addAt(Control* control, int index)
{
    // Out-of-range positions are clamped: -1 inserts at the front and any index past the end
    // appends.
    index = std::clamp(index, 0, count());
    if (!VerticalLayout::addAt(control, index))
        return false;
    if (multiSelect_)
        marked_.insert(marked_.begin() + index, 0);
    // The selection follows its item. For example, with current 2, inserting at 1 or at 2 moves it
    // to 3.
    if (current_ >= index)
        ++current_;
    // Every item after the insertion point has moved, so all indices are handed out again.
    reindex(*this);
    return true;
}

bool List::removeAt(int index)
{
    if (!itemAt(index))
        return false;
    // The element is detached from the list before the layout removes it.
    if (auto* item = dynamic_cast<ListItem*>(itemAt(index)))
        item->setOwner(nullptr, -1);
    VerticalLayout::removeAt(index);
    if (multiSelect_ && index < static_cast<int>(marked_.size()))
        marked_.erase(marked_.begin() + index);
    // With selection 3, removing item 1 gives 2, and removing item 3 gives -1 with no itemselect
    // notification.
    current_ = selectionAfterRemoval(current_, index);  // a removed selection goes quietly
    reindex(*this);
    return true;
}

void List::removeAll()
{
    for (Control* c : items_)
        if (auto* item = dynamic_cast<ListItem*>(c))
            item->setOwner(nullptr, -1);
    // Ownership, selection, anchor and marks are all reset without any notification.
    current_ = -1;
    anchor_ = -1;
    marked_.clear();
    VerticalLayout::removeAll();
}

bool List::isItemSelected(int index) const
{
    // In multi mode only the marks count, and current_ alone selects nothing; in single mode -1
    // never matches a valid index.
    if (multiSelect_)
        return index >= 0 && index < static_cast<int>(marked_.size()) && marked_[static_cast<size_t>(index)];
    return index >= 0 && index == current_;
}

std::vector<int> List::selectedIndices() const
{
    std::vector<int> out;
    for (int i = 0; i < count(); ++i)
        if (isItemSelected(i))
            out.push_back(i);
    return out;
}

void List::setMarked(int index, bool marked)
{
    if (!multiSelect_)
        return;
    // Resizing pads with zeros, so items added while marked_ was shorter start unmarked.
    marked_.resize(items_.size(), 0);
    if (index >= 0 && index < static_cast<int>(marked_.size()))
        marked_[static_cast<size_t>(index)] = marked ? 1 : 0;
}

bool List::selectItem(int index, bool takeFocus)
{
    // A negative index clears the current item and every mark but leaves anchor_, and it returns
    // false.
    if (index < 0) {
        // Clearing the selection is quiet.
        if (current_ >= 0)
            if (Control* old = itemAt(current_))
                old->invalidate();
        current_ = -1;
        if (multiSelect_)
            marked_.assign(items_.size(), 0);
        return false;
    }
    Control* item = itemAt(index);
    // Only enabled list items can be selected; any other target is refused with false and nothing
    // changes.
    if (!item || !dynamic_cast<ListItem*>(item) || !item->isEnabled())
        return false;
    if (multiSelect_) {
        // In multi mode a selection made in code leaves this item as the only mark.
        marked_.assign(items_.size(), 0);
        setMarked(index, true);
        invalidate();
    }
    anchor_ = index;
    // Choosing the current item again sends nothing and does not scroll; at most it takes the
    // focus.
    if (index == current_) {
        if (takeFocus)
            item->setFocus();
        return true;
    }
    const int old = current_;
    if (Control* previous = itemAt(old))
        previous->invalidate();
    current_ = index;
    item->invalidate();
    ensureVisible(index);
    if (takeFocus)
        item->setFocus();
    // The notification carries the new index as wParam and the old one, possibly -1, as lParam.
    if (manager_)
        manager_->sendNotify(this, L"itemselect", static_cast<uintptr_t>(index), old);
    return true;
}

void List::itemPressed(int index, unsigned modifiers)
{
    // A plain press, or any press in single mode, behaves like selectItem with focus.
    if (!multiSelect_ || !(modifiers & (ModControl | ModShift))) {
        selectItem(index, true);
        return;
    }
    // Shift with an anchor replaces the marks with the inclusive range and keeps the anchor. For
    // example, anchor 2 and a Shift press on 5 marks 2 to 5. Ctrl, or Shift with no anchor,
    // toggles the one item and moves the anchor to it.
    if (modifiers & ModShift && anchor_ >= 0) {
        marked_.assign(items_.size(), 0);
        for (int i = std::min(anchor_, index); i <= std::max(anchor_, index); ++i)
            setMarked(i, true);
    } else {
        setMarked(index, !isItemSelected(index));
        anchor_ = index;
    }
    invalidate();
    const int old = current_;
    // Unlike selectItem, this path sends itemselect on every press, even when current_ was already
    // index, and it neither scrolls nor takes the focus.
    current_ = index;
    if (manager_)
        manager_->sendNotify(this, L"itemselect", static_cast<uintptr_t>(index), old);
}

void List::itemActivated(int index)
{
    if (manager_)
        manager_->sendNotify(this, L"itemactivate", static_cast<uintptr_t>(index));
}

void List::ensureVisible(int index)
{
    Control* item = itemAt(index);
    if (!item || !scrollEnabled_)
        return;
    // A list not laid out yet (a window filling it before it shows) has no
    // height: every item would lie below it, and the scroll kept from that
    // would hide its first rows.
    visibleOnLayout_ = pos_.empty() ? index : -1;
    // A deferred request returns here; List::setPosition repeats the call once the list has a
    // size.
    if (visibleOnLayout_ >= 0)
        return;
    // Relaying out with the current rectangle updates the item positions after recent insertions.
    // visibleOnLayout_ is -1 here, so List::setPosition does not come back into this method.
    if (manager_)
        setPosition(pos_, false);  // positions are current before scrolling to them
    const Rect view = innerRect();
    const Rect& r = item->pos();
    // If the view's top is at 100 and the item's top at 80, the list scrolls up by 20; if the
    // item's bottom is at 230 and the view's bottom at 200, it scrolls down by 30.
    if (r.top < view.top)
        setScrollPos(scrollY_ - (view.top - r.top));
    else if (r.bottom > view.bottom)
        setScrollPos(scrollY_ + (r.bottom - view.bottom));
}

void List::setPosition(const Rect& pos, bool needInvalidate)
{
    VerticalLayout::setPosition(pos, needInvalidate);
    // ensureVisible resets visibleOnLayout_ to -1 once the list has a size, so a deferred request
    // runs only once.
    if (visibleOnLayout_ >= 0 && !pos_.empty())
        ensureVisible(visibleOnLayout_);
}

void List::handleEvent(UIEvent& event)
{
    if (event.type == UIEventType::KeyDown && isEnabled()) {
        int target = -1;
        // With no selection (current_ -1), Up, Down and Prior all give 0 and Next gives 9, clamped
        // to the last item. Up on item 0 gives 0 again, which selectItem treats as a reselection
        // and does not notify.
        switch (event.key) {
        case Key::Up: target = std::max(0, current_ - 1); break;
        case Key::Down: target = std::min(count() - 1, current_ + 1); break;
        case Key::Home: target = 0; break;
        case Key::End: target = count() - 1; break;
        case Key::Prior: target = std::max(0, current_ - 10); break;
        case Key::Next: target = std::min(count() - 1, current_ + 10); break;
        default: break;
        }
        // A navigation key is consumed even when selectItem refuses a disabled target. In multi
        // mode the target becomes the only mark. With no items the key falls through to the
        // layout.
        if (target >= 0 && count() > 0) {
            selectItem(target, false);
            return;
        }
    }
    VerticalLayout::handleEvent(event);
}

}  // namespace DuiLib
