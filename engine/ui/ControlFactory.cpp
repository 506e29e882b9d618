/*
 * Builds controls by type name: each upper-cased name maps to a function that creates that control
 * type from a style and a properties namespace. One factory is created on first request and
 * registers the built-in types; custom types can be added later. After finalize, the next request
 * builds a fresh factory holding only the built-in types.
 */
#include "ui/ControlFactory.h"

#include <algorithm>
#include <cctype>

#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/Container.h"
#include "ui/ImageControl.h"
#include "ui/JoystickControl.h"
#include "ui/Label.h"
#include "ui/RadioButton.h"
#include "ui/Slider.h"
#include "ui/TextBox.h"

namespace gameplay {

namespace {

ControlFactory* instance = nullptr;

std::string upper(const char* text)
{
    // A null name becomes empty. Bytes pass as unsigned char so toupper stays defined above 127.
    std::string result = text ? text : "";
    std::transform(result.begin(), result.end(), result.begin(), [](unsigned char c) { return std::toupper(c); });
    return result;
}

template <class T>
Control* make(Theme::Style* style, Properties* properties)
{
    return T::create(style, properties);
}

}  // namespace

ControlFactory::ControlFactory()
{
    registerCustomControl("LABEL", &make<Label>);
    registerCustomControl("BUTTON", &make<Button>);
    registerCustomControl("CHECKBOX", &make<CheckBox>);
    registerCustomControl("RADIOBUTTON", &make<RadioButton>);
    registerCustomControl("CONTAINER", &make<Container>);
    registerCustomControl("SLIDER", &make<Slider>);
    registerCustomControl("TEXTBOX", &make<TextBox>);
    registerCustomControl("JOYSTICK", &make<JoystickControl>);
    // Both names reach one activator.
    registerCustomControl("JOYSTICKCONTROL", &make<JoystickControl>);
    registerCustomControl("IMAGE", &make<ImageControl>);
    registerCustomControl("IMAGECONTROL", &make<ImageControl>);
}

ControlFactory* ControlFactory::getInstance()
{
    if (!instance)
        instance = new ControlFactory();
    return instance;
}

void ControlFactory::finalize()
{
    delete instance;
    instance = nullptr;
}

bool ControlFactory::registerCustomControl(const char* typeName, ControlActivator activator)
{
    // Names collide regardless of case, for example "Label" and "LABEL". The first registration
    // wins, and a duplicate returns false.
    return _registeredControls.emplace(upper(typeName), activator).second;
}

Control* ControlFactory::createControl(const char* typeName, Theme::Style* style, Properties* properties)
{
    const auto it = _registeredControls.find(upper(typeName));
    // Unknown names return null.
    return it == _registeredControls.end() ? nullptr : it->second(style, properties);
}

}  // namespace gameplay
