// What radio buttons and toggle buttons share: a six-frame strip (off
// normal, pressed, disabled, on normal, pressed, disabled), a press inside
// that plays "RadioClickSound" and pushes the press message, and a release
// anywhere after it that pushes the release message. The frame always
// shows the state: on or off, enabled or not, pressed while held.
#pragma once

#include "GUIElement.h"
#include "GUIFrameStrip.h"

class GUITwoStateButton : public GUIElement {
public:
    void step(float elapsed) override;
    void draw(float elapsed) override;
    bool mouseDown(int x, int y) override;
    bool mouseUp(int x, int y) override;
    void setEnabled(bool value) override;
    void moveBy(float dx, float dy) override;
    // The query type answers the state.
    bool handleMessage(const GUIMessage& message) override;

    bool isPressed() const { return pressed; }
    const GUIFrameStrip& getFrames() const { return frames; }

protected:
    GUITwoStateButton(GUIElement* parent, int pressType, int releaseType, int queryType)
        : GUIElement(parent), pressType(pressType), releaseType(releaseType), queryType(queryType)
    {
    }

    // The strip `sprite` at the element's position, showing the state.
    bool loadFrames(const std::string& sprite);
    // Ignored while disabled: a disabled button keeps its state.
    void setOn(bool value);
    // Inside an enabled press, before the press message; after the release.
    virtual void onPress() {}
    virtual void onRelease() {}

    bool on = false;

private:
    void showState();

    const int pressType, releaseType, queryType;
    bool pressed = false;
    GUIFrameStrip frames;
};
