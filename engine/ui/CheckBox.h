// A button that toggles on each CLICK (and on return released while
// pressed), drawing "checked" or "unchecked" beside its text.
#pragma once

#include "ui/Button.h"

namespace gameplay {

class CheckBox : public Button {
public:
    static CheckBox* create(Theme::Style* style, Properties* properties = nullptr);
    const char* getTypeName() const override { return "CheckBox"; }
    bool isChecked() const { return _checked; }
    void setChecked(bool checked);
    void addListener(Listener* listener, int eventFlags) override;

protected:
    CheckBox();
    void initialize(const char* typeName, Theme::Style* style, Properties* properties) override;
    bool keyEvent(int evt, int key) override;
    void updateState(State state) override;
    void updateBounds() override;
    void updateAbsoluteBounds(const Vector2& offset) override;
    unsigned int drawImages(Form* form, const Rectangle& clip) override;
    void controlEvent(Listener::EventType evt) override;

private:
    void toggle();
    bool _checked;
    Theme::ThemeImage* _image;
};

}  // namespace gameplay
