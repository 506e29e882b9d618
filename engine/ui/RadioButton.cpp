/*
 * Keeps radio buttons grouped by id, so that selecting one deselects the others in its group.
 * Every button joins a file-wide list after it is created and leaves that list in its destructor.
 * Selecting walks the list to deselect the rest of the group, then marks this button and notifies
 * its listeners.
 */
#include "ui/RadioButton.h"

#include <algorithm>
#include <vector>

#include "core/Base.h"
#include "core/Properties.h"

namespace gameplay {

namespace {
std::vector<RadioButton*> radioButtons;
}  // namespace

RadioButton::RadioButton() : _selected(false), _image(nullptr)
{
}

RadioButton::~RadioButton()
{
    const auto it = std::find(radioButtons.begin(), radioButtons.end(), this);
    if (it != radioButtons.end())
        radioButtons.erase(it);
}

RadioButton* RadioButton::create(Theme::Style* style, Properties* properties)
{
    RadioButton* button = initialized(new RadioButton(), "RadioButton", style, properties);
    // The button is listed only after initialize, so the clearSelected call made there never
    // touches the new button itself.
    radioButtons.push_back(button);
    return button;
}

void RadioButton::initialize(const char* typeName, Theme::Style* style, Properties* properties)
{
    Button::initialize(typeName, style, properties);
    if (!properties)
        return;
    if (properties->exists("group"))
        _groupId = properties->getString("group");
    if (properties->getBool("selected")) {
        clearSelected(_groupId);
        _selected = true;
    }
}

void RadioButton::addListener(Listener* listener, int eventFlags)
{
    if (eventFlags & Listener::TEXT_CHANGED)
        ENGINE_FATAL("TEXT_CHANGED event is not applicable to RadioButton.");
    Control::addListener(listener, eventFlags);
}

void RadioButton::clearSelected(const std::string& groupId)
{
    // Listeners may make or destroy radio buttons: walk a held snapshot.
    std::vector<RadioButton*> snapshot = radioButtons;
    // The extra references keep each snapshot button alive while listeners run. The listed check
    // skips any button taken out of the list in the meantime.
    for (RadioButton* button : snapshot)
        button->addRef();
    for (RadioButton* button : snapshot) {
        const bool listed = std::find(radioButtons.begin(), radioButtons.end(), button) != radioButtons.end();
        if (listed && button->_groupId == groupId && button->_selected) {
            button->_selected = false;
            button->_dirtyBits |= DIRTY_STATE;
            button->notifyListeners(Listener::VALUE_CHANGED);
        }
    }
    for (RadioButton* button : snapshot)
        button->release();
}

void RadioButton::select()
{
    // Because the others are deselected first, their listeners hear of it before this button sends
    // its own VALUE_CHANGED.
    clearSelected(_groupId);
    _selected = true;
    _dirtyBits |= DIRTY_STATE;
    notifyListeners(Listener::VALUE_CHANGED);
}

void RadioButton::controlEvent(Listener::EventType evt)
{
    // Only an unselected button reacts, so a repeat click sends no event.
    if (evt == Listener::CLICK && !_selected)
        select();
}

bool RadioButton::keyEvent(int evt, int key)
{
    // Event 1 with key 13, the codes TextBox treats as a release and KEY_RETURN, selects an active
    // button; the key is never consumed.
    if (evt == 1 && key == 13 && getState() == ACTIVE && !_selected)
        select();
    return false;
}

void RadioButton::updateState(State state)
{
    Label::updateState(state);
    _image = getImage(_selected ? "selected" : "unselected", state);
}

void RadioButton::updateBounds()
{
    Label::updateBounds();
    sizeAroundImage("selected", "unselected", _selected);
}

void RadioButton::updateAbsoluteBounds(const Vector2& offset)
{
    Label::updateAbsoluteBounds(offset);
    moveTextPastImage();
}

unsigned int RadioButton::drawImages(Form* form, const Rectangle&)
{
    return drawStateImage(form, _image);
}

}  // namespace gameplay
