// Gamepad input as the game and the forms see it. Every gamepad here is
// virtual: an on-screen controller read from a ".form" file, whose joystick
// controls are its thumb sticks and whose buttons are its buttons. The game
// makes one per "gamepad"/"gamepads" namespace of its configuration and
// deletes them all at shutdown; the forms route gamepad 0 to the focused
// control every frame. Main thread only.
#pragma once

#include <string>
#include <vector>

namespace gameplay {

class Button;
class Control;
class Form;
class JoystickControl;
class Vector2;

class Gamepad {
public:
    enum GamepadEvent { CONNECTED_EVENT = 0 };

    enum ButtonMapping {
        BUTTON_A = 0,
        BUTTON_B,
        BUTTON_X,
        BUTTON_Y,
        BUTTON_L1,
        BUTTON_L2,
        BUTTON_L3,
        BUTTON_R1,
        BUTTON_R2,
        BUTTON_R3,
        BUTTON_UP,
        BUTTON_DOWN,
        BUTTON_LEFT,
        BUTTON_RIGHT,
        BUTTON_MENU1,
        BUTTON_MENU2,
        BUTTON_MENU3
    };
    static constexpr unsigned int BUTTON_MAPPING_COUNT = 17;
    // Joystick indices a form may give: 0 and 1.
    static constexpr unsigned int JOYSTICK_SLOTS = 2;

    // "A" or "BUTTON_A" and so on, exact letter case. Anything else (null
    // included) warns and gives BUTTON_A.
    static ButtonMapping getButtonMappingFromString(const char* string);

    // A virtual gamepad over the form, appended to the list and announced
    // to the game as connected. Null, after a warning, when the form cannot
    // be loaded.
    static Gamepad* add(const char* formPath);
    static unsigned int getGamepadCount();
    // Null past the end; there are no physical gamepads, so the preference
    // changes nothing.
    static Gamepad* getGamepad(unsigned int index, bool preferPhysical = true);
    // Virtual gamepads read their controls when asked: nothing to do.
    static void updateAll(float elapsedTime);
    // Deletes every gamepad and empties the list (game shutdown).
    static void deleteAll();

    virtual ~Gamepad();

    int getHandle() const { return _handle; }
    const char* getId() const { return _id.c_str(); }
    bool isVirtual() const { return true; }
    Form* getForm() const { return _form; }
    unsigned int getButtonCount() const { return _buttonCount; }
    unsigned int getJoystickCount() const { return _joystickCount; }
    unsigned int getTriggerCount() const { return _triggerCount; }

    // True while the button bound to the mapping is pressed; false for a
    // mapping no button has, or one outside the table.
    bool isButtonDown(ButtonMapping mapping) const;
    // The stick's value, (0, 0) for a slot no stick fills; `out` is left
    // alone for an index at or past the joystick count.
    void getJoystickValues(unsigned int index, Vector2* out) const;

private:
    explicit Gamepad(Form* form);
    Gamepad(const Gamepad&) = delete;
    Gamepad& operator=(const Gamepad&) = delete;

    void bindControls(const std::vector<Control*>& controls);

    int _handle;
    unsigned int _buttonCount;
    unsigned int _joystickCount;
    unsigned int _triggerCount;
    std::string _id;
    Form* _form;
    JoystickControl* _joysticks[JOYSTICK_SLOTS];
    Button* _buttons[BUTTON_MAPPING_COUNT];
};

}  // namespace gameplay
