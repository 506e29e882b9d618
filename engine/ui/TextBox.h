// A label whose text is edited in place with a caret; in password mode it
// shows a masked text. Key events always go on to the game as well.
#pragma once

#include "ui/Label.h"

namespace gameplay {

class TextBox : public Label {
public:
    enum InputMode { TEXT = 0x01, PASSWORD = 0x02 };

    static TextBox* create(Theme::Style* style, Properties* properties = nullptr);
    const char* getTypeName() const override { return "TextBox"; }
    void addListener(Listener* listener, int eventFlags) override;

    static InputMode getInputMode(const char* inputMode);
    InputMode getInputMode() const { return _inputMode; }
    void setInputMode(InputMode mode) { _inputMode = mode; }
    std::string getDisplayedText() const;
    int getCaretLocation() const { return _caretLocation; }
    void setCaretLocation(int index);
    int getLastKeypress() const { return _lastKeypress; }

protected:
    TextBox();
    void initialize(const char* typeName, Theme::Style* style, Properties* properties) override;
    bool touchEvent(int evt, int x, int y, unsigned int contactIndex) override;
    bool keyEvent(int evt, int key) override;
    void updateState(State state) override;
    unsigned int drawImages(Form* form, const Rectangle& clip) override;
    unsigned int drawText(Form* form, const Rectangle& clip) override;
    void controlEvent(Listener::EventType evt) override;

private:
    void setCaretFromPoint(int x, int y);
    int previousWordStart() const;
    int nextWordStart() const;

    int _caretLocation;
    int _lastKeypress;
    unsigned int _fontSize;
    Theme::ThemeImage* _caretImage;
    char _passwordChar;
    InputMode _inputMode;
    bool _ctrlPressed;
    bool _shiftPressed;
};

}  // namespace gameplay
