/*
 * Reads a label's properties from its XML node and draws its text through the GUI manager's font.
 * With a shadow set, the text is drawn twice: once in the shadow colour, then once in the label's
 * colour.
 */
#include "GUILabel.h"

#include "GUIManager.h"
#include "Translations.h"

GUIElement* GUILabel::create(GUIElement* parent, const tinyxml2::XMLElement* node)
{
    return createLoaded<GUILabel>(parent, node);
}

bool GUILabel::load(const tinyxml2::XMLElement* node)
{
    return readProperties(node, [this](const std::string& property, const char* value,
                                       const tinyxml2::XMLElement*) {
        // Base and caption properties are tried first, and unknown names are ignored because the
        // lambda returns true for them too.
        if (readBaseProperty(property, value))
            return true;
        if (readCaptionProperty(property, value, text, color, pointSize))
            return true;
        const std::string given(value);
        if (property == "TranslateInput")
            translateInput = propertyBool(value);
        else if (property == "ShadowColor")
            shadowColor = propertyColour(value);
        else if (property == "AlignX")
            centerX = given == "Center";
        else if (property == "AlignY")
            centerY = given == "Center";
        else if (property == "Shadow")
            shadow = propertyBool(value);
        else if (property == "ShadowOffset")
            shadowOffset = propertyInt(value);
        return true;
    });
}

void GUILabel::setText(const std::string& value) { text = translateInput ? translate(value) : value; }

void GUILabel::step(float) {}

void GUILabel::draw(float)
{
    const auto manager = getGUIManager();
    const auto font = manager ? manager->getFont() : nullptr;
    if (hidden || !font)
        return;
    // Integer half of the offset: 2 puts the shadow 1 down and right and the text 1 up and left, 2
    // apart, and 3 also gives 1.
    const int half = shadowOffset / 2;
    const auto write = [&](float atX, float atY, const gameplay::Vector4& colour) {
        if (centerX || centerY)
            font->drawTextAligned(atX, atY, text, colour, pointSize,
                                  (centerY ? GUIFont::Middle : GUIFont::Top) | (centerX ? GUIFont::Center : 0));
        else
            font->drawText(atX, atY, text, colour, pointSize);
    };
    if (shadow) {
        // The shadow is drawn first so the text covers it.
        write(absoluteX + half, absoluteY + half, shadowColor);
        write(absoluteX - half, absoluteY - half, color);
    } else {
        write(absoluteX, absoluteY, color);
    }
}

const std::string& GUILabel::getTypeName() const
{
    static const std::string type = "GUILabel";
    return type;
}
