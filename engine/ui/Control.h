// The base of every element of the engine's forms. A control reads its
// settings from a ".form" namespace, takes its look from a theme style,
// lays itself out inside its parent, keeps an interaction state that picks
// the style's overlay, draws its skin, images and text through the theme's
// sprite batch, and tells registered listeners and scripts of its events.
// The form routing delivers input; a control never reads the platform.
// Ownership: a control holds a reference on its theme; its style belongs to
// the theme until the control overrides a property, then to the control.
// Listeners are not owned. Main thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "animation/AnimationTarget.h"
#include "core/Ref.h"
#include "math/Rectangle.h"
#include "math/Vector2.h"
#include "math/Vector4.h"
#include "script/ScriptTarget.h"
#include "ui/Font.h"
#include "ui/Theme.h"

namespace gameplay {

class Container;
class Form;
class Gamepad;
class Properties;
class SpriteBatch;

class Control : public Ref, public AnimationTarget, public ScriptTarget {
    friend class Container;
    friend class Form;
    friend class FlowLayout;
    friend class VerticalLayout;

public:
    enum State { NORMAL = 0x01, FOCUS = 0x02, ACTIVE = 0x04, DISABLED = 0x08, HOVER = 0x10 };
    static constexpr int STATE_ALL = NORMAL | FOCUS | ACTIVE | DISABLED | HOVER;

    enum Alignment {
        ALIGN_LEFT = 0x01,
        ALIGN_HCENTER = 0x02,
        ALIGN_RIGHT = 0x04,
        ALIGN_TOP = 0x10,
        ALIGN_VCENTER = 0x20,
        ALIGN_BOTTOM = 0x40,
        ALIGN_TOP_LEFT = ALIGN_TOP | ALIGN_LEFT,
        ALIGN_VCENTER_LEFT = ALIGN_VCENTER | ALIGN_LEFT,
        ALIGN_BOTTOM_LEFT = ALIGN_BOTTOM | ALIGN_LEFT,
        ALIGN_TOP_HCENTER = ALIGN_TOP | ALIGN_HCENTER,
        ALIGN_VCENTER_HCENTER = ALIGN_VCENTER | ALIGN_HCENTER,
        ALIGN_BOTTOM_HCENTER = ALIGN_BOTTOM | ALIGN_HCENTER,
        ALIGN_TOP_RIGHT = ALIGN_TOP | ALIGN_RIGHT,
        ALIGN_VCENTER_RIGHT = ALIGN_VCENTER | ALIGN_RIGHT,
        ALIGN_BOTTOM_RIGHT = ALIGN_BOTTOM | ALIGN_RIGHT
    };

    enum AutoSize { AUTO_SIZE_NONE = 0, AUTO_SIZE_WIDTH = 1, AUTO_SIZE_HEIGHT = 2, AUTO_SIZE_BOTH = 3 };

    static const int ANIMATE_POSITION = 1;
    static const int ANIMATE_POSITION_X = 2;
    static const int ANIMATE_POSITION_Y = 3;
    static const int ANIMATE_SIZE = 4;
    static const int ANIMATE_SIZE_WIDTH = 5;
    static const int ANIMATE_SIZE_HEIGHT = 6;
    static const int ANIMATE_OPACITY = 7;

    class Listener {
    public:
        enum EventType {
            PRESS = 0x01,
            RELEASE = 0x02,
            CLICK = 0x04,
            VALUE_CHANGED = 0x08,
            TEXT_CHANGED = 0x10,
            FOCUS_GAINED = 0x200,
            FOCUS_LOST = 0x400
        };
        virtual ~Listener() = default;
        virtual void controlEvent(Control* control, EventType event) = 0;
    };

    const char* getTypeName() const override { return "Control"; }

    const char* getId() const { return _id.c_str(); }
    const Rectangle& getBounds() const { return _bounds; }
    const Rectangle& getAbsoluteBounds() const { return _absoluteBounds; }
    const Rectangle& getClipBounds() const { return _clipBounds; }
    const Rectangle& getViewportBounds() const { return _viewportBounds; }
    const Rectangle& getViewportClipBounds() const { return _viewportClipBounds; }
    float getX() const { return _bounds.x; }
    float getY() const { return _bounds.y; }
    float getWidth() const { return _bounds.width; }
    float getHeight() const { return _bounds.height; }
    bool isXPercentage() const { return (_boundsBits & BOUNDS_X_PERCENTAGE_BIT) != 0; }
    bool isYPercentage() const { return (_boundsBits & BOUNDS_Y_PERCENTAGE_BIT) != 0; }
    bool isWidthPercentage() const { return (_boundsBits & BOUNDS_WIDTH_PERCENTAGE_BIT) != 0; }
    bool isHeightPercentage() const { return (_boundsBits & BOUNDS_HEIGHT_PERCENTAGE_BIT) != 0; }

    void setX(float x, bool percentage = false);
    void setY(float y, bool percentage = false);
    void setWidth(float width, bool percentage = false);
    void setHeight(float height, bool percentage = false);
    void setPosition(float x, float y);
    void setSize(float width, float height);

    AutoSize getAutoSize() const { return _autoSize; }
    void setAutoSize(AutoSize mode);
    Alignment getAlignment() const { return _alignment; }
    void setAlignment(Alignment alignment);

    bool isVisible() const { return _visible; }
    void setVisible(bool visible);
    bool isEnabled() const { return _state != DISABLED; }
    virtual void setEnabled(bool enabled);

    bool getConsumeInputEvents() const { return _consumeInputEvents; }
    void setConsumeInputEvents(bool consume) { _consumeInputEvents = consume; }
    bool getCanFocus() const { return _canFocus; }
    void setCanFocus(bool canFocus) { _canFocus = canFocus; }
    int getFocusIndex() const { return _focusIndex; }
    void setFocusIndex(int index) { _focusIndex = index; }
    int getZIndex() const { return _zIndex; }
    void setZIndex(int zIndex);

    Container* getParent() const { return _parent; }
    // True when `control` is among this control's ancestors.
    bool isChild(Control* control) const;
    Form* getTopLevelForm() const;
    bool hasFocus() const;
    virtual bool setFocus();
    virtual bool isContainer() const { return false; }

    State getState() const;
    void setDirty(int bits) { _dirtyBits |= bits; }

    // Style by state.
    Theme::Style* getStyle() const { return _style; }
    Theme::Style::Overlay* getOverlay(State state) const;
    void getOverlays(int overlayTypes, Theme::Style::Overlay** overlays) const;
    Theme::Border getBorder(State state = NORMAL) const;
    Theme::ThemeImage* getImage(const char* id, State state) const;
    const Rectangle& getImageRegion(const char* id, State state) const;
    Font* getFont(State state = NORMAL) const;
    unsigned int getFontSize(State state = NORMAL) const;
    const Vector4& getTextColor(State state = NORMAL) const;
    Font::Justify getTextAlignment(State state = NORMAL) const;
    bool getTextRightToLeft(State state = NORMAL) const;
    float getOpacity(State state = NORMAL) const;
    const Theme::Margin& getMargin() const;
    const Theme::Padding& getPadding() const;

    // Per-control overrides: the control takes its own copy of the style first.
    void setImageList(Theme::ImageList* imageList, int states = STATE_ALL);
    void setCursor(Theme::ThemeImage* cursor, int states = STATE_ALL);
    void setSkin(Theme::Skin* skin, int states = STATE_ALL);
    void setFont(Font* font, int states = STATE_ALL);
    void setFontSize(unsigned int size, int states = STATE_ALL);
    void setTextColor(const Vector4& color, int states = STATE_ALL);
    void setTextAlignment(Font::Justify alignment, int states = STATE_ALL);
    void setTextRightToLeft(bool rightToLeft, int states = STATE_ALL);
    void setOpacity(float opacity, int states = STATE_ALL);
    void setMargin(float top, float bottom, float left, float right);
    void setPadding(float top, float bottom, float left, float right);

    virtual void addListener(Listener* listener, int eventFlags);
    virtual void removeListener(Listener* listener);

    // Keyword tables; an alignment keyword outside the table is fatal.
    static Alignment getAlignment(const char* alignment);
    static float parseCoord(const char* coordinate, bool* percentage);
    static bool parseCoordPair(const char* coordinates, float* x, float* y, bool* xPercentage, bool* yPercentage);
    AutoSize parseAutoSize(const char* mode) const;

    // AnimationTarget.
    unsigned int getAnimationPropertyComponentCount(int propertyId) const override;
    void getAnimationPropertyValue(int propertyId, AnimationValue* value) override;
    void setAnimationPropertyValue(int propertyId, AnimationValue* value, float blendWeight = 1.0f) override;

    // Layout step; true when any rectangle changed.
    bool updateLayout(const Vector2& offset);

protected:
    static const int BOUNDS_X_PERCENTAGE_BIT = 0x01;
    static const int BOUNDS_Y_PERCENTAGE_BIT = 0x02;
    static const int BOUNDS_WIDTH_PERCENTAGE_BIT = 0x04;
    static const int BOUNDS_HEIGHT_PERCENTAGE_BIT = 0x08;
    static const int BOUNDS_RADIUS_PERCENTAGE_BIT = 0x10;
    static const int DIRTY_BOUNDS = 0x01;
    static const int DIRTY_STATE = 0x02;

    Control();
    ~Control() override;

    virtual bool touchEvent(int evt, int x, int y, unsigned int contactIndex);
    virtual bool keyEvent(int evt, int key);
    virtual bool mouseEvent(int evt, int x, int y, int wheelDelta);
    virtual bool gamepadButtonEvent(Gamepad* gamepad);
    virtual bool gamepadTriggerEvent(Gamepad* gamepad, unsigned int index);
    virtual bool gamepadJoystickEvent(Gamepad* gamepad, unsigned int index);
    virtual void update(float elapsedTime);
    virtual void updateState(State state);
    virtual void updateBounds();
    virtual void updateAbsoluteBounds(const Vector2& offset);
    virtual unsigned int draw(Form* form, const Rectangle& clip);
    virtual unsigned int drawBorder(Form* form, const Rectangle& clip);
    virtual unsigned int drawImages(Form* form, const Rectangle& clip);
    virtual unsigned int drawText(Form* form, const Rectangle& clip);
    virtual void initialize(const char* typeName, Theme::Style* style, Properties* properties);
    virtual void controlEvent(Listener::EventType evt);

    // The new control initialized, held until then: a fatal error in its
    // initialization that a caller survives (the fuzz targets do) drops it.
    template <typename T>
    static T* initialized(T* control, const char* typeName, Theme::Style* style, Properties* properties)
    {
        RefHolder<T> held(control);
        static_cast<Control*>(control)->initialize(typeName, style, properties);
        return held.release();
    }

    void notifyListeners(Listener::EventType eventType);
    void startBatch(Form* form, SpriteBatch* batch);
    void finishBatch(Form* form, SpriteBatch* batch);
    void setPositionInternal(float x, float y);
    void setWidthInternal(float width, bool percentage = false);
    void setHeightInternal(float height, bool percentage = false);
    // Style overrides read from a namespace for the states in the mask.
    void overrideStyle(Properties* properties, int states);
    // The override copy of the style, made on first use.
    Theme::Style* overridableStyle();
    // The overlays of the states, each once.
    std::vector<Theme::Style::Overlay*> overlaysOf(int states);
    void markBoundsDirtyIfAutoSized();
    // Reads the current state's skin, font and images again after a setter
    // replaced the overlay's objects.
    void refreshStateCache();
    // True when this control or an ancestor is in a drag scroll.
    bool isParentScrolling() const;

    std::string _id;
    int _boundsBits;
    Rectangle _relativeBounds;
    Rectangle _bounds;
    Rectangle _clipBounds;
    Rectangle _absoluteBounds;
    Rectangle _absoluteClipBounds;
    Rectangle _viewportBounds;
    Rectangle _viewportClipBounds;
    int _dirtyBits;
    bool _consumeInputEvents;
    Alignment _alignment;
    AutoSize _autoSize;
    std::map<int, std::vector<Listener*>>* _listeners;
    Theme::Style* _style;
    bool _visible;
    float _opacity;
    int _zIndex;
    int _contactIndex;
    int _focusIndex;
    bool _canFocus;
    State _state;
    Container* _parent;
    bool _styleOverridden;
    Theme::Skin* _skin;

private:
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    void setBoundsComponent(float* relative, float* absolute, int bit, float value, bool percentage);
};

}  // namespace gameplay
