/*
 * Loads a push button from its layout properties into a three-frame strip, draws the strip with
 * the caption centred in it, and turns presses into messages. A press inside a shown, enabled
 * button shows the pressed frame, sets `pressed` and pushes message 10. The next release, wherever
 * it lands, clears the flag, restores the normal or disabled frame and pushes 11.
 */
#include "GUIButton.h"

#include "GUIManager.h"

GUIElement* GUIButton::create(GUIElement* parent, const tinyxml2::XMLElement* node)
{
    return createLoaded<GUIButton>(parent, node);
}

bool GUIButton::load(const tinyxml2::XMLElement* node)
{
    readProperties(node, [this](const std::string& property, const char* value, const tinyxml2::XMLElement*) {
        if (readBaseProperty(property, value))
            return true;
        if (readCaptionProperty(property, value, text, color, pointSize))
            return true;
        if (property == "Resource")
            resource = value;
        return true;
    });
    // This runs only after every property has been read, so "Resource" and the position apply
    // whatever their order in the layout. A strip that fails to load makes create return null.
    if (!frames.load(resource, 3, absoluteX, absoluteY))
        return false;
    // A button that loads disabled looks disabled from the first frame on.
    frames.show(enabled ? GUIFrameStrip::Normal : GUIFrameStrip::Disabled);
    return true;
}

void GUIButton::step(float) {}

void GUIButton::draw(float)
{
    const auto manager = getGUIManager();
    if (hidden || !manager)
        return;
    frames.draw();
    if (const auto font = manager->getFont())
        font->drawTextInRect(text, frames.getDestRect(), color, pointSize, GUIFont::Center | GUIFont::Middle);
}

bool GUIButton::mouseDown(int x, int y)
{
    if (hidden || !frames.contains(x, y) || !getGUIManager())
        return false;
    // A disabled button only plays a sound. Returning false lets a container offer the press to
    // later children and keeps the focus off this button.
    if (!enabled) {
        playSound("DisabledClickSound");
        return false;
    }
    playSound("ClickSound");
    frames.show(GUIFrameStrip::Pressed);
    pushMessage(name, GUI_MESSAGE_PRESSED);
    pressed = true;
    return true;
}

bool GUIButton::mouseUp(int, int)
{
    // The release position is ignored and the flag set by mouseDown decides, so dragging off the
    // button before releasing still completes the click.
    if (!pressed)
        return false;
    pressed = false;
    frames.show(enabled ? GUIFrameStrip::Normal : GUIFrameStrip::Disabled);
    pushMessage(name, GUI_MESSAGE_RELEASED);
    return true;
}

const std::string& GUIButton::getTypeName() const
{
    static const std::string type = "GUIButton";
    return type;
}

void GUIButton::moveBy(float dx, float dy)
{
    GUIElement::moveBy(dx, dy);
    frames.moveBy(dx, dy);
}

void GUIButton::setEnabled(bool value)
{
    enabled = value;
    frames.show(value ? GUIFrameStrip::Normal : GUIFrameStrip::Disabled);
}
