// A control that shows a text in its state's font. Buttons, check boxes,
// radio buttons, text boxes and sliders build on it. Main thread only.
#pragma once

#include "ui/Control.h"

namespace gameplay {

class Label : public Control {
public:
    static Label* create(Theme::Style* style, Properties* properties = nullptr);
    const char* getTypeName() const override { return "Label"; }

    void addListener(Listener* listener, int eventFlags) override;
    const char* getText() const { return _text.c_str(); }
    void setText(const char* text);

protected:
    Label();
    void initialize(const char* typeName, Theme::Style* style, Properties* properties) override;
    void update(float elapsedTime) override;
    void updateState(State state) override;
    void updateBounds() override;
    void updateAbsoluteBounds(const Vector2& offset) override;
    unsigned int drawText(Form* form, const Rectangle& clip) override;
    // The label's text drawn as `text` (a password shows masked).
    unsigned int drawTextAs(Form* form, const std::string& text);
    // The auto size the text gives (the text's measure, or nothing without a
    // font, plus the normal border and the padding): what controls that add
    // to it start from, so their size does not grow with every layout.
    float textWidth() const;
    float textHeight() const;

    std::string _text;
    Font* _font;
    Vector4 _textColor;
    Rectangle _textBounds;
};

}  // namespace gameplay
