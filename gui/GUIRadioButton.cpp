/*
 * Builds radio buttons and groups from layout nodes. A button reads its caption, its selected
 * state and its frame resource, then draws its frames with the caption on top. When pressed, it
 * asks its parent group to select it. The group reads only its name, makes every other property a
 * child, and selects by setting the state of each radio child.
 */
#include "GUIRadioButton.h"

#include "GUIManager.h"

// ---------------------------------------------------------------- button

GUIElement* GUIRadioButton::create(GUIElement* parent, const tinyxml2::XMLElement* node)
{
    return createLoaded<GUIRadioButton>(parent, node);
}

bool GUIRadioButton::load(const tinyxml2::XMLElement* node)
{
    // Every property is accepted, so the result depends only on whether the frames of resource
    // load ("RadioButton" unless the node gives one).
    readProperties(node, [this](const std::string& property, const char* value, const tinyxml2::XMLElement*) {
        if (readBaseProperty(property, value))
            return true;
        if (readCaptionProperty(property, value, text, color, pointSize))
            return true;
        if (property == "Selected")
            on = propertyBool(value);
        else if (property == "Resource")
            resource = value;
        return true;
    });
    return loadFrames(resource);
}

void GUIRadioButton::draw(float elapsed)
{
    const auto manager = getGUIManager();
    if (hidden || !manager)
        return;
    GUITwoStateButton::draw(elapsed);
    // The caption is drawn after the frames so it sits on top, centred in the current frame's
    // rectangle.
    if (const auto font = manager->getFont())
        font->drawTextInRect(text, getFrames().getDestRect(), color, pointSize, GUIFont::Center | GUIFont::Middle);
}

void GUIRadioButton::onPress()
{
    // The type name is checked before the cast, so a button outside a group selects nothing when
    // pressed.
    if (parent && parent->getTypeName() == "GUIRadioGroup")
        static_cast<GUIRadioGroup*>(parent)->select(this);
}

const std::string& GUIRadioButton::getTypeName() const
{
    static const std::string type = "GUIRadioButton";
    return type;
}

// ---------------------------------------------------------------- group

GUIElement* GUIRadioGroup::create(GUIElement* parent, const tinyxml2::XMLElement* node)
{
    return createLoaded<GUIRadioGroup>(parent, node);
}

bool GUIRadioGroup::load(const tinyxml2::XMLElement* node)
{
    // The buttons are placed relative to the group's parent.
    if (parent) {
        x = absoluteX = parent->getAbsoluteX();
        y = absoluteY = parent->getAbsoluteY();
    }
    return readProperties(node, [this](const std::string& property, const char* value,
                                       const tinyxml2::XMLElement* element) {
        if (property == "Name") {
            setName(value);
            return true;
        }
        // Any property other than Name is a child element, and a failed child fails the group.
        return addChild(element, property);
    });
}

bool GUIRadioGroup::characterInput(int character) { return !hidden && GUIContainer::characterInput(character); }

bool GUIRadioGroup::keyDown(int key) { return !hidden && GUIContainer::keyDown(key); }

const std::string& GUIRadioGroup::getTypeName() const
{
    static const std::string type = "GUIRadioGroup";
    return type;
}

void GUIRadioGroup::select(GUIRadioButton* button)
{
    // Children that are not radio buttons are skipped by their type name.
    for (GUIElement* child : children)
        if (child->getTypeName() == "GUIRadioButton")
            static_cast<GUIRadioButton*>(child)->setSelected(child == button);
}
