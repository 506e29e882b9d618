// An on-screen thumb stick: its displacement, normalised to the radius, is
// what a virtual gamepad reads as joystick values.
#pragma once

#include "ui/Control.h"

namespace gameplay {

class JoystickControl : public Control {
public:
    static JoystickControl* create(Theme::Style* style, Properties* properties = nullptr);
    ~JoystickControl() override;
    const char* getTypeName() const override { return "JoystickControl"; }
    void addListener(Listener* listener, int eventFlags) override;

    const Vector2& getValue() const { return _value; }
    int getIndex() const { return _index; }
    bool isRelative() const { return _relative; }
    float getRadius() const { return _radiusPixels; }

protected:
    JoystickControl();
    void initialize(const char* typeName, Theme::Style* style, Properties* properties) override;
    bool touchEvent(int evt, int x, int y, unsigned int contactIndex) override;
    void updateAbsoluteBounds(const Vector2& offset) override;
    unsigned int drawImages(Form* form, const Rectangle& clip) override;

private:
    // The configured region or the image's size, in pixels; null when neither.
    void sizeFrom(const char* imageId, Vector2* region, int bits, Vector2** pixels, State state);
    void updateValue();

    float _radiusCoord;
    Vector2* _innerRegionCoord;
    Vector2* _outerRegionCoord;
    int _innerRegionCoordBits;
    int _outerRegionCoordBits;
    float _radiusPixels;
    Vector2* _innerSizePixels;
    Vector2* _outerSizePixels;
    Rectangle _screenRegionPixels;
    bool _relative;
    Vector2 _value;
    Vector2 _displacement;
    int _index;
};

}  // namespace gameplay
