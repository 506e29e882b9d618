/*
 * Makes toggle buttons either from a layout node or directly from code. Both forms need a
 * non-empty type whose frames load, and the form built from code deletes its button when they do
 * not.
 */
#include "GUIToggleButton.h"

GUIElement* GUIToggleButton::create(GUIElement* parent, const tinyxml2::XMLElement* node)
{
    return createLoaded<GUIToggleButton>(parent, node);
}

GUIToggleButton* GUIToggleButton::create(GUIElement* parent, const std::string& name, float x, float y,
                                         const std::string& type, bool enabled, bool toggled)
{
    GUIToggleButton* button = new GUIToggleButton(parent);
    button->setX(x);
    button->setY(y);
    button->setName(name);
    button->type = type;
    button->enabled = enabled;
    button->on = toggled;
    if (type.empty() || !button->loadFrames(type)) {
        delete button;
        return nullptr;
    }
    return button;
}

bool GUIToggleButton::load(const tinyxml2::XMLElement* node)
{
    // Every property is accepted, and Toggled sets the state directly. Load therefore succeeds
    // only when a Type is given and its frames load.
    readProperties(node, [this](const std::string& property, const char* value, const tinyxml2::XMLElement*) {
        if (readBaseProperty(property, value))
            return true;
        if (property == "Type")
            type = value;
        else if (property == "Toggled")
            on = propertyBool(value);
        return true;
    });
    return !type.empty() && loadFrames(type);
}

const std::string& GUIToggleButton::getTypeName() const
{
    static const std::string name = "GUIToggleButton";
    return name;
}
