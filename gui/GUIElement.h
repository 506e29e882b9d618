// The base of every element of the trainer's own GUI, the factory that
// makes elements from layout elements, and the helpers the layout readers
// share. A layout is XML; every property is a child element whose text is
// the value ("<X>10</X>"), read in document order, each taking effect when
// read. Elements are owned by their container; a name registers the element
// in the GUI manager's current root, and the element takes its entry out
// again when it is renamed or destroyed. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "NumberText.h"  // truncateToInt
#include "math/Rectangle.h"
#include "math/Vector4.h"

namespace tinyxml2 {
class XMLElement;
}

class GUIControlMap;

struct GUIMessage {
    std::string sender;
    int type = 0;
    std::vector<std::string> arguments;
};

// Message types the controls push (no arguments).
enum GUIMessageType {
    GUI_MESSAGE_PRESSED = 10,
    GUI_MESSAGE_RELEASED = 11,
    GUI_MESSAGE_TOGGLE_PRESSED = 12,
    GUI_MESSAGE_TOGGLE_RELEASED = 13,
};

class GUIElement {
public:
    explicit GUIElement(GUIElement* parent);
    virtual ~GUIElement();
    GUIElement(const GUIElement&) = delete;
    GUIElement& operator=(const GUIElement&) = delete;

    virtual void step(float elapsed) = 0;
    // `elapsed` is the trainer's frame time in milliseconds.
    virtual void draw(float elapsed) = 0;
    virtual bool characterInput(int character);
    virtual bool keyDown(int key);
    // Screen pixels, origin top left.
    virtual bool mouseDown(int x, int y);
    virtual bool mouseUp(int x, int y);
    virtual const std::string& getTypeName() const = 0;
    virtual void setHidden(bool value);
    virtual bool isEnabled() const;
    // Disabling asks the sound manager for "DisableSound".
    virtual void setEnabled(bool value);
    virtual void setFocused(bool value);
    // 0/1 enable/disable, 2 enabled?, 3/4 focus/unfocus, 5 focused?,
    // 7/8 show/hide, 9 alpha := arguments[0].
    virtual bool handleMessage(const GUIMessage& message);
    virtual const std::string& getText() const;
    virtual void setText(const std::string& text);
    // Moves the element on the screen by (dx, dy) pixels, with all it
    // draws and takes presses in and every element it holds; the layout's
    // "X" and "Y" stay as read. For a dialog that must stand clear of what
    // it would hide.
    virtual void moveBy(float dx, float dy);

    // Registers the element under `newName` in the current root's control
    // map (an existing entry of that name stays) after taking the entry of
    // its old name out of the map it was registered in.
    void setName(const std::string& newName);
    const std::string& getName() const { return name; }

    // The element for a layout element named `elementName` ("Button",
    // "CheckBox", "Dialog", "Edit", "Label", "RadioButton", "RadioGroup",
    // "ToggleButton"), loaded from `node`; null for another name or when its
    // load fails. The caller owns the result.
    static GUIElement* createFromXML(GUIElement* parent, const tinyxml2::XMLElement* node,
                                     const std::string& elementName);

    GUIElement* getParent() const { return parent; }
    float getX() const { return x; }
    float getY() const { return y; }
    float getAbsoluteX() const { return absoluteX; }
    float getAbsoluteY() const { return absoluteY; }
    float getWidth() const { return width; }
    float getHeight() const { return height; }
    float getAlpha() const { return alpha; }
    bool isHidden() const { return hidden; }
    bool isFocused() const { return focused; }

protected:
    // "X" and "Y": relative to the parent's absolute position as it is now.
    void setX(float value);
    void setY(float value);
    // "Name", "X", "Y" and "Enabled", which most elements read alike; true
    // when `property` was one of them.
    bool readBaseProperty(const std::string& property, const char* value);
    // "Width" and "Height" truncated to even integers (frames of dialogs
    // and edit fields split them in halves).
    bool readEvenSize(const std::string& property, const char* value);
    // "Text" (translated), "Color" and "PointSize" of a captioned element.
    static bool readCaptionProperty(const std::string& property, const char* value, std::string& text,
                                    gameplay::Vector4& color, float& pointSize);

    // Offers every property element of `node` that has a value, in order,
    // as (name, value, element); false as soon as `read` returns false.
    using PropertyReader = std::function<bool(const std::string&, const char*, const tinyxml2::XMLElement*)>;
    static bool readProperties(const tinyxml2::XMLElement* node, const PropertyReader& read);

    // A new T under `parent`, loaded from `node`; null (and deleted) when
    // its load fails.
    template <class T>
    static GUIElement* createLoaded(GUIElement* parent, const tinyxml2::XMLElement* node)
    {
        T* element = new T(parent);
        if (!element->load(node)) {
            delete element;
            return nullptr;
        }
        return element;
    }

    static void playSound(const std::string& sound);
    static void pushMessage(const std::string& sender, int type);

    std::string name;
    GUIElement* parent;
    float x = 0, y = 0;
    float absoluteX = 0, absoluteY = 0;
    float width = 0, height = 0;
    float alpha = 1.0f;
    bool hidden = false;
    bool enabled = false;
    bool focused = false;

private:
    std::weak_ptr<GUIControlMap> registeredIn;
};

// Layout values. Each property element's value is its first child node's
// text; null when the element is empty (it is then skipped).
const char* propertyValue(const tinyxml2::XMLElement* property);
float propertyFloat(const char* value);
int propertyInt(const char* value);
bool propertyBool(const char* value);
// 0xAARRGGBB (six digits give alpha 0) as red, green, blue, alpha in 0..1.
gameplay::Vector4 propertyColour(const char* value);
// (int)value with its lowest bit cleared, the int range clamped and NaN 0:
// out-of-range float-to-int conversions are undefined.
int truncateToEvenInt(float value);

// An element that owns an ordered list of children and passes drawing and
// input down to them: the layer, the dialog and the radio group.
class GUIContainer : public GUIElement {
public:
    ~GUIContainer() override;

    // Every child, shown or not.
    void step(float elapsed) override;
    // Nothing when hidden; later children draw over earlier ones.
    void draw(float elapsed) override;
    // The first child that handles it.
    bool characterInput(int character) override;
    bool keyDown(int key) override;
    // Nothing when hidden. Until one child handles the press; it gets the
    // focus, every other child loses it, and children after it do not see
    // the press.
    bool mouseDown(int x, int y) override;
    // Nothing when hidden. Every child gets the release, so a pressed
    // control completes its click whichever child claims the release.
    bool mouseUp(int x, int y) override;
    // Reaches every child.
    void setEnabled(bool value) override;
    // Losing the focus takes it from every child.
    void setFocused(bool value) override;
    // Every child moves with the container.
    void moveBy(float dx, float dy) override;

    const std::vector<GUIElement*>& getChildren() const { return children; }

protected:
    using GUIElement::GUIElement;
    // The element `elementName` from `node`, appended; false when the
    // factory gives none.
    bool addChild(const tinyxml2::XMLElement* node, const std::string& elementName);
    // The release to every child, shown or not; true when any handled it.
    bool releaseToChildren(int x, int y);

    std::vector<GUIElement*> children;  // owned, deleted in order
};
