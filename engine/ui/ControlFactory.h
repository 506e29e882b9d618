// Maps the control type keywords of ".form" files (upper-cased) to the
// functions that make the controls. One instance, made on first use with
// the standard types; finalize forgets it at game shut-down. Main thread.
#pragma once

#include <map>
#include <string>

#include "ui/Theme.h"

namespace gameplay {

class Control;
class Properties;

class ControlFactory {
public:
    typedef Control* (*ControlActivator)(Theme::Style*, Properties*);

    static ControlFactory* getInstance();
    static void finalize();

    // False when the keyword is taken.
    bool registerCustomControl(const char* typeName, ControlActivator activator);
    // A new control with count 1, or null for an unknown keyword.
    Control* createControl(const char* typeName, Theme::Style* style, Properties* properties);

private:
    ControlFactory();
    std::map<std::string, ControlActivator> _registeredControls;
};

}  // namespace gameplay
