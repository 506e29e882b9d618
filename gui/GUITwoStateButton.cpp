/*
 * Drives a two-state button from mouse events. mouseDown starts a press only inside the visible
 * frames, and mouseUp ends it wherever the cursor is. Every change of pressed, enabled or on goes
 * through showState, so the frame strip always matches the state.
 */
#include "GUITwoStateButton.h"

#include "GUIManager.h"

bool GUITwoStateButton::loadFrames(const std::string& sprite)
{
    if (!frames.load(sprite, 6, absoluteX, absoluteY, false))
        return false;
    // The state from the layout shows at once, also when loaded disabled.
    showState();
    return true;
}

void GUITwoStateButton::showState()
{
    // Pressed outranks disabled, so a held button shows its pressed frame; `on` picks the off or
    // on half of the strip.
    frames.show(pressed ? GUIFrameStrip::Pressed : enabled ? GUIFrameStrip::Normal : GUIFrameStrip::Disabled, on);
}

void GUITwoStateButton::step(float) {}

void GUITwoStateButton::draw(float)
{
    if (!hidden)
        frames.draw();
}

bool GUITwoStateButton::mouseDown(int x, int y)
{
    const auto manager = getGUIManager();
    // With no manager or sound manager the press is refused, because the click sound could not
    // play.
    if (hidden || !frames.contains(x, y) || !manager || !manager->getSoundManager())
        return false;
    if (!enabled) {
        playSound("DisabledClickSound");
        return false;
    }
    playSound("RadioClickSound");
    onPress();
    pushMessage(name, pressType);
    // mouseUp accepts a release only after this is set.
    pressed = true;
    showState();
    return true;
}

bool GUITwoStateButton::mouseUp(int, int)
{
    // A release with no press of this button before it is passed on.
    if (!pressed)
        return false;
    pressed = false;
    // onRelease runs before showState, so a state flipped by the release, as in a toggle, already
    // shows in the frame.
    onRelease();
    showState();
    pushMessage(name, releaseType);
    return true;
}

void GUITwoStateButton::moveBy(float dx, float dy)
{
    GUIElement::moveBy(dx, dy);
    frames.moveBy(dx, dy);
}

void GUITwoStateButton::setEnabled(bool value)
{
    enabled = value;
    showState();
}

bool GUITwoStateButton::handleMessage(const GUIMessage& message)
{
    if (GUIElement::handleMessage(message))
        return false;
    return message.type == queryType ? on : false;
}

void GUITwoStateButton::setOn(bool value)
{
    if (!enabled)
        return;
    on = value;
    showState();
}
