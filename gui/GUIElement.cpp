/*
 * Implements the element base, the layout readers, the type factory and the container.
 * createFromXML picks a type's create, which builds the element and calls its load. load hands
 * each property element that has a value, in order, to a reader lambda, and the shared helpers set
 * position, name, enabled state, size and caption as they are read. Containers own children
 * created the same way and pass stepping, drawing, input, enabling and movement down to them. A
 * name lives in the manager root's control map, held through a weak pointer, so an element that
 * outlives the map leaves it alone.
 */
#include "GUIElement.h"

#include <tinyxml2.h>

#include "GUIButton.h"
#include "GUICheckBox.h"
#include "GUIDialog.h"
#include "GUIEdit.h"
#include "GUILabel.h"
#include "GUIManager.h"
#include "GUIRadioButton.h"
#include "GUISound.h"
#include "GUIToggleButton.h"
#include "Translations.h"
#include "Utility.h"
#include "ValueConversions.h"

// Until a layout says "X" or "Y", an element sits at its parent's corner
// (0, 0 relative), not at the screen's.
GUIElement::GUIElement(GUIElement* parent)
    : parent(parent), absoluteX(parent ? parent->absoluteX : 0.0f), absoluteY(parent ? parent->absoluteY : 0.0f)
{
}

GUIElement::~GUIElement()
{
    // Erases only this element's entry under its name, so another element registered under the
    // same name keeps its entry.
    if (const auto map = registeredIn.lock())
        map->erase(name, this);
}

bool GUIElement::characterInput(int) { return false; }
bool GUIElement::keyDown(int) { return false; }
bool GUIElement::mouseDown(int, int) { return false; }
bool GUIElement::mouseUp(int, int) { return false; }
void GUIElement::setHidden(bool value) { hidden = value; }
bool GUIElement::isEnabled() const { return enabled; }

void GUIElement::setEnabled(bool value)
{
    enabled = value;
    // The sound plays on every disable, even when the element was already disabled.
    if (!value)
        playSound("DisableSound");
}

void GUIElement::setFocused(bool value) { focused = value; }

bool GUIElement::handleMessage(const GUIMessage& message)
{
    // Commands 0, 1, 3 and 4 return true, queries 2 and 5 return the state, and 7, 8 and 9 act but
    // return false.
    switch (message.type) {
    case 0: setEnabled(true); return true;
    case 1: setEnabled(false); return true;
    case 2: return enabled;
    case 3: setFocused(true); return true;
    case 4: setFocused(false); return true;
    case 5: return focused;
    case 7: setHidden(false); return false;
    case 8: setHidden(true); return false;
    case 9:
        if (!message.arguments.empty())
            alpha = convertStringToFloat(message.arguments[0], 0.0f);
        return false;
    default: return false;
    }
}

const std::string& GUIElement::getText() const
{
    static const std::string empty;
    return empty;
}

void GUIElement::setText(const std::string&) {}

void GUIElement::moveBy(float dx, float dy)
{
    absoluteX += dx;
    absoluteY += dy;
}

void GUIElement::setName(const std::string& newName)
{
    if (const auto manager = getGUIManager()) {
        // Only our own entry: another element may hold the old name.
        if (const auto map = registeredIn.lock()) {
            map->erase(name, this);
            registeredIn.reset();
        }
        // The new entry goes into the current root's map, which may differ from the map the old
        // entry was in. With no manager, root or map, the element stays unregistered but still
        // takes the new name.
        if (const auto root = manager->getRoot()) {
            if (const auto& controls = root->getControls()) {
                controls->insert(newName, this);
                registeredIn = controls;
            }
        }
    }
    name = newName;
}

bool GUIElement::readEvenSize(const std::string& property, const char* value)
{
    // For example, a Width of 121.7 truncates to 121 and is cleared to 120.
    if (property == "Width")
        width = static_cast<float>(truncateToEvenInt(propertyFloat(value)));
    else if (property == "Height")
        height = static_cast<float>(truncateToEvenInt(propertyFloat(value)));
    else
        return false;
    return true;
}

bool GUIElement::readCaptionProperty(const std::string& property, const char* value, std::string& text,
                                     gameplay::Vector4& color, float& pointSize)
{
    if (property == "Text")
        text = translate(value);
    else if (property == "Color")
        color = propertyColour(value);
    else if (property == "PointSize")
        pointSize = propertyFloat(value);
    else
        return false;
    return true;
}

void GUIElement::setX(float value)
{
    x = value;
    // Uses the parent's position at the moment of reading, so a later "X" or "Y" on the parent
    // does not move children already read.
    absoluteX = value + (parent ? parent->absoluteX : 0.0f);
}

void GUIElement::setY(float value)
{
    y = value;
    absoluteY = value + (parent ? parent->absoluteY : 0.0f);
}

bool GUIElement::readBaseProperty(const std::string& property, const char* value)
{
    // "Enabled" sets the flag directly, with no sound and, for a container, no pass to its
    // children. An element whose layout gives no "Enabled" starts disabled.
    if (property == "Name")
        setName(value);
    else if (property == "X")
        setX(propertyFloat(value));
    else if (property == "Y")
        setY(propertyFloat(value));
    else if (property == "Enabled")
        enabled = propertyBool(value);
    else
        return false;
    return true;
}

bool GUIElement::readProperties(const tinyxml2::XMLElement* node, const PropertyReader& read)
{
    for (const tinyxml2::XMLElement* property = node->FirstChildElement(); property;
         property = property->NextSiblingElement()) {
        const char* value = propertyValue(property);
        if (value && !read(property->Name(), value, property))
            return false;
    }
    return true;
}

void GUIElement::playSound(const std::string& sound)
{
    if (const auto manager = getGUIManager())
        if (const auto sounds = manager->getSoundManager())
            sounds->play(sound);
}

void GUIElement::pushMessage(const std::string& sender, int type)
{
    if (const auto manager = getGUIManager())
        if (const auto queue = manager->getMessageQueue())
            queue->push(sender, type, 0);
}

GUIElement* GUIElement::createFromXML(GUIElement* parent, const tinyxml2::XMLElement* node,
                                      const std::string& elementName)
{
    using Create = GUIElement* (*)(GUIElement*, const tinyxml2::XMLElement*);
    // The table is static, so it is built once. Lookup is a linear, case-sensitive match on the
    // layout element's name.
    static const struct {
        const char* name;
        Create create;
    } factories[] = {
        {"Button", GUIButton::create},
        {"CheckBox", GUICheckBox::create},
        {"Dialog", GUIDialog::create},
        {"Edit", GUIEdit::create},
        {"Label", GUILabel::create},
        {"RadioButton", GUIRadioButton::create},
        {"RadioGroup", GUIRadioGroup::create},
        {"ToggleButton", GUIToggleButton::create},
    };
    for (const auto& factory : factories)
        if (elementName == factory.name)
            return factory.create(parent, node);
    return nullptr;
}

// ---------------------------------------------------------------- values

const char* propertyValue(const tinyxml2::XMLElement* property)
{
    // For a text child this is the text. For a nested element, such as a control inside a dialog,
    // tinyxml2 gives that child element's name, so the property still has a value and is offered
    // to the reader.
    const tinyxml2::XMLNode* first = property->FirstChild();
    return first ? first->Value() : nullptr;
}

float propertyFloat(const char* value) { return convertStringToFloat(value, 0.0f); }
int propertyInt(const char* value) { return convertStringToInt(value); }
bool propertyBool(const char* value) { return convertStringToBool(value); }

gameplay::Vector4 propertyColour(const char* value)
{
    // For example, "FF00FF00" gives opaque green, (0, 1, 0, 1).
    const uint32_t colour = convertHexStringToUnsigned32(value);
    return gameplay::Vector4(((colour >> 16) & 255) / 255.0f, ((colour >> 8) & 255) / 255.0f,
                             (colour & 255) / 255.0f, ((colour >> 24) & 255) / 255.0f);
}

int truncateToEvenInt(float value) { return truncateToInt(value) & ~1; }

// ---------------------------------------------------------------- containers

GUIContainer::~GUIContainer()
{
    // Deletes the children in list order; each child's destructor takes its name out of the
    // control map.
    for (GUIElement* child : children)
        delete child;
}

bool GUIContainer::addChild(const tinyxml2::XMLElement* node, const std::string& elementName)
{
    GUIElement* child = createFromXML(this, node, elementName);
    if (!child)
        return false;
    children.push_back(child);
    return true;
}

void GUIContainer::step(float elapsed)
{
    for (GUIElement* child : children)
        child->step(elapsed);
}

void GUIContainer::draw(float elapsed)
{
    if (hidden)
        return;
    for (GUIElement* child : children)
        child->draw(elapsed);
}

bool GUIContainer::characterInput(int character)
{
    for (GUIElement* child : children)
        if (child->characterInput(character))
            return true;
    return false;
}

bool GUIContainer::keyDown(int key)
{
    for (GUIElement* child : children)
        if (child->keyDown(key))
            return true;
    return false;
}

bool GUIContainer::mouseDown(int x, int y)
{
    if (hidden)
        return false;
    bool handled = false;
    // The loop keeps going after a child handles the press, so every later child still loses the
    // focus.
    for (GUIElement* child : children) {
        if (!handled && child->mouseDown(x, y)) {
            child->setFocused(true);
            handled = true;
        } else {
            child->setFocused(false);
        }
    }
    return handled;
}

bool GUIContainer::mouseUp(int x, int y) { return !hidden && releaseToChildren(x, y); }

bool GUIContainer::releaseToChildren(int x, int y)
{
    bool handled = false;
    for (GUIElement* child : children)
        handled = child->mouseUp(x, y) || handled;
    return handled;
}

void GUIContainer::setEnabled(bool value)
{
    // Sets the flag directly rather than through GUIElement::setEnabled, so the container itself
    // plays no sound.
    enabled = value;
    for (GUIElement* child : children)
        child->setEnabled(value);
}

void GUIContainer::setFocused(bool value)
{
    focused = value;
    // Gaining the focus is not passed down; only losing it is.
    if (!value)
        for (GUIElement* child : children)
            child->setFocused(false);
}

void GUIContainer::moveBy(float dx, float dy)
{
    GUIElement::moveBy(dx, dy);
    for (GUIElement* child : children)
        child->moveBy(dx, dy);
}
