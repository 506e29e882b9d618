// A caption with a toggle button beside it (sprite "ToggleButton"),
// registered as the check box's name followed by "Button"; the box sends
// the messages (12 and 13). The check box's "Y" is the centre line of
// caption and box.
#pragma once

#include "GUIElement.h"

class GUIToggleButton;

class GUICheckBox : public GUIElement {
public:
    static GUIElement* create(GUIElement* parent, const tinyxml2::XMLElement* node);
    ~GUICheckBox() override;

    void step(float elapsed) override;
    void draw(float elapsed) override;
    bool characterInput(int character) override;
    bool mouseDown(int x, int y) override;
    bool mouseUp(int x, int y) override;
    const std::string& getTypeName() const override;
    // Reaches the box too, so a disabled check box cannot be ticked.
    void setEnabled(bool value) override;
    // The caption and the box.
    void moveBy(float dx, float dy) override;
    // 15: checked?; 16/17: check/uncheck.
    bool handleMessage(const GUIMessage& message) override;
    const std::string& getText() const override { return text; }
    void setText(const std::string& value) override { text = value; }

    GUIToggleButton* getToggle() const { return toggle; }

private:
    friend class GUIElement;
    using GUIElement::GUIElement;
    bool load(const tinyxml2::XMLElement* node);

    std::string text;
    gameplay::Vector4 color{0, 0, 0, 1};
    float pointSize = 0.0f;
    GUIToggleButton* toggle = nullptr;  // owned
    gameplay::Rectangle textRect;
    bool centered = false;
};
