/*
 * Builds a check box from a caption and an owned toggle button placed beside it, and forwards the
 * toggle's stepping, drawing, input, enabling and movement to it. load reads all properties first.
 * It then uses the size of the "ToggleButton" sprite and the measured width of the caption to
 * place the caption rectangle and the toggle. The toggle is created only at that point, so its
 * registered name uses the final "Name". Every other method assumes the toggle exists, which a
 * successful load guarantees.
 */
#include "GUICheckBox.h"

#include "GUIManager.h"
#include "GUIToggleButton.h"

GUIElement* GUICheckBox::create(GUIElement* parent, const tinyxml2::XMLElement* node)
{
    return createLoaded<GUICheckBox>(parent, node);
}

GUICheckBox::~GUICheckBox() { delete toggle; }

bool GUICheckBox::load(const tinyxml2::XMLElement* node)
{
    bool checked = false;
    readProperties(node, [&](const std::string& property, const char* value, const tinyxml2::XMLElement*) {
        // "X" and "Y" are caught before readBaseProperty sees them and are truncated to whole
        // pixels.
        if (property == "X")
            setX(static_cast<float>(propertyInt(value)));
        else if (property == "Y")
            setY(static_cast<float>(propertyInt(value)));
        else if (readBaseProperty(property, value))
            return true;
        else if (property == "AlignX")
            centered = std::string(value) == "Center";
        else if (readCaptionProperty(property, value, text, color, pointSize))
            return true;
        else if (property == "Checked")
            checked = propertyBool(value);
        return true;
    });

    const auto manager = getGUIManager();
    const auto atlas = manager ? manager->getButtonsGraphic() : nullptr;
    const gameplay::Rectangle* sprite = atlas ? atlas->findSprite("ToggleButton") : nullptr;
    if (!sprite)
        return false;
    // One frame of the toggle is a sixth of the sprite's width.
    const float frameWidth = sprite->width / 6;
    float textWidth = 0, textHeight = 0;
    if (const auto font = manager->getFont())
        font->measureText(pointSize, text, textWidth, textHeight);

    float captionX, toggleX;
    // Centring discards the layout's X: the check box takes its parent's x, and the caption, a
    // 10-pixel gap and the box are centred in the parent's width. With parent width 400, text
    // width 100 and frame width 30, offset = (400 − 140) / 2 = 130. The caption then starts 130 px
    // in, and the toggle sits at x 255 relative to the check box.
    if (centered && parent) {
        absoluteX = parent->getAbsoluteX();
        const float offset = (parent->getWidth() - (textWidth + 10 + frameWidth)) * 0.5f;
        captionX = parent->getAbsoluteX() + offset;
        toggleX = offset + textWidth + 10 + frameWidth * 0.5f;
    } else {
        // The box's x is relative to the check box: the box follows the
        // caption, not the caption's offset twice.
        captionX = absoluteX;
        toggleX = textWidth + 10 + frameWidth * 0.5f;
    }
    // The caption rectangle is one sprite high and centred on Y. This matches the toggle, which is
    // placed half a sprite above Y.
    textRect = gameplay::Rectangle(captionX, absoluteY - sprite->height * 0.5f, textWidth, sprite->height);
    toggle = GUIToggleButton::create(this, name + "Button", toggleX, -sprite->height * 0.5f, "ToggleButton",
                                     enabled, checked);
    return toggle != nullptr;
}

void GUICheckBox::step(float elapsed) { toggle->step(elapsed); }

void GUICheckBox::draw(float elapsed)
{
    if (hidden)
        return;
    if (const auto manager = getGUIManager())
        if (const auto font = manager->getFont())
            font->drawTextInRect(text, textRect, color, pointSize,
                                 centered ? GUIFont::Center | GUIFont::Middle : GUIFont::Middle);
    toggle->draw(elapsed);
}

bool GUICheckBox::characterInput(int character) { return toggle->characterInput(character); }

bool GUICheckBox::mouseDown(int x, int y)
{
    if (hidden)
        return false;
    // The toggle's focus follows whether it took this particular press.
    const bool handled = toggle->mouseDown(x, y);
    toggle->setFocused(handled);
    return handled;
}

bool GUICheckBox::mouseUp(int x, int y) { return !hidden && toggle->mouseUp(x, y); }

const std::string& GUICheckBox::getTypeName() const
{
    static const std::string type = "GUICheckBox";
    return type;
}

void GUICheckBox::setEnabled(bool value)
{
    GUIElement::setEnabled(value);
    toggle->setEnabled(value);
}

void GUICheckBox::moveBy(float dx, float dy)
{
    GUIElement::moveBy(dx, dy);
    textRect.x += dx;
    textRect.y += dy;
    toggle->moveBy(dx, dy);
}

bool GUICheckBox::handleMessage(const GUIMessage& message)
{
    if (GUIElement::handleMessage(message))
        return false;
    switch (message.type) {
    case 15: return toggle->isToggled();
    case 16: toggle->setToggled(true); return true;
    case 17: toggle->setToggled(false); return true;
    default: return false;
    }
}
