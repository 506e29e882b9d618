// Radio buttons and their group. A radio button is a six-frame strip (off
// normal, pressed, disabled, on normal, pressed, disabled) with a centred
// caption; pressing an enabled one selects it within its group and pushes
// (name, 10), the next release anywhere pushes (name, 11). The group owns
// its buttons and has no position of its own.
#pragma once

#include "GUIElement.h"
#include "GUITwoStateButton.h"

class GUIRadioButton : public GUITwoStateButton {
public:
    static GUIElement* create(GUIElement* parent, const tinyxml2::XMLElement* node);

    void draw(float elapsed) override;
    const std::string& getTypeName() const override;
    const std::string& getText() const override { return text; }
    void setText(const std::string& value) override { text = value; }

    // Ignored while disabled: a disabled member keeps its state.
    void setSelected(bool value) { setOn(value); }
    bool isSelected() const { return on; }

private:
    friend class GUIElement;
    explicit GUIRadioButton(GUIElement* parent) : GUITwoStateButton(parent, 10, 11, 6) {}
    bool load(const tinyxml2::XMLElement* node);
    // Selected within its group as soon as it is pressed.
    void onPress() override;

    std::string text;
    std::string resource = "RadioButton";
    gameplay::Vector4 color{0, 0, 0, 1};
    float pointSize = 16.0f;
};

class GUIRadioGroup : public GUIContainer {
public:
    static GUIElement* create(GUIElement* parent, const tinyxml2::XMLElement* node);

    // Nothing while hidden.
    bool characterInput(int character) override;
    bool keyDown(int key) override;
    const std::string& getTypeName() const override;

    // Every radio button of the group is selected when it is `button`.
    void select(GUIRadioButton* button);

private:
    friend class GUIElement;
    using GUIContainer::GUIContainer;
    bool load(const tinyxml2::XMLElement* node);
};
