// A push button: a three-frame strip from the buttons atlas (normal,
// pressed, disabled) with a centred caption. A press inside pushes
// (name, 10) and a later release anywhere pushes (name, 11).
#pragma once

#include "GUIElement.h"
#include "GUIFrameStrip.h"

class GUIButton : public GUIElement {
public:
    // Null when the layout names a sprite the buttons atlas lacks.
    static GUIElement* create(GUIElement* parent, const tinyxml2::XMLElement* node);

    void step(float elapsed) override;
    void draw(float elapsed) override;
    bool mouseDown(int x, int y) override;
    bool mouseUp(int x, int y) override;
    const std::string& getTypeName() const override;
    void setEnabled(bool value) override;
    void moveBy(float dx, float dy) override;
    // The caption (which nothing in the trainer reads or changes).
    const std::string& getText() const override { return text; }
    void setText(const std::string& value) override { text = value; }

    bool isPressed() const { return pressed; }
    const GUIFrameStrip& getFrames() const { return frames; }

private:
    friend class GUIElement;
    using GUIElement::GUIElement;
    bool load(const tinyxml2::XMLElement* node);

    std::string text;
    std::string resource = "Button";
    gameplay::Vector4 color{0, 0, 0, 1};
    float pointSize = 16.0f;
    bool pressed = false;
    GUIFrameStrip frames;
};
