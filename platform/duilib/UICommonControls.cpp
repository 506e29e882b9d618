/*
 * Implements the basic controls: labels and word-wrapped text, push buttons, options (check or
 * radio buttons) and single-line edits. Label draws its text with a style built from attributes;
 * Button adds hover and press tracking and calls activate on a release inside it or on Space or
 * Return; Option adds a selected state, and options that share a non-empty group name in one
 * window select exclusively through lists the window manager keeps; Edit keeps a caret and an
 * anchor into its text, scrolls horizontally to keep the caret visible, and sends "textchanged"
 * after user edits. Colour attributes left at 0 are treated as not set.
 */
#include "UICommonControls.h"

#include "UIManager.h"
#include "UIRender.h"
#include "WindowImplBase.h"

#include <algorithm>

namespace DuiLib {
namespace {

// Serves both "align" and "valign": each value clears the flags that conflict on its own axis.
// "top" only clears VCenter and Bottom, and an unknown value leaves the style unchanged.
unsigned alignStyle(unsigned style, std::wstring_view value)
{
    if (value == L"left")
        return (style & ~(TextStyle::Center | TextStyle::Right)) | TextStyle::Left;
    if (value == L"center")
        return (style & ~TextStyle::Right) | TextStyle::Center;
    if (value == L"right")
        return (style & ~TextStyle::Center) | TextStyle::Right;
    if (value == L"top")
        return style & ~(TextStyle::VCenter | TextStyle::Bottom);
    if (value == L"vcenter")
        return (style & ~TextStyle::Bottom) | TextStyle::VCenter;
    if (value == L"bottom")
        return (style & ~TextStyle::VCenter) | TextStyle::Bottom;
    return style;
}

}  // namespace

// ---- label ---------------------------------------------------------------------

Label::Label() : textStyle_(TextStyle::Left | TextStyle::VCenter | TextStyle::SingleLine)
{
    keyboardEnabled_ = false;
}

std::wstring_view Label::className() const
{
    return L"Label";
}

Control* Label::getInterface(std::wstring_view name)
{
    return name == L"Label" ? this : Control::getInterface(name);
}

void Label::setTextColor(Color c)
{
    textColor_ = c;
    invalidate();
}

void Label::setDisabledTextColor(Color c)
{
    disabledTextColor_ = c;
    invalidate();
}

void Label::setTextPadding(const Rect& r)
{
    textPadding_ = r;
    invalidate();
}

void Label::setTextStyle(unsigned style)
{
    textStyle_ = style;
    invalidate();
}

void Label::setAttribute(std::wstring_view name, std::wstring_view value)
{
    if (name == L"align" || name == L"valign")
        setTextStyle(alignStyle(textStyle_, value));
    else if (name == L"textcolor")
        setTextColor(parseColor(value));
    else if (name == L"disabledtextcolor")
        setDisabledTextColor(parseColor(value));
    else if (name == L"textpadding")
        setTextPadding(parseRect(value));
    else if (name == L"wordbreak" || name == L"multiline") {
        // Word wrapping and single-line mode exclude each other: turning one on turns the other
        // off.
        if (parseBool(value))
            setTextStyle((textStyle_ & ~TextStyle::SingleLine) | TextStyle::WordBreak);
        else
            setTextStyle((textStyle_ & ~TextStyle::WordBreak) | TextStyle::SingleLine);
    } else if (name == L"endellipsis")
        setTextStyle(parseBool(value) ? textStyle_ | TextStyle::EndEllipsis : textStyle_ & ~TextStyle::EndEllipsis);
    else
        Control::setAttribute(name, value);
}

Color Label::currentTextColor() const
{
    return isEnabled() ? textColor_ : disabledTextColor_;
}

// Only with auto height does the height follow the text; otherwise the base size is kept.
Size Label::estimateSize(Size available)
{
    if (!autoHeight_)
        return Control::estimateSize(available);
    // The wrap width is the given width less the horizontal padding, at least 1; 100 with padding
    // 4 and 4 gives 92.
    const int textWidth = std::max(1, givenWidth(available) - textPadding_.left - textPadding_.right);
    const std::wstring shown = text();
    const bool wraps = (textStyle_ & TextStyle::WordBreak) != 0;
    // Without word break, -1 is passed instead of a width, so the text is measured without a width
    // limit.
    const int textHeight = shown.empty() ? 0 : measureText(shown, resolvedFont(), wraps ? textWidth : -1).cy;
    // a height of 0 would ask to stretch
    return {fixedSize_.cx, std::max(1, textHeight + textPadding_.top + textPadding_.bottom)};
}

void Label::paintText(PaintContext& context)
{
    context.drawText(pos_.deflate(textPadding_), text(), currentTextColor(), resolvedFont(), textStyle_);
}

// A label that wraps and has no VCenter flag, so its text starts at the top.
Text::Text()
{
    textStyle_ = TextStyle::Left | TextStyle::WordBreak;
}

std::wstring_view Text::className() const
{
    return L"Text";
}

Control* Text::getInterface(std::wstring_view name)
{
    return name == L"Text" ? this : Label::getInterface(name);
}

// ---- button ---------------------------------------------------------------------

Button::Button()
{
    textStyle_ = TextStyle::Center | TextStyle::VCenter | TextStyle::SingleLine;
    keyboardEnabled_ = true;
}

std::wstring_view Button::className() const
{
    return L"Button";
}

Control* Button::getInterface(std::wstring_view name)
{
    return name == L"Button" ? this : Label::getInterface(name);
}

void Button::setAttribute(std::wstring_view name, std::wstring_view value)
{
    if (images_.setAttribute(name, value)) {
    } else if (name == L"hottextcolor")
        hotTextColor_ = parseColor(value);
    else if (name == L"pushedtextcolor")
        pushedTextColor_ = parseColor(value);
    else if (name == L"focusedtextcolor")
        focusedTextColor_ = parseColor(value);
    else if (name == L"hotbkcolor")
        hotBkColor_ = parseColor(value);
    else {
        Label::setAttribute(name, value);
        return;
    }
    invalidate();
}

// A disabled button hands every event to the label.
void Button::handleEvent(UIEvent& event)
{
    if (!isEnabled()) {
        Label::handleEvent(event);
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
    // A double click presses the button just like a first press.
    case UIEventType::DoubleClick:
        captured_ = true;
        pushed_ = true;
        invalidate();
        return;
    case UIEventType::MouseMove:
        // While captured, the pushed look follows the pointer: leaving the button unpushes it,
        // coming back pushes it again.
        if (captured_) {
            const bool inside = pos_.contains(event.pt);
            if (inside != pushed_) {
                pushed_ = inside;
                invalidate();
            }
        }
        return;
    case UIEventType::ButtonUp:
        // Activates only when the release is inside the button, so dragging off and letting go
        // cancels the click.
        if (captured_) {
            captured_ = false;
            const bool inside = pos_.contains(event.pt);
            pushed_ = false;
            invalidate();
            if (inside)
                activate();
        }
        return;
    case UIEventType::KeyDown:
        if (event.key == Key::Space || event.key == Key::Return) {
            activate();
            return;
        }
        break;
    default:
        break;
    }
    Label::handleEvent(event);
}

void Button::paintStatusImage(PaintContext& context)
{
    // The hover fill is skipped while pushed, when disabled, or when no colour is set (0).
    if (hot_ && !pushed_ && isEnabled() && hotBkColor_)
        context.fillRect(pos_, hotBkColor_);
    images_.paint(context, pos_, isEnabled(), pushed_, hot_, isFocused());
}

void Button::paintText(PaintContext& context)
{
    Color color = currentTextColor();
    if (isEnabled()) {
        // Colour precedence when enabled: pushed, then hot, then focused, each only if set;
        // otherwise the normal or disabled colour.
        if (pushed_ && pushedTextColor_)
            color = pushedTextColor_;
        else if (hot_ && hotTextColor_)
            color = hotTextColor_;
        else if (isFocused() && focusedTextColor_)
            color = focusedTextColor_;
    }
    context.drawText(pos_.deflate(textPadding_), text(), color, resolvedFont(), textStyle_);
}

// ---- option ---------------------------------------------------------------------

Option::~Option()
{
    // Leaves its group so the window's group list keeps no pointer to a destroyed option.
    if (manager_)
        manager_->removeOptionFromGroup(this);
}

std::wstring_view Option::className() const
{
    return L"Option";
}

Control* Option::getInterface(std::wstring_view name)
{
    return name == L"Option" ? this : Button::getInterface(name);
}

void Option::setAttribute(std::wstring_view name, std::wstring_view value)
{
    // "selected" from markup sends no notification.
    if (name == L"group")
        setGroup(std::wstring(value));
    else if (name == L"selected")
        selected(parseBool(value), false);
    else if (name == L"selectedimage")
        selectedImage_ = value;
    else if (name == L"selectedhotimage")
        selectedHotImage_ = value;
    else if (name == L"selectedtextcolor")
        selectedTextColor_ = parseColor(value);
    else if (name == L"selectedbkcolor")
        selectedBkColor_ = parseColor(value);
    else {
        Button::setAttribute(name, value);
        return;
    }
    invalidate();
}

void Option::setManager(PaintManager* manager, Control* parent)
{
    // Moving to another window removes the option from the old window's group first.
    if (manager_ && manager_ != manager)
        manager_->removeOptionFromGroup(this);
    Button::setManager(manager, parent);
    if (manager_) {
        manager_->addOptionToGroup(this);
        // Joining a window where the group already has a selected option:
        // the newcomer's selection wins, quietly.
        if (selected_)
            unselectOthers();
    }
}

void Option::setGroup(std::wstring group)
{
    // Leaves the group under the old name before renaming, then joins the new one.
    if (manager_)
        manager_->removeOptionFromGroup(this);
    group_ = std::move(group);
    if (manager_)
        manager_->addOptionToGroup(this);
}

void Option::selected(bool selected, bool notify)
{
    // Setting the current state again does nothing and sends nothing.
    if (selected_ == selected)
        return;
    selected_ = selected;
    if (selected_)
        unselectOthers();  // only the newly selected one reports
    invalidate();
    if (notify && manager_)
        manager_->sendNotify(this, L"selectchanged", selected_ ? 1 : 0);
}

// Clears the others' flag directly rather than through selected(), so they send no notification
// and do not recurse; an option without a group name affects no other option.
void Option::unselectOthers()
{
    if (!manager_ || group_.empty())
        return;
    for (Option* other : manager_->optionGroup(group_))
        if (other != this && other->selected_) {
            other->selected_ = false;
            other->invalidate();
        }
}

bool Option::activate()
{
    if (!Button::activate())
        return false;
    // A grouped option only ever selects, so clicking a selected radio keeps it selected; an
    // ungrouped one toggles like a check box.
    if (!group_.empty())
        selected(true);
    else
        selected(!selected_);
    return true;
}

void Option::paintStatusImage(PaintContext& context)
{
    // For a selected option, the disabled image, then the selected hot image, then the selected
    // image are tried in turn; the first that draws wins, and if none does the button's state
    // images are used.
    if (selected_) {
        if (selectedBkColor_)
            context.fillRect(pos_, selectedBkColor_);
        if (!isEnabled() && drawImage(context, images_.disabled))
            return;
        if (hot_ && drawImage(context, selectedHotImage_))
            return;
        if (drawImage(context, selectedImage_))
            return;
    }
    Button::paintStatusImage(context);
}

void Option::paintText(PaintContext& context)
{
    if (selected_ && selectedTextColor_ && isEnabled()) {
        context.drawText(pos_.deflate(textPadding_), text(), selectedTextColor_, resolvedFont(), textStyle_);
        return;
    }
    Button::paintText(context);
}

// ---- edit -------------------------------------------------------------------------

Edit::Edit()
{
    keyboardEnabled_ = true;
    textPadding_ = {3, 1, 3, 1};
    // No background colour by default, so nativeBkColor_ can show.
    bkColor_ = 0;
}

std::wstring_view Edit::className() const
{
    return L"Edit";
}

Control* Edit::getInterface(std::wstring_view name)
{
    return name == L"Edit" ? this : Label::getInterface(name);
}

void Edit::setAttribute(std::wstring_view name, std::wstring_view value)
{
    if (name == L"readonly")
        setReadOnly(parseBool(value));
    else if (name == L"maxchar")
        setMaxChar(parseInt(value));
    else if (name == L"nativebkcolor")
        nativeBkColor_ = parseColor(value);
    else if (!images_.setAttribute(name, value))
        Label::setAttribute(name, value);
    // Invalidates after every attribute, including those passed on to the label.
    invalidate();
}

void Edit::setText(std::wstring text)
{
    // Text longer than a positive maxChar_ is cut to maxChar_ characters; 0 or less means no
    // limit.
    if (maxChar_ > 0 && static_cast<int>(text.size()) > maxChar_)
        text.resize(static_cast<size_t>(maxChar_));
    Label::setText(std::move(text));
    // Setting text collapses the selection to the end and scrolls to it; no "textchanged" is sent.
    caret_ = anchor_ = static_cast<int>(text_.size());
    scrollX_ = 0;
    scrollToCaret();
}

void Edit::setSelection(int start, int end)
{
    const int n = static_cast<int>(text_.size());
    anchor_ = std::clamp(start, 0, n);
    // An end below zero means the end of the text, so (0, -1) selects everything; both ends are
    // clamped into the text.
    caret_ = std::clamp(end < 0 ? n : end, 0, n);
    scrollToCaret();
    invalidate();
}

std::wstring Edit::selectedText() const
{
    return text_.substr(static_cast<size_t>(selectionStart()), static_cast<size_t>(selectionEnd() - selectionStart()));
}

void Edit::replaceSelection(std::wstring_view text)
{
    const int start = selectionStart();
    std::wstring insert(text);
    if (maxChar_ > 0) {
        // Room is the limit less the text that stays: maxChar_ 10, 8 characters with 2 selected
        // gives 4, so inserting six characters keeps only the first four. Negative room inserts
        // nothing.
        const int room = maxChar_ - (static_cast<int>(text_.size()) - (selectionEnd() - start));
        if (room < static_cast<int>(insert.size()))
            insert.resize(static_cast<size_t>(std::max(0, room)));
    }
    // Replaces and collapses the selection after the insert; callers send "textchanged"
    // themselves.
    text_.replace(static_cast<size_t>(start), static_cast<size_t>(selectionEnd() - start), insert);
    caret_ = anchor_ = start + static_cast<int>(insert.size());
    scrollToCaret();
    invalidate();
}

Rect Edit::textArea() const
{
    return pos_.deflate(textPadding_);
}

int Edit::indexAt(Point pt) const
{
    // Turns a client x into a text x by removing the text area's left edge and adding the
    // horizontal scroll.
    return textIndexFromX(text_, resolvedFont(), pt.x - textArea().left + scrollX_);
}

void Edit::moveCaret(int to, bool extend)
{
    caret_ = std::clamp(to, 0, static_cast<int>(text_.size()));
    // With extend the anchor stays put, so the selection grows or shrinks from it.
    if (!extend)
        anchor_ = caret_;
    scrollToCaret();
    invalidate();
}

// Keeps the caret inside [scrollX_, scrollX_ + width - 1]: with width 100, caret at x 150 and
// scrollX_ 0, scrollX_ becomes 51. Nothing changes while the text area has no width.
void Edit::scrollToCaret()
{
    const int width = textArea().width();
    if (width <= 0)
        return;
    const int x = textXFromIndex(text_, resolvedFont(), caret_);
    if (x - scrollX_ > width - 1)
        scrollX_ = x - width + 1;
    if (x < scrollX_)
        scrollX_ = x;
    if (scrollX_ < 0)
        scrollX_ = 0;
}

void Edit::changed()
{
    if (manager_)
        manager_->sendNotify(this, L"textchanged");
}

void Edit::handleEvent(UIEvent& event)
{
    if (!isEnabled()) {
        Label::handleEvent(event);
        return;
    }
    const bool shift = event.modifiers & ModShift;
    const bool control = event.modifiers & ModControl;
    switch (event.type) {
    case UIEventType::MouseEnter:
        hot_ = true;
        invalidate();
        return;
    case UIEventType::MouseLeave:
        hot_ = false;
        invalidate();
        return;
    case UIEventType::SetFocus:
    case UIEventType::KillFocus:
        // Losing focus collapses the selection onto the caret; gaining it only repaints.
        if (event.type == UIEventType::KillFocus)
            anchor_ = caret_;
        invalidate();
        return;
    case UIEventType::ButtonDown:
        moveCaret(indexAt(event.pt), shift);
        // Dragging lasts until the next ButtonUp; moves in between extend the selection.
        dragging_ = true;
        return;
    case UIEventType::DoubleClick:
        setSelection(0, -1);
        return;
    case UIEventType::MouseMove:
        if (dragging_)
            moveCaret(indexAt(event.pt), true);
        return;
    case UIEventType::ButtonUp:
        dragging_ = false;
        return;
    case UIEventType::KeyDown:
        switch (event.key) {
        case Key::Left:
            // Without Shift, an existing selection collapses to its left or right edge instead of
            // moving the caret.
            if (!shift && selectionStart() != selectionEnd())
                moveCaret(selectionStart(), false);
            else
                moveCaret(caret_ - 1, shift);
            return;
        case Key::Right:
            if (!shift && selectionStart() != selectionEnd())
                moveCaret(selectionEnd(), false);
            else
                moveCaret(caret_ + 1, shift);
            return;
        case Key::Home:
            moveCaret(0, shift);
            return;
        case Key::End:
            moveCaret(static_cast<int>(text_.size()), shift);
            return;
        case Key::Back:
        case Key::Delete:
            if (readOnly_)
                return;
            // With no selection, the anchor is moved one character back (Backspace) or forward
            // (Delete), so replaceSelection removes that character; at either end of the text
            // nothing happens.
            if (selectionStart() == selectionEnd()) {
                const int other = event.key == Key::Back ? caret_ - 1 : caret_ + 1;
                if (other < 0 || other > static_cast<int>(text_.size()))
                    return;
                anchor_ = other;
            }
            replaceSelection(L"");
            changed();
            return;
        case Key::Return:
            if (manager_)
                manager_->sendNotify(this, L"return");
            return;
        default:
            break;
        }
        // Keys not handled above reach the Ctrl shortcuts; anything left falls through to the
        // label.
        if (control) {
            switch (event.key) {
            case 'A':
                setSelection(0, -1);
                return;
            case 'C':
                if (selectionStart() != selectionEnd())
                    PaintManager::setClipboardText(selectedText());
                return;
            case 'X':
                if (selectionStart() != selectionEnd() && !readOnly_) {
                    PaintManager::setClipboardText(selectedText());
                    replaceSelection(L"");
                    changed();
                }
                return;
            case 'V':
                if (!readOnly_) {
                    std::wstring pasted = PaintManager::clipboardText();
                    // One line: a pasted line break ends the text.
                    pasted = pasted.substr(0, pasted.find_first_of(L"\r\n"));
                    // An empty paste with no selection changes nothing and sends no notification.
                    if (!pasted.empty() || selectionStart() != selectionEnd()) {
                        replaceSelection(pasted);
                        changed();
                    }
                }
                return;
            default:
                break;
            }
        }
        break;
    case UIEventType::Char:
        // Control characters come as key presses; Ctrl+letter arrives here
        // as a control character too and is ignored.
        if (event.character < 32 || event.character == 127 || readOnly_ || control)
            return;
        {
            const std::wstring before = text_;
            replaceSelection(std::wstring(1, event.character));
            // Notifies only if the text actually changed; with a full maxChar_ the character is
            // dropped silently.
            if (text_ != before)
                changed();
        }
        return;
    default:
        break;
    }
    Label::handleEvent(event);
}

void Edit::paintStatusImage(PaintContext& context)
{
    // State images, when present, replace the native fill; that fill is used only when no ordinary
    // background colour is set.
    if (images_.paint(context, pos_, isEnabled(), false, hot_, isFocused()))
        return;
    if (nativeBkColor_ && !bkColor_)
        context.fillRect(pos_, nativeBkColor_);
}

void Edit::paintText(PaintContext& context)
{
    const Rect area = textArea();
    if (area.empty())
        return;
    const Font* font = resolvedFont();
    context.pushClip(area);
    const int lineHeight = font->lineHeight();
    // The single line is centred vertically; the same top serves the selection fill and the caret.
    const int top = area.top + (area.height() - lineHeight) / 2;
    // The selection is shown only while focused, matching the collapse on KillFocus.
    if (isFocused() && selectionStart() != selectionEnd()) {
        const int x0 = textXFromIndex(text_, font, selectionStart()) - scrollX_;
        const int x1 = textXFromIndex(text_, font, selectionEnd()) - scrollX_;
        context.fillRect({area.left + x0, top, area.left + x1, top + lineHeight}, selectionColor_);
    }
    // The rectangle starts scrollX_ to the left and reaches far past the right edge, so drawText
    // lays out the whole line and the pushed clip cuts it to the text area.
    const Rect textRect{area.left - scrollX_, area.top, area.right + 10000, area.bottom};
    context.drawText(textRect, text_, currentTextColor(), font, TextStyle::Left | TextStyle::VCenter | TextStyle::SingleLine);
    if (isFocused()) {
        const int x = area.left + textXFromIndex(text_, font, caret_) - scrollX_;
        // The caret is a one-pixel black bar, and the IME spot sits just below it.
        context.fillRect({x, top, x + 1, top + lineHeight}, 0xFF000000);
        if (manager_ && manager_->window())
            manager_->window()->setImeSpot({x, top + lineHeight});
    }
    context.popClip();
}

}  // namespace DuiLib
