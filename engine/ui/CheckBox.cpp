/*
 * Keeps a checked flag that flips on CLICK and on an accepted key event, and picks the "checked"
 * or "unchecked" theme image for the current state. Bounds, text placement and drawing go through
 * the Button helpers that place that image as a square at the left.
 */
#include "ui/CheckBox.h"

#include "core/Base.h"
#include "core/Properties.h"

namespace gameplay {

CheckBox::CheckBox() : _checked(false), _image(nullptr)
{
}

CheckBox* CheckBox::create(Theme::Style* style, Properties* properties)
{
    return initialized(new CheckBox(), "CheckBox", style, properties);
}

void CheckBox::initialize(const char* typeName, Theme::Style* style, Properties* properties)
{
    Button::initialize(typeName, style, properties);
    if (properties)
        _checked = properties->getBool("checked");
}

void CheckBox::addListener(Listener* listener, int eventFlags)
{
    // Asking for TEXT_CHANGED is fatal; other flags register as usual.
    if (eventFlags & Listener::TEXT_CHANGED)
        ENGINE_FATAL("TEXT_CHANGED event is not applicable to CheckBox.");
    Control::addListener(listener, eventFlags);
}

void CheckBox::setChecked(bool checked)
{
    // Listeners hear VALUE_CHANGED only on a real change, while toggle always notifies.
    if (_checked != checked) {
        _checked = checked;
        _dirtyBits |= DIRTY_STATE;
        notifyListeners(Listener::VALUE_CHANGED);
    }
}

void CheckBox::toggle()
{
    _checked = !_checked;
    _dirtyBits |= DIRTY_STATE;
    notifyListeners(Listener::VALUE_CHANGED);
}

void CheckBox::controlEvent(Listener::EventType evt)
{
    if (evt == Listener::CLICK)
        toggle();
}

bool CheckBox::keyEvent(int evt, int key)
{
    // Returns false, so the key event is never consumed here.
    if (evt == 1 && key == 13 && getState() == ACTIVE)
        toggle();
    return false;
}

void CheckBox::updateState(State state)
{
    Label::updateState(state);
    // The image depends on both the checked flag and the state, so a changed flag marks the state
    // dirty.
    _image = getImage(_checked ? "checked" : "unchecked", state);
}

void CheckBox::updateBounds()
{
    Label::updateBounds();
    sizeAroundImage("checked", "unchecked", _checked);
}

void CheckBox::updateAbsoluteBounds(const Vector2& offset)
{
    Label::updateAbsoluteBounds(offset);
    moveTextPastImage();
}

unsigned int CheckBox::drawImages(Form* form, const Rectangle&)
{
    return drawStateImage(form, _image);
}

}  // namespace gameplay
