// The skin reader: a window's skin XML ("<Window>" with its attributes, the
// "<Font>" list and one root control) into a control tree, through a
// registry of control factories by element name. Errors name the file, the
// line and the reason; a broken skin never ends the process.
#pragma once

#include "UIBase.h"

#include <functional>
#include <string>
#include <string_view>

namespace DuiLib {

class Control;
class PaintManager;

using ControlFactory = std::function<Control*()>;
using CustomControlFactory = std::function<Control*(std::wstring_view tag)>;

// Adds or replaces the factory of an element name, for every thread.
void registerControlClass(const std::wstring& tag, ControlFactory factory);
// A new control for a built-in element name, or null.
Control* createControl(std::wstring_view tag);

// Reads the skin into the manager (window size, caption, fonts) and returns
// the root control, owned by the caller until attached. Null on failure,
// with `error` saying where and why. `custom` is asked for element names the
// registry does not know.
Control* loadSkinFile(const std::string& path, PaintManager& manager, const CustomControlFactory& custom,
                      std::string& error);
Control* loadSkinText(std::string_view xml, PaintManager& manager, const CustomControlFactory& custom,
                      std::string& error, const std::string& sourceName = "skin");

}  // namespace DuiLib
