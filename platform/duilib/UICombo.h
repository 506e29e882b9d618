// The combo box: a drop-down list of text items. The items are children of
// the combo but are shown only in the drop-down, a popup window of its own
// below (or above) the combo. Selection rules as for lists: a change of the
// selected index, by the user or in code, sends "itemselect" when the combo
// is in a window; removing all items clears the selection quietly.
#pragma once

#include "UIContainer.h"
#include "UIList.h"

#include <memory>

namespace DuiLib {

class ComboDropWindow;
class WindowImplBase;

class Combo : public Container, public ListOwner {
public:
    Combo();
    ~Combo() override;
    std::wstring_view className() const override;
    Control* getInterface(std::wstring_view name) override;
    void setAttribute(std::wstring_view name, std::wstring_view value) override;
    void setManager(PaintManager* manager, Control* parent) override;
    void setPosition(const Rect& pos, bool needInvalidate = true) override;
    Control* findControlAt(Point pt) override;
    void handleEvent(UIEvent& event) override;
    void paint(PaintContext& context, const Rect& paintRect) override;
    bool activate() override;

    // The selected item's text; empty without a selection.
    std::wstring text() const override;

    bool addAt(Control* control, int index) override;
    bool removeAt(int index) override;
    void removeAll() override;

    ListInfo& listInfo() override { return info_; }
    int currentSelection() const override { return current_; }
    bool selectItem(int index, bool takeFocus = false) override;

    // Drop-down size: width 0 means as wide as the combo; the height is the
    // most the drop-down may take.
    Size dropBoxSize() const { return dropBoxSize_; }
    void setDropBoxSize(Size size) { dropBoxSize_ = size; }
    const Rect& textPadding() const { return textPadding_; }
    bool isDroppedDown() const;
    bool dropDown();
    void closeDropDown();
    // The drop-down window while it is open (tests look into it).
    WindowImplBase* dropWindow() const;

private:
    ListInfo info_;
    int current_ = -1;
    Size dropBoxSize_{0, 150};
    Rect textPadding_{4, 1, 4, 1};
    bool textPaddingSet_ = false;
    StateImages images_;
    Color textColor_ = 0xFF000000, disabledTextColor_ = 0xFFA7A6AA;
    bool hot_ = false;
    std::unique_ptr<ComboDropWindow> drop_;
};

}  // namespace DuiLib
