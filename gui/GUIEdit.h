// A one-line text field in a nine-slice frame from "Edit.xml", with a
// blinking caret while it has the focus and optional number modes
// ("Decimal", "WholeNumber") held between "MinValue" and "MaxValue". The
// text is UTF-8; the caret, backspace and widths move by whole characters.
#pragma once

#include "GUIElement.h"
#include "GUINineSlice.h"

class GUIEdit : public GUIElement {
public:
    // The trainer's key codes for the keys the field handles.
    enum Key { KeyBack = 8, KeyLeft = 0x25, KeyRight = 0x27 };
    // The caret shows and hides every this many milliseconds of frame time.
    static constexpr float blinkPeriod = 500.0f;

    static GUIElement* create(GUIElement* parent, const tinyxml2::XMLElement* node);

    void step(float elapsed) override;
    // `elapsed` in milliseconds drives the caret's blinking.
    void draw(float elapsed) override;
    // A Unicode code point; inserted at the caret when accepted, and
    // handled (true) whenever the field is shown and focused.
    bool characterInput(int character) override;
    bool keyDown(int key) override;
    bool mouseDown(int x, int y) override;
    bool mouseUp(int x, int y) override;
    const std::string& getTypeName() const override;
    const std::string& getText() const override { return text; }
    // Then held between the minimum and maximum in number modes.
    void setText(const std::string& value) override;
    // The frame, the press area and the text area with it.
    void moveBy(float dx, float dy) override;
    virtual bool load(const tinyxml2::XMLElement* node);

    // In number modes the text as a number within the minimum and maximum,
    // written "%0.2f" (Decimal) or "%d".
    void clampValue();
    // Digits only in number modes; otherwise printable characters and
    // white space, any character beyond ASCII but control characters.
    bool isAcceptedCharacter(int character) const;

    // Characters between the caret and the end of the text.
    int getCaretOffset() const { return caretOffset; }
    bool isCaretVisible() const { return caretVisible; }
    const gameplay::Rectangle& getHitRect() const { return hitRect; }

private:
    friend class GUIElement;
    explicit GUIEdit(GUIElement* parent) : GUIElement(parent)
    {
        width = 120;
        height = 27;
    }
    // Byte offset of every character of `text`; an invalid byte counts as one.
    std::vector<size_t> characterStarts() const;
    void clampCaret();

    std::string text;
    gameplay::Vector4 color{0, 0, 0, 1};
    float pointSize = 0.0f;
    GUINineSlice frame;
    gameplay::Rectangle hitRect;
    gameplay::Rectangle textRect;
    float minValue = 0, maxValue = 0;
    float blinkTimer = blinkPeriod;
    int caretOffset = 0;
    bool showingDefault = true;
    bool centered = false;
    bool clearDefault = false;
    bool decimal = false;
    bool wholeNumber = false;
    bool hasMinValue = false;
    bool hasMaxValue = false;
    bool caretVisible = true;
};
