// A horizontal value slider with an optional value text, driven by the
// pointer, the arrow keys and the mouse wheel. It draws nothing unless its
// style has all four images: "minCap", "maxCap", "track" and "marker".
#pragma once

#include <string>

#include "ui/Label.h"

namespace gameplay {

class Slider : public Label {
public:
    static Slider* create(Theme::Style* style, Properties* properties = nullptr);
    const char* getTypeName() const override { return "Slider"; }
    void addListener(Listener* listener, int eventFlags) override;

    float getMin() const { return _min; }
    void setMin(float min) { _min = min; }
    float getMax() const { return _max; }
    void setMax(float max) { _max = max; }
    float getStep() const { return _step; }
    void setStep(float step) { _step = step; }
    float getValue() const { return _value; }
    // Clamped to [min, max]; VALUE_CHANGED when it changes.
    void setValue(float value);
    bool isValueTextVisible() const { return _valueTextVisible; }
    void setValueTextVisible(bool visible);
    // Kept within 0 to 16 digits.
    void setValueTextPrecision(int precision);
    int getValueTextPrecision() const { return _valueTextPrecision; }
    const std::string& getValueText() const { return _valueText; }

protected:
    Slider();
    void initialize(const char* typeName, Theme::Style* style, Properties* properties) override;
    bool touchEvent(int evt, int x, int y, unsigned int contactIndex) override;
    bool keyEvent(int evt, int key) override;
    bool mouseEvent(int evt, int x, int y, int wheelDelta) override;
    bool gamepadJoystickEvent(Gamepad* gamepad, unsigned int index) override;
    void update(float elapsedTime) override;
    void updateState(State state) override;
    void updateBounds() override;
    unsigned int drawImages(Form* form, const Rectangle& clip) override;
    unsigned int drawText(Form* form, const Rectangle& clip) override;

private:
    float quantised(float value) const;
    void formatValueText();

    float _min, _max, _step, _value;
    float _gamepadValue;
    Theme::ThemeImage* _minImage;
    Theme::ThemeImage* _maxImage;
    Theme::ThemeImage* _trackImage;
    Theme::ThemeImage* _markerImage;
    bool _valueTextVisible;
    Font::Justify _valueTextAlignment;
    int _valueTextPrecision;
    std::string _valueText;
    float _trackHeight;
    float _gamepadAccumulatedValue;
};

}  // namespace gameplay
