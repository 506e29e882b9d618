// Containers and their layouts. A container owns its children; removing a
// child destroys it (after the current dispatch when one is running).
// Vertical and horizontal layouts give fixed-size children their size and
// share what is left among the others; padding is an outer margin and may
// be negative. Any container may scroll vertically.
#pragma once

#include "UIControl.h"

#include <vector>

namespace DuiLib {

class Container : public Control {
public:
    Container();
    ~Container() override;

    std::wstring_view className() const override;
    Control* getInterface(std::wstring_view name) override;

    int count() const { return static_cast<int>(items_.size()); }
    Control* itemAt(int index) const;
    int indexOf(const Control* control) const;
    // Takes ownership. False (and the control not taken) for null or a
    // control that already has a parent.
    virtual bool add(Control* control);
    virtual bool addAt(Control* control, int index);
    // Removes and destroys; false when the control is not a child.
    virtual bool remove(Control* control);
    virtual bool removeAt(int index);
    virtual void removeAll();

    const Rect& inset() const { return inset_; }
    void setInset(const Rect& inset);
    int childPadding() const { return childPadding_; }
    void setChildPadding(int padding);

    void enableScrollBar(bool vertical);
    bool isScrollBarVisible() const { return scrollVisible_; }
    int scrollPos() const { return scrollY_; }
    int scrollRange() const;  // largest scroll position
    void setScrollPos(int y);
    void lineUp() { setScrollPos(scrollY_ - lineStep()); }
    void lineDown() { setScrollPos(scrollY_ + lineStep()); }
    void pageUp() { setScrollPos(scrollY_ - viewHeight()); }
    void pageDown() { setScrollPos(scrollY_ + viewHeight()); }

    void setPosition(const Rect& pos, bool needInvalidate = true) override;
    void setManager(PaintManager* manager, Control* parent) override;
    void setAttribute(std::wstring_view name, std::wstring_view value) override;
    Control* findControlAt(Point pt) override;
    Control* findByName(std::wstring_view name) override;
    void forEachChild(const std::function<void(Control*)>& visit) override;
    void handleEvent(UIEvent& event) override;
    void paint(PaintContext& context, const Rect& paintRect) override;

protected:
    // Places the children inside `inner` (the rectangle inside the inset,
    // without the scroll bar) and returns the height of their content.
    virtual int layoutChildren(const Rect& inner);
    void placeFloat(Control* child);
    Rect innerRect() const;
    Rect scrollBarRect() const;
    Rect thumbRect() const;
    int viewHeight() const;
    int lineStep() const { return 20; }
    void releaseChild(Control* control);

    std::vector<Control*> items_;
    Rect inset_;
    int childPadding_ = 0;
    bool scrollEnabled_ = false;
    bool scrollVisible_ = false;
    int scrollY_ = 0;
    int contentHeight_ = 0;
    int dragOffset_ = -1;  // thumb drag: pointer offset inside the thumb
    static constexpr int ScrollBarWidth = 12;
};

class VerticalLayout : public Container {
public:
    std::wstring_view className() const override;
    Control* getInterface(std::wstring_view name) override;
    // With "autoheight", the height of its children stacked (stretching
    // ones at their minimum), inset and paddings included; past maxheight
    // a layout with "vscrollbar" scrolls.
    Size estimateSize(Size available) override;

protected:
    int layoutChildren(const Rect& inner) override;
};

class HorizontalLayout : public Container {
public:
    std::wstring_view className() const override;
    Control* getInterface(std::wstring_view name) override;

protected:
    int layoutChildren(const Rect& inner) override;
};

}  // namespace DuiLib
