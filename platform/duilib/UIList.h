// Lists: a scrolling vertical list of elements with one selection (or
// several, with "multiselect"), and the two element kinds: a text item and
// a container item that holds other controls. The item look (colours,
// images, font, text padding) belongs to the list, shared by its items;
// the combo box uses the same look for its drop-down.
//
// Selection rules: choosing an item, by the user or in code, sends
// "itemselect" when the list is in a window and the selected index changes;
// removing all items clears the selection without a notification.
#pragma once

#include "UIContainer.h"

#include <vector>

namespace DuiLib {

struct ListInfo {
    int font = -1;
    Rect textPadding{4, 0, 4, 0};
    unsigned textStyle;
    Color textColor = 0xFF000000, bkColor = 0;
    Color selectedTextColor = 0xFF000000, selectedBkColor = 0xFFC1E3FF;
    Color hotTextColor = 0xFF000000, hotBkColor = 0xFFE9F5FF;
    Color disabledTextColor = 0xFFCCCCCC, disabledBkColor = 0;
    std::wstring bkImage, selectedImage, hotImage, disabledImage;
    int itemHeight = 0;  // 0: from the font

    ListInfo();
    // Applies an "item..." attribute; false for other names.
    bool setAttribute(std::wstring_view name, std::wstring_view value);
};

class ListOwner {
public:
    virtual ~ListOwner() = default;
    virtual ListInfo& listInfo() = 0;
    virtual int currentSelection() const = 0;
    virtual bool selectItem(int index, bool takeFocus = false) = 0;
    // A press on item `index`.
    virtual void itemPressed(int index, unsigned /*modifiers*/) { selectItem(index, true); }
    virtual bool isItemSelected(int index) const { return index == currentSelection(); }
    // A double click on item `index` (after its press).
    virtual void itemActivated(int /*index*/) {}

protected:
    // Gives every list item of the container this owner and its index.
    void reindex(Container& items);
    // The selected index after the item at `removed` left.
    static int selectionAfterRemoval(int selected, int removed)
    {
        return selected == removed ? -1 : selected > removed ? selected - 1 : selected;
    }
};

// What both element kinds share; `self` is the element control.
class ListItem {
public:
    explicit ListItem(Control& self) : self_(self) {}
    virtual ~ListItem() = default;
    int index() const { return index_; }
    ListOwner* owner() const { return owner_; }
    bool isSelected() const { return owner_ && owner_->isItemSelected(index_); }
    void setOwner(ListOwner* owner, int index)
    {
        owner_ = owner;
        index_ = index;
    }
    Control& control() { return self_; }

protected:
    // Handles presses and hover; true when the event was used.
    bool handleItemEvent(UIEvent& event);
    void paintItemBackground(PaintContext& context);
    bool isHot() const;
    Color itemTextColor() const;

    Control& self_;
    ListOwner* owner_ = nullptr;
    int index_ = -1;
};

class ListLabelElement : public Control, public ListItem {
public:
    ListLabelElement();
    std::wstring_view className() const override;
    Control* getInterface(std::wstring_view name) override;
    Size estimateSize(Size available) override;
    void handleEvent(UIEvent& event) override;
    void paint(PaintContext& context, const Rect& paintRect) override;
};

class ListContainerElement : public Container, public ListItem {
public:
    ListContainerElement();
    std::wstring_view className() const override;
    Control* getInterface(std::wstring_view name) override;
    Size estimateSize(Size available) override;
    void handleEvent(UIEvent& event) override;
    void paint(PaintContext& context, const Rect& paintRect) override;
};

class List : public VerticalLayout, public ListOwner {
public:
    List();
    std::wstring_view className() const override;
    Control* getInterface(std::wstring_view name) override;
    void setAttribute(std::wstring_view name, std::wstring_view value) override;
    void handleEvent(UIEvent& event) override;
    void setPosition(const Rect& pos, bool needInvalidate = true) override;

    bool addAt(Control* control, int index) override;
    bool removeAt(int index) override;
    void removeAll() override;

    ListInfo& listInfo() override { return info_; }
    int currentSelection() const override { return current_; }
    bool selectItem(int index, bool takeFocus = false) override;
    void itemPressed(int index, unsigned modifiers) override;
    // Sends "itemactivate" with the index.
    void itemActivated(int index) override;
    bool isItemSelected(int index) const override;
    // Every selected index, ascending.
    std::vector<int> selectedIndices() const;
    bool isMultiSelect() const { return multiSelect_; }
    void setMultiSelect(bool multi);
    // Scrolls so that the item is wholly visible; before the list's first
    // layout, once it is laid out.
    void ensureVisible(int index);

private:
    void setMarked(int index, bool marked);

    ListInfo info_;
    int current_ = -1;
    int anchor_ = -1;
    bool multiSelect_ = false;
    std::vector<char> marked_;  // multi-selection, by index
    int visibleOnLayout_ = -1;  // the item ensureVisible asked for before the list had a size
};

}  // namespace DuiLib
