// A focusable label with a gamepad button mapping. Its PRESS, RELEASE and
// CLICK come from the form routing, its look from the state overlays.
#pragma once

#include "input/Gamepad.h"
#include "ui/Label.h"
#include "ui/Theme.h"

namespace gameplay {

class Button : public Label {
public:
    static Button* create(Theme::Style* style, Properties* properties = nullptr);
    const char* getTypeName() const override { return "Button"; }
    Gamepad::ButtonMapping getMapping() const { return _mapping; }
    void setMapping(Gamepad::ButtonMapping mapping) { _mapping = mapping; }

protected:
    Button();
    void initialize(const char* typeName, Theme::Style* style, Properties* properties) override;

    // Check boxes and radio buttons: a square state image at the left, its
    // side the control's height, and the text 5 pixels to its right.
    void sizeAroundImage(const char* onImage, const char* offImage, bool on);
    void moveTextPastImage();
    unsigned int drawStateImage(Form* form, Theme::ThemeImage* image);

    Gamepad::ButtonMapping _mapping;
};

}  // namespace gameplay
