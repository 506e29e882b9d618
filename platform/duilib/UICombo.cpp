/*
 * Implements the combo box and the popup window that shows its items. The combo keeps the selected
 * index and its item controls; dropDown builds a ComboDropWindow whose list copies each item's
 * text and enabled state, and the current selection. A pick in that list closes the popup and
 * calls back into Combo::selectItem, which sends "itemselect" to the combo's window. The combo and
 * the popup point at each other: the combo owns the popup through drop_, and detaches it on
 * destruction so the popup stops calling back.
 */
#include "UICombo.h"

#include "UIManager.h"
#include "UIRender.h"
#include "WindowImplBase.h"

#include <algorithm>

namespace DuiLib {

// The drop-down: a borderless popup holding a list that mirrors the combo's
// items and look. It grabs the pointer; a press outside closes it.
class ComboDropWindow : public WindowImplBase {
public:
    explicit ComboDropWindow(Combo* combo) : combo_(combo) { setPopup(true, true); }

    std::wstring windowClassName() const override { return L"ComboDropWindow"; }

    // Builds a fresh list on each drop-down with fixed white fill, grey one-pixel border and
    // one-pixel inset, so the skin's combo colours do not reach the list.
    Control* createRootControl() override
    {
        list_ = new List;
        list_->listInfo() = combo_->listInfo();
        list_->setBkColor(0xFFFFFFFF);
        list_->setBorderColor(0xFF808080);
        list_->setBorderSize(1);
        list_->setInset({1, 1, 1, 1});
        for (int i = 0; i < combo_->count(); ++i) {
            auto* item = new ListLabelElement;
            Control* source = combo_->itemAt(i);
            item->setText(source->text());
            item->setEnabled(source->isEnabled());
            list_->add(item);
        }
        list_->selectItem(combo_->currentSelection());
        return list_;
    }

    void notify(Notification& n) override
    {
        // Reacts only to selections in its own list, and not at all once the combo has detached.
        if (n.type != L"itemselect" || n.sender != list_ || !combo_)
            return;
        // The combo pointer and index are taken before close(1); the selection is made only after
        // the popup is closed, and without taking focus.
        Combo* combo = combo_;
        const int index = static_cast<int>(n.wParam);
        close(1);
        combo->selectItem(index, false);
    }

    long handleMessage(const Message& msg) override
    {
        const Size client = paintManager().clientSize();
        // A point outside the popup's client area, in either direction, counts as outside; for
        // example x = -5 or y = client.cy.
        const bool outside = msg.pt.x < 0 || msg.pt.y < 0 || msg.pt.x >= client.cx || msg.pt.y >= client.cy;
        if ((msg.type == MessageType::LeftButtonDown || msg.type == MessageType::RightButtonDown) && outside) {
            close(0);
            return 0;
        }
        if (msg.type == MessageType::KeyDown && msg.key == Key::Escape) {
            close(0);
            return 0;
        }
        return WindowImplBase::handleMessage(msg);
    }

    void detach() { combo_ = nullptr; }
    List* list() const { return list_; }

private:
    Combo* combo_;
    List* list_ = nullptr;
};

Combo::Combo()
{
    keyboardEnabled_ = true;
}

// Detaching first makes a popup that outlives this call ignore later "itemselect" notifications
// instead of reaching a destroyed combo.
Combo::~Combo()
{
    if (drop_)
        drop_->detach();
    drop_.reset();
}

std::wstring_view Combo::className() const
{
    return L"Combo";
}

Control* Combo::getInterface(std::wstring_view name)
{
    if (name == L"Combo" || name == L"IListOwner")
        return this;
    return Container::getInterface(name);
}

void Combo::setAttribute(std::wstring_view name, std::wstring_view value)
{
    // List attributes go to info_; "itemtextpadding" also sets the combo's own text padding,
    // unless "textpadding" was set first, which then keeps its value.
    if (info_.setAttribute(name, value)) {
        if (!textPaddingSet_ && name == L"itemtextpadding")
            textPadding_ = info_.textPadding;
    } else if (images_.setAttribute(name, value)) {
    } else if (name == L"textpadding") {
        textPadding_ = parseRect(value);
        textPaddingSet_ = true;
    } else if (name == L"dropboxsize")
        dropBoxSize_ = parseSize(value);
    else if (name == L"textcolor")
        textColor_ = parseColor(value);
    else if (name == L"disabledtextcolor")
        disabledTextColor_ = parseColor(value);
    else {
        Container::setAttribute(name, value);
        return;
    }
    invalidate();
}

void Combo::setManager(PaintManager* manager, Control* parent)
{
    // Leaving a window (null manager) closes any open drop-down first.
    if (!manager)
        closeDropDown();
    Container::setManager(manager, parent);
}

// Skips the container layout, so item positions are never set here.
void Combo::setPosition(const Rect& pos, bool needInvalidate)
{
    // The items are laid out in the drop-down, not here.
    Control::setPosition(pos, needInvalidate);
}

// Hit testing stops at the combo itself; the items are never hit targets.
Control* Combo::findControlAt(Point pt)
{
    return Control::findControlAt(pt);
}

bool Combo::addAt(Control* control, int index)
{
    // Keeps the selected item selected: with current_ = 2, inserting at 1 moves it to 3; with no
    // selection (-1) nothing changes.
    index = std::clamp(index, 0, count());
    if (!Container::addAt(control, index))
        return false;
    if (current_ >= index)
        ++current_;
    reindex(*this);
    invalidate();
    return true;
}

bool Combo::removeAt(int index)
{
    if (!itemAt(index))
        return false;
    Container::removeAt(index);
    current_ = selectionAfterRemoval(current_, index);
    reindex(*this);
    invalidate();
    return true;
}

void Combo::removeAll()
{
    closeDropDown();
    current_ = -1;  // quietly: no "itemselect"
    Container::removeAll();
    invalidate();
}

std::wstring Combo::text() const
{
    Control* item = itemAt(current_);
    return item ? item->text() : std::wstring();
}

// Returns false and sends nothing for a missing or disabled item; returns true without a
// notification when the index is already selected.
bool Combo::selectItem(int index, bool takeFocus)
{
    if (takeFocus)
        setFocus();
    // Any negative index clears the selection quietly and reports false.
    if (index < 0) {
        current_ = -1;
        invalidate();
        return false;
    }
    Control* item = itemAt(index);
    if (!item || !item->isEnabled())
        return false;
    if (index == current_)
        return true;
    const int old = current_;
    current_ = index;
    invalidate();
    // From no selection to item 2 the notification carries wParam 2 and lParam -1.
    if (manager_)
        manager_->sendNotify(this, L"itemselect", static_cast<uintptr_t>(index), old);
    return true;
}

WindowImplBase* Combo::dropWindow() const
{
    return drop_.get();
}

bool Combo::isDroppedDown() const
{
    return drop_ && drop_->isWindow();
}

bool Combo::dropDown()
{
    // Refuses when there is no live owner window or when a drop-down is already open.
    if (!manager_ || !manager_->window() || !manager_->window()->isWindow() || isDroppedDown())
        return false;
    WindowImplBase* owner = manager_->window();
    // Any earlier, already closed popup object is destroyed when replaced here.
    drop_ = std::make_unique<ComboDropWindow>(this);
    const Rect client = owner->windowRect();
    const Font* font = manager_->font(info_.font);
    // Without a fixed item height, a row is the font's line height plus the item padding plus 4;
    // with a 16-pixel line and padding 1,1 that is 22.
    const int itemHeight = info_.itemHeight > 0 ? info_.itemHeight
                                                : font->lineHeight() + info_.textPadding.top + info_.textPadding.bottom + 4;
    const int width = dropBoxSize_.cx > 0 ? dropBoxSize_.cx : pos_.width();
    // An empty combo still gets one row; the +2 is the list's one-pixel border above and below.
    // Ten 22-pixel rows give 222, which the default dropBoxSize height of 150 caps to 150.
    int height = std::max(1, count()) * itemHeight + 2;
    if (dropBoxSize_.cy > 0)
        height = std::min(height, dropBoxSize_.cy);
    // Places the popup just below the combo, left-aligned with it, by adding the combo's position
    // to the owner's window rectangle.
    Rect rect{client.left + pos_.left, client.top + pos_.bottom, 0, 0};
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
    if (!drop_->create(owner, L"", Style::Popup, ExStyle::ToolWindow, rect)) {
        drop_.reset();
        return false;
    }
    drop_->showWindow(true, false);
    invalidate();
    return true;
}

void Combo::closeDropDown()
{
    if (isDroppedDown())
        drop_->close(0);
}

bool Combo::activate()
{
    if (!isVisible() || !isEnabled())
        return false;
    return dropDown();
}

// A disabled combo passes every event on unchanged.
void Combo::handleEvent(UIEvent& event)
{
    if (!isEnabled()) {
        Container::handleEvent(event);
        return;
    }
    switch (event.type) {
    case UIEventType::MouseEnter:
        hot_ = true;
        invalidate();
        return;
    case UIEventType::MouseLeave:
        hot_ = false;
        invalidate();
        return;
    case UIEventType::ButtonDown:
        // A press toggles the drop-down.
        if (isDroppedDown())
            closeDropDown();
        else
            activate();
        return;
    case UIEventType::KeyDown:
        switch (event.key) {
        case Key::Up:
            // Up and Down move by one item; a disabled neighbour stops the move, because
            // selectItem refuses it.
            if (current_ > 0)
                selectItem(current_ - 1);
            return;
        case Key::Down:
            if (current_ + 1 < count())
                selectItem(current_ + 1);
            return;
        case Key::Return:
        case Key::Space:
            activate();
            return;
        // Escape is consumed only while the drop-down is open; otherwise it goes on to the
        // container.
        case Key::Escape:
            if (isDroppedDown()) {
                closeDropDown();
                return;
            }
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
    Container::handleEvent(event);
}

void Combo::paint(PaintContext& context, const Rect& paintRect)
{
    if (pos_.intersect(paintRect).empty())
        return;
    Control::paintBkColor(context);
    Control::paintBkImage(context);
    // images_.paint returning false means there are no state images to draw.
    if (!images_.paint(context, pos_, isEnabled(), isDroppedDown(), hot_, isFocused())) {
        // No skin images: a plain box with an arrow.
        context.fillRect(pos_, isEnabled() ? 0xFFFFFFFF : 0xFFF0F0F0);
        context.drawRect(pos_, 1, hot_ ? 0xFF3399FF : 0xFF8C8C8C);
        const int cx = pos_.right - 10, cy = pos_.top + pos_.height() / 2;
        // Four rows of shrinking width, 7, 5, 3 and 1 pixels, form a downward triangle centred 10
        // pixels from the right edge.
        for (int i = 0; i < 4; ++i)
            context.drawLine({cx - 3 + i, cy - 2 + i}, {cx + 3 - i, cy - 2 + i}, 0xFF404040);
    }
    const Rect area = pos_.deflate(textPadding_);
    Rect textRect = area;
    textRect.right -= 16;  // keep clear of the arrow
    context.drawText(textRect, text(), isEnabled() ? textColor_ : disabledTextColor_, manager_ ? manager_->font(info_.font) : defaultFont(),
                     TextStyle::Left | TextStyle::VCenter | TextStyle::SingleLine | TextStyle::EndEllipsis);
    Control::paintBorder(context);
}

}  // namespace DuiLib
