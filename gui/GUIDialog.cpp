/*
 * Loads a dialog whose layout mixes its own properties with child elements. Any property name it
 * does not recognise goes to the element factory as a child, and an unknown name or a child that
 * fails to load fails the whole dialog. Properties take effect as they are read, so the dialog's
 * "X" and "Y" must come before its children for their positions to be relative to it.
 */
#include "GUIDialog.h"

#include "GUIManager.h"

GUIElement* GUIDialog::create(GUIElement* parent, const tinyxml2::XMLElement* node)
{
    return createLoaded<GUIDialog>(parent, node);
}

bool GUIDialog::load(const tinyxml2::XMLElement* node)
{
    const bool read = readProperties(node, [this](const std::string& property, const char* value,
                                                  const tinyxml2::XMLElement* element) {
        if (readBaseProperty(property, value) || readEvenSize(property, value))
            return true;
        if (property == "Alpha")
            alpha = propertyFloat(value);
        else if (property == "Hidden")
            hidden = propertyBool(value);
        else
            return addChild(element, property);
        return true;
    });
    if (!read)
        return false;
    // Without a GUI manager or dialog atlas, the dialog loads with no frame. A frame that fails to
    // load fails the dialog.
    if (const auto manager = getGUIManager()) {
        if (const auto atlas = manager->getDialogGraphic())
            if (!frame.load(*atlas, "Dialog", absoluteX, absoluteY, width, height))
                return false;
    }
    // The children follow the dialog's state from the start; no sound for it.
    for (GUIElement* child : children)
        child->setEnabled(enabled);
    return true;
}

void GUIDialog::draw(float elapsed)
{
    if (hidden)
        return;
    if (const auto manager = getGUIManager())
        if (const auto atlas = manager->getDialogGraphic())
            frame.draw(*atlas, gameplay::Vector4(1, 1, 1, alpha));
    GUIContainer::draw(elapsed);
}

void GUIDialog::moveBy(float dx, float dy)
{
    GUIContainer::moveBy(dx, dy);
    frame.moveBy(dx, dy);
}

const std::string& GUIDialog::getTypeName() const
{
    static const std::string type = "GUIDialog";
    return type;
}

