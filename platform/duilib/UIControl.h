// The control base: identity, text, geometry, look, state and the event and
// paint operations every control shares. A control belongs to at most one
// parent and one paint manager; the tree owns its controls.
#pragma once

#include "UIBase.h"

#include <functional>
#include <string>
#include <string_view>

namespace DuiLib {

class PaintContext;
class PaintManager;
class Font;

enum class UIEventType {
    MouseMove,
    MouseEnter,
    MouseLeave,
    ButtonDown,
    ButtonUp,
    DoubleClick,
    RightButtonDown,
    ScrollWheel,  // wheel: +1 up, -1 down
    KeyDown,
    Char,
    SetFocus,
    KillFocus,
    Timer,
};

struct UIEvent {
    UIEventType type = UIEventType::MouseMove;
    Control* sender = nullptr;
    Point pt;
    unsigned key = 0;
    unsigned modifiers = 0;
    wchar_t character = 0;
    int wheel = 0;
    unsigned timerId = 0;
};

// The pictures of a control's states, as skins name them: "normalimage",
// "hotimage", "pushedimage", "focusedimage", "disabledimage".
struct StateImages {
    std::wstring normal, hot, pushed, focused, disabled;
    // False for other attribute names.
    bool setAttribute(std::wstring_view name, std::wstring_view value);
    // Draws the picture of the first state that holds (disabled, pushed,
    // hot, focused) and has one, else the normal picture; false when none
    // was drawn.
    bool paint(PaintContext& context, const Rect& rect, bool enabled, bool pushed, bool hot, bool focused) const;
};

class Control {
public:
    Control();
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    // "Control", "Label", "Button", ... The interface query answers this
    // control for its own class name and its bases' names, else null.
    virtual std::wstring_view className() const;
    virtual Control* getInterface(std::wstring_view name);

    const std::wstring& name() const { return name_; }
    void setName(std::wstring name) { name_ = std::move(name); }
    virtual std::wstring text() const { return text_; }
    virtual void setText(std::wstring text);
    const std::wstring& toolTip() const { return toolTip_; }
    void setToolTip(std::wstring text) { toolTip_ = std::move(text); }
    const std::wstring& userData() const { return userData_; }
    void setUserData(std::wstring data) { userData_ = std::move(data); }

    // ---- geometry (client pixels of the window) ----
    const Rect& pos() const { return pos_; }
    virtual void setPosition(const Rect& pos, bool needInvalidate = true);
    int fixedWidth() const { return fixedSize_.cx; }
    void setFixedWidth(int cx);
    int fixedHeight() const { return fixedSize_.cy; }
    void setFixedHeight(int cy);
    int minWidth() const { return minSize_.cx; }
    void setMinWidth(int cx);
    int maxWidth() const { return maxSize_.cx; }
    void setMaxWidth(int cx);
    int minHeight() const { return minSize_.cy; }
    void setMinHeight(int cy);
    int maxHeight() const { return maxSize_.cy; }
    void setMaxHeight(int cy);
    // Outer margins, left, top, right, bottom; may be negative.
    const Rect& padding() const { return padding_; }
    void setPadding(const Rect& padding);
    // A floating control is placed at floatPos (relative to its parent's
    // top-left) instead of by the parent's layout.
    bool isFloat() const { return float_; }
    void setFloat(bool f);
    const Rect& floatPos() const { return floatPos_; }
    // The size the control wants; 0 in a dimension means "stretch".
    virtual Size estimateSize(Size available);
    // "autoheight": a label as tall as its text laid out at the width it
    // gets, a vertical layout as tall as its children; within minheight
    // and maxheight. Other controls keep their fixed height.
    bool isAutoHeight() const { return autoHeight_; }
    void setAutoHeight(bool autoHeight);

    // ---- look ----
    int font() const { return font_; }
    void setFont(int index);
    const Font* resolvedFont() const;  // the manager's font of font(), else the default
    Color bkColor() const { return bkColor_; }
    void setBkColor(Color c);
    const std::wstring& bkImage() const { return bkImage_; }
    void setBkImage(std::wstring image);
    void setBorderColor(Color c);
    void setBorderSize(int size);

    // ---- state ----
    // Own flag and every ancestor's.
    bool isVisible() const;
    bool isVisibleSelf() const { return visible_; }
    virtual void setVisible(bool visible);
    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled);
    bool isMouseEnabled() const { return mouseEnabled_; }
    void setMouseEnabled(bool enabled) { mouseEnabled_ = enabled; }
    // Whether a press gives this control the keyboard focus.
    bool isKeyboardEnabled() const { return keyboardEnabled_; }
    void setKeyboardEnabled(bool enabled) { keyboardEnabled_ = enabled; }
    bool isFocused() const;
    void setFocus();

    Control* parent() const { return parent_; }
    PaintManager* manager() const { return manager_; }
    // Attaches the control (and its children) to a manager and parent; null
    // manager detaches. Called by containers and the manager.
    virtual void setManager(PaintManager* manager, Control* parent);

    // ---- attributes ----
    // Applies one skin attribute; unknown names are ignored.
    virtual void setAttribute(std::wstring_view name, std::wstring_view value);

    // ---- tree ----
    // The deepest visible, mouse-enabled control at pt, or null.
    virtual Control* findControlAt(Point pt);
    // The first control named `name` in this subtree (this one first).
    virtual Control* findByName(std::wstring_view name);
    virtual void forEachChild(const std::function<void(Control*)>& visit);

    // ---- events and painting ----
    virtual void handleEvent(UIEvent& event);
    // Sends "click"; false when the control is disabled or hidden.
    virtual bool activate();
    virtual void paint(PaintContext& context, const Rect& paintRect);
    void invalidate();
    // The window lays itself out again before its next paint.
    void needUpdate();

protected:
    virtual void paintBkColor(PaintContext& context);
    virtual void paintBkImage(PaintContext& context);
    virtual void paintStatusImage(PaintContext& context);
    virtual void paintText(PaintContext& context);
    virtual void paintBorder(PaintContext& context);
    bool drawImage(PaintContext& context, std::wstring_view image);
    // The width a vertical layout gives this control out of `available`
    // (the room inside its parent): its fixed width, else that room less
    // its padding; within its minimum and maximum.
    int givenWidth(Size available) const;

    PaintManager* manager_ = nullptr;
    Control* parent_ = nullptr;
    std::wstring name_, text_, toolTip_, userData_;
    Rect pos_;
    Size fixedSize_;
    Size minSize_;
    Size maxSize_{9999, 9999};
    Rect padding_;
    bool float_ = false;
    bool autoHeight_ = false;
    Rect floatPos_;
    int font_ = -1;
    Color bkColor_ = 0;
    Color borderColor_ = 0;
    int borderSize_ = 0;
    std::wstring bkImage_;
    bool visible_ = true;
    bool enabled_ = true;
    bool mouseEnabled_ = true;
    bool keyboardEnabled_ = true;
};

}  // namespace DuiLib
