// Labels, text, buttons, options (check boxes and radio buttons) and the
// single-line edit.
#pragma once

#include "UIControl.h"

#include <algorithm>

namespace DuiLib {

class Label : public Control {
public:
    Label();
    std::wstring_view className() const override;
    Control* getInterface(std::wstring_view name) override;
    void setAttribute(std::wstring_view name, std::wstring_view value) override;
    // With "autoheight", the height of the text laid out (wrapped, when the
    // label wraps) in the width the layout gives, text padding included.
    Size estimateSize(Size available) override;

    Color textColor() const { return textColor_; }
    void setTextColor(Color c);
    void setDisabledTextColor(Color c);
    const Rect& textPadding() const { return textPadding_; }
    void setTextPadding(const Rect& r);
    unsigned textStyle() const { return textStyle_; }
    void setTextStyle(unsigned style);

protected:
    void paintText(PaintContext& context) override;
    Color currentTextColor() const;

    Color textColor_ = 0xFF000000;
    Color disabledTextColor_ = 0xFFA7A6AA;
    Rect textPadding_;
    unsigned textStyle_;
};

// A label whose text wraps at word boundaries.
class Text : public Label {
public:
    Text();
    std::wstring_view className() const override;
    Control* getInterface(std::wstring_view name) override;
};

class Button : public Label {
public:
    Button();
    std::wstring_view className() const override;
    Control* getInterface(std::wstring_view name) override;
    void setAttribute(std::wstring_view name, std::wstring_view value) override;
    void handleEvent(UIEvent& event) override;

    bool isHot() const { return hot_; }
    bool isPushed() const { return pushed_; }

protected:
    void paintStatusImage(PaintContext& context) override;
    void paintText(PaintContext& context) override;

    StateImages images_;
    Color hotTextColor_ = 0, pushedTextColor_ = 0, focusedTextColor_ = 0, hotBkColor_ = 0;
    bool hot_ = false;
    bool pushed_ = false;    // pressed and the pointer inside
    bool captured_ = false;  // pressed, pointer anywhere
};

// A check box (no group: a click toggles it) or a radio button (a group: a
// click selects it and unselects the others of the group in the window).
// A state change made while the option is in a window sends
// "selectchanged"; in a group only the newly selected option sends it.
class Option : public Button {
public:
    ~Option() override;
    std::wstring_view className() const override;
    Control* getInterface(std::wstring_view name) override;
    void setAttribute(std::wstring_view name, std::wstring_view value) override;
    void setManager(PaintManager* manager, Control* parent) override;
    bool activate() override;

    const std::wstring& group() const { return group_; }
    void setGroup(std::wstring group);
    bool isSelected() const { return selected_; }
    // notify false: change the state without "selectchanged".
    void selected(bool selected, bool notify = true);

protected:
    void paintStatusImage(PaintContext& context) override;
    void paintText(PaintContext& context) override;
    // Unselects the other options of the group, quietly.
    void unselectOthers();

    std::wstring group_;
    bool selected_ = false;
    std::wstring selectedImage_, selectedHotImage_;
    Color selectedTextColor_ = 0, selectedBkColor_ = 0;
};

// A single-line edit: caret, selection with the mouse and Shift, Backspace
// and Delete, Ctrl+A/C/X/V with the thread's clipboard, characters from the
// input method. Every change the user makes sends "textchanged"; Enter
// sends "return".
class Edit : public Label {
public:
    Edit();
    std::wstring_view className() const override;
    Control* getInterface(std::wstring_view name) override;
    void setAttribute(std::wstring_view name, std::wstring_view value) override;
    void handleEvent(UIEvent& event) override;
    void setText(std::wstring text) override;

    int caret() const { return caret_; }
    // Selection [start, end); start == end: none.
    int selectionStart() const { return std::min(anchor_, caret_); }
    int selectionEnd() const { return std::max(anchor_, caret_); }
    void setSelection(int start, int end);
    std::wstring selectedText() const;
    void replaceSelection(std::wstring_view text);
    bool isReadOnly() const { return readOnly_; }
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    int maxChar() const { return maxChar_; }
    void setMaxChar(int maxChar) { maxChar_ = maxChar; }

protected:
    void paintStatusImage(PaintContext& context) override;
    void paintText(PaintContext& context) override;

private:
    Rect textArea() const;
    int indexAt(Point pt) const;
    void moveCaret(int to, bool extend);
    void changed();
    void scrollToCaret();

    int caret_ = 0;
    int anchor_ = 0;
    int scrollX_ = 0;
    bool dragging_ = false;
    bool readOnly_ = false;
    int maxChar_ = 255;
    Color nativeBkColor_ = 0xFFFFFFFF;
    Color selectionColor_ = 0xFF3399FF;
    StateImages images_;
    bool hot_ = false;
};

}  // namespace DuiLib
