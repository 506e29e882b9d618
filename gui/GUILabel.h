// A line of text, optionally centred about its position and with a drop
// shadow. The trainer sets its text by element name; with "TranslateInput"
// that text is a translation key. Without a "PointSize" nothing shows.
#pragma once

#include "GUIElement.h"

class GUILabel : public GUIElement {
public:
    static GUIElement* create(GUIElement* parent, const tinyxml2::XMLElement* node);

    void step(float elapsed) override;
    void draw(float elapsed) override;
    const std::string& getTypeName() const override;
    const std::string& getText() const override { return text; }
    // Translated first when "TranslateInput" is true.
    void setText(const std::string& value) override;

    float getPointSize() const { return pointSize; }
    const gameplay::Vector4& getColor() const { return color; }

private:
    friend class GUIElement;
    using GUIElement::GUIElement;
    bool load(const tinyxml2::XMLElement* node);

    std::string text;
    gameplay::Vector4 color{0, 0, 0, 1};
    gameplay::Vector4 shadowColor{0, 0, 0, 1};
    float pointSize = 0.0f;
    int shadowOffset = 2;
    bool translateInput = false;
    bool centerX = false;
    bool centerY = false;
    bool shadow = false;
};
