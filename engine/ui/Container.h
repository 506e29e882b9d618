// A control that holds controls: built from the child namespaces of its
// ".form" namespace, kept in z-order, placed by a layout, sized around them
// when auto-sized, with keyboard and gamepad focus moves among them and
// scrolling by drag, scroll bars, wheel and gamepad. A container holds one
// reference on each child and clears each child's parent link when it goes.
// Main thread only.
#pragma once

#include <vector>

#include "ui/Control.h"
#include "ui/Layout.h"

namespace gameplay {

class AnimationClip;

class Container : public Control {
    friend class Control;
    friend class Form;

public:
    enum Scroll { SCROLL_NONE = 0, SCROLL_HORIZONTAL = 0x01, SCROLL_VERTICAL = 0x02, SCROLL_BOTH = 0x03 };
    enum Direction { UP = 0x01, DOWN = 0x02, LEFT = 0x04, RIGHT = 0x08, NEXT = 0x10, PREVIOUS = 0x20 };
    static const int ANIMATE_SCROLLBAR_OPACITY = 8;

    static Container* create(Theme::Style* style, Properties* properties);

    const char* getTypeName() const override { return "Container"; }
    bool isContainer() const override { return true; }
    virtual bool isForm() const { return false; }

    Layout* getLayout() const { return _layout; }
    unsigned int addControl(Control* control);
    void removeControl(Control* control);
    Control* findControl(const char* id);
    const std::vector<Control*>& getControls() const { return _controls; }
    unsigned int getControlCount() const { return static_cast<unsigned int>(_controls.size()); }
    Control* getControl(unsigned int index) const { return index < _controls.size() ? _controls[index] : nullptr; }

    static Scroll getScroll(const char* scroll);
    Scroll getScrollMode() const { return _scroll; }
    void setScroll(Scroll scroll);
    const Vector2& getScrollPosition() const { return _scrollPosition; }
    static Layout::Type parseLayout(const char* layout);

    bool moveFocus(Direction direction);
    bool canReceiveFocus(Control* control) const;
    void setChildrenDirty(int bits, bool recursive);
    void sortControls();

    void startScrolling(float x, float y, bool resetTime = true);
    void stopScrolling();
    bool isScrolling() const;

    bool setFocus() override;

    unsigned int getAnimationPropertyComponentCount(int propertyId) const override;
    void getAnimationPropertyValue(int propertyId, AnimationValue* value) override;
    void setAnimationPropertyValue(int propertyId, AnimationValue* value, float blendWeight = 1.0f) override;

protected:
    Container();
    ~Container() override;

    void initialize(const char* typeName, Theme::Style* style, Properties* properties) override;
    void update(float elapsedTime) override;
    void updateState(State state) override;
    void updateBounds() override;
    void updateAbsoluteBounds(const Vector2& offset) override;
    unsigned int draw(Form* form, const Rectangle& clip) override;

    // The routing's scroll handlers; both return false.
    bool touchEventScroll(int evt, int x, int y, unsigned int contactIndex);
    bool mouseEventScroll(int evt, int x, int y, int wheelDelta);

    // The children's layout steps; true when any changed.
    bool updateChildLayouts();

    Layout* _layout;
    std::vector<Control*> _controls;
    Control* _activeControl;
    Theme::ThemeImage* _scrollBarTopCap;
    Theme::ThemeImage* _scrollBarVertical;
    Theme::ThemeImage* _scrollBarBottomCap;
    Theme::ThemeImage* _scrollBarLeftCap;
    Theme::ThemeImage* _scrollBarHorizontal;
    Theme::ThemeImage* _scrollBarRightCap;
    Scroll _scroll;
    Rectangle _scrollBarBounds;
    Vector2 _scrollPosition;
    bool _scrollBarsAutoHide;
    float _scrollBarOpacity;
    bool _scrolling;
    int _scrollingVeryFirstX, _scrollingVeryFirstY;
    int _scrollingFirstX, _scrollingFirstY;
    int _scrollingLastX, _scrollingLastY;
    double _scrollingStartTimeX, _scrollingStartTimeY;
    double _scrollingLastTime;
    Vector2 _scrollingVelocity;
    float _scrollingFriction;
    float _scrollWheelSpeed;
    bool _scrollingRight, _scrollingDown;
    bool _scrollingMouseVertically, _scrollingMouseHorizontally;
    AnimationClip* _scrollBarOpacityClip;
    int _zIndexDefault;
    double _lastFrameTime;
    float _totalWidth, _totalHeight;

private:
    void updateScroll();
    bool moveFocusDirectional(Direction direction);
    bool moveFocusNextPrevious(Direction direction);
    void stopFadeClip();
};

}  // namespace gameplay
