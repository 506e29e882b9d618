// A two-state button named by its "Type" sprite. A press inside pushes
// (name, 12); the next release anywhere flips the state and pushes
// (name, 13).
#pragma once

#include "GUITwoStateButton.h"

class GUIToggleButton : public GUITwoStateButton {
public:
    static GUIElement* create(GUIElement* parent, const tinyxml2::XMLElement* node);
    // The box of a check box: at (x, y) relative to the parent, registered
    // as `name`. Null when the sprite `type` is missing.
    static GUIToggleButton* create(GUIElement* parent, const std::string& name, float x, float y,
                                   const std::string& type, bool enabled, bool toggled);

    const std::string& getTypeName() const override;
    // The sprite name; setting it does not move the frames.
    const std::string& getText() const override { return type; }
    void setText(const std::string& value) override { type = value; }

    // Ignored while disabled.
    void setToggled(bool value) { setOn(value); }
    bool isToggled() const { return on; }

private:
    friend class GUIElement;
    explicit GUIToggleButton(GUIElement* parent) : GUITwoStateButton(parent, 12, 13, 14) {}
    bool load(const tinyxml2::XMLElement* node);
    void onRelease() override { setOn(!on); }

    std::string type;
};
