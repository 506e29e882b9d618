// One loaded script file. Global scripts run in the Lua globals and are
// shared by every target that asks for the same path; protected scripts run
// in an environment table of their own that reads the globals but keeps its
// definitions to itself.
#pragma once

#include <string>

#include "core/Ref.h"

namespace gameplay {

class ScriptController;

class Script : public Ref {
public:
    enum Scope { GLOBAL = 0, PROTECTED = 1 };

    const char* getPath() const { return _path.c_str(); }
    Scope getScope() const { return _scope; }

private:
    friend class ScriptController;

    Script(const char* path, Scope scope);
    // Unloads itself from the Lua state it was loaded into, when that state
    // is still open; a script outliving its controller touches nothing.
    ~Script() override;
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    std::string _path;
    Scope _scope;
    int _env;  // registry reference of the environment table, 0 for none
    ScriptController* _controller;  // the controller that loaded it
    unsigned int _generation;       // of the Lua state it was loaded into
};

}  // namespace gameplay
