/*
 * Keeps the process-wide list of virtual gamepads, each made from a loaded form. The constructor
 * walks the form's control tree once. It holds a reference to each joystick control in its index
 * slot and to each button in its mapping slot, and later queries read the live state of those
 * controls. add appends a new gamepad and announces it to the game, and deleteAll empties the list
 * before deleting its entries. A gamepad releases its form and the controls it holds when it is
 * destroyed.
 */
#include "input/Gamepad.h"

#include <climits>

#include "core/Base.h"
#include "game/Game.h"
#include "math/Vector2.h"
#include "ui/Button.h"
#include "ui/Container.h"
#include "ui/Form.h"
#include "ui/JoystickControl.h"

namespace gameplay {

namespace {

// In index order; each name is also accepted with the "BUTTON_" prefix.
const char* const kButtonNames[Gamepad::BUTTON_MAPPING_COUNT] = {
    "A", "B", "X", "Y", "L1", "L2", "L3", "R1", "R2", "R3", "UP", "DOWN", "LEFT", "RIGHT", "MENU1", "MENU2", "MENU3"};

// In creation order, owned.
std::vector<Gamepad*> gamepads;

}  // namespace

// The optional "BUTTON_" prefix is skipped, then kButtonNames is searched in order. Because the
// table follows the enum, the index of a match is the enum value; e.g. "BUTTON_R1" becomes "R1",
// which is found at index 7, BUTTON_R1.
Gamepad::ButtonMapping Gamepad::getButtonMappingFromString(const char* string)
{
    if (string) {
        const char* name = std::strncmp(string, "BUTTON_", 7) == 0 ? string + 7 : string;
        for (unsigned int i = 0; i < BUTTON_MAPPING_COUNT; ++i) {
            if (std::strcmp(name, kButtonNames[i]) == 0)
                return static_cast<ButtonMapping>(i);
        }
    }
    ENGINE_WARN("Unknown string for ButtonMapping.");
    return BUTTON_A;
}

// The empty initialisers of _joysticks and _buttons set every slot to null, which bindControls and
// the destructor rely on.
Gamepad::Gamepad(Form* form)
    : _handle(INT_MAX), _buttonCount(0), _joystickCount(0), _triggerCount(0), _id("Virtual"), _form(form),
      _joysticks(), _buttons()
{
    // Touches outside the pad's own controls reach the game.
    _form->setConsumeInputEvents(false);
    bindControls(_form->getControls());
}

// Slots that no control filled are still null and are skipped.
Gamepad::~Gamepad()
{
    for (JoystickControl* joystick : _joysticks) {
        if (joystick)
            joystick->release();
    }
    for (Button* button : _buttons) {
        if (button)
            button->release();
    }
    _form->release();
}

// Walks the tree depth first, so controls nested in containers count too. A later control with the
// same index or mapping replaces the earlier one and releases its reference. The counters still go
// up for every control seen, so they count controls rather than filled slots.
void Gamepad::bindControls(const std::vector<Control*>& controls)
{
    for (Control* control : controls) {
        const char* type = control->getTypeName();
        if (std::strcmp(type, "JoystickControl") == 0) {
            JoystickControl* joystick = static_cast<JoystickControl*>(control);
            const int index = joystick->getIndex();
            // A pad has two sticks; any other index would be read past them.
            if (index < 0 || index >= static_cast<int>(JOYSTICK_SLOTS)) {
                ENGINE_WARN("Joystick index %d of control '%s' is outside 0..%u; the stick is ignored.", index,
                            joystick->getId(), JOYSTICK_SLOTS - 1);
                continue;
            }
            joystick->setConsumeInputEvents(true);
            // Held, so a control taken out of the form cannot leave a
            // dangling slot.
            joystick->addRef();
            if (_joysticks[index])
                _joysticks[index]->release();
            _joysticks[index] = joystick;
            ++_joystickCount;
        } else if (std::strcmp(type, "Button") == 0) {
            Button* button = static_cast<Button*>(control);
            const unsigned int mapping = static_cast<unsigned int>(button->getMapping());
            button->setConsumeInputEvents(true);
            button->setCanFocus(false);
            // A button whose mapping lies outside the table is still counted in _buttonCount but
            // gets no slot.
            if (mapping < BUTTON_MAPPING_COUNT) {
                button->addRef();
                if (_buttons[mapping])
                    _buttons[mapping]->release();
                _buttons[mapping] = button;
            }
            ++_buttonCount;
        }
        if (control->isContainer())
            bindControls(static_cast<Container*>(control)->getControls());
    }
}

Gamepad* Gamepad::add(const char* formPath)
{
    Form* form = Form::create(formPath);
    if (!form) {
        ENGINE_WARN("No gamepad made from '%s'.", formPath ? formPath : "");
        return nullptr;
    }
    Gamepad* gamepad = new Gamepad(form);
    gamepads.push_back(gamepad);
    // The connected event is only sent when a game instance exists; the gamepad is listed either
    // way.
    if (Game* game = Game::getInstance())
        game->dispatchGamepadEvent(CONNECTED_EVENT, gamepad);
    return gamepad;
}

unsigned int Gamepad::getGamepadCount()
{
    return static_cast<unsigned int>(gamepads.size());
}

Gamepad* Gamepad::getGamepad(unsigned int index, bool)
{
    return index < gamepads.size() ? gamepads[index] : nullptr;
}

void Gamepad::updateAll(float) {}

// Pointers handed out by getGamepad or add are left dangling once this returns.
void Gamepad::deleteAll()
{
    // Emptied first: a form released below must not find a half-gone list.
    std::vector<Gamepad*> doomed;
    doomed.swap(gamepads);
    for (Gamepad* gamepad : doomed)
        delete gamepad;
}

bool Gamepad::isButtonDown(ButtonMapping mapping) const
{
    const unsigned int index = static_cast<unsigned int>(mapping);
    // Catches enum values cast from out-of-range integers as well as mappings that no button
    // fills.
    if (index >= BUTTON_MAPPING_COUNT || !_buttons[index])
        return false;
    return _buttons[index]->getState() == Control::ACTIVE;
}

void Gamepad::getJoystickValues(unsigned int index, Vector2* out) const
{
    // An index below the joystick count whose slot is empty (for example, both sticks gave index
    // 0) yields (0, 0).
    if (index >= _joystickCount || index >= JOYSTICK_SLOTS || !out)
        return;
    *out = _joysticks[index] ? _joysticks[index]->getValue() : Vector2(0, 0);
}

}  // namespace gameplay
