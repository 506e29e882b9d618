// The game's Lua 5.2 interpreter: one state with the standard libraries,
// the resource folder on the module path, print/loadfile/dofile wrappers
// and the table "arg" of command-line arguments. It loads script files
// (into the globals, or into a private environment per script) and calls
// Lua functions by name with arguments described by a format string:
//
//   b bool (int) | c h i l int | u unsigned (the letter after it is skipped)
//   f d double | p pointer (light userdata) | s C string
//   [Type] enumeration value (int) | <Type> object pointer, as userdata with
//   the metatable registered under the type name without "::" (nil for null)
//
// A Lua error in a called function, or in a name lookup through a
// metatable, is a warning; the program goes on. Main thread only; a game
// owns one controller, and scripts that outlive it (or its finalize) make
// no Lua call.
#pragma once

#include <cstdarg>
#include <map>
#include <string>
#include <vector>

#include "script/Script.h"

struct lua_State;

namespace gameplay {

class ScriptController {
public:
    ScriptController();
    // Finalizes when still initialized.
    ~ScriptController();

    // Opens the state; every failure is fatal. The arguments become "arg",
    // the first at index 0, as data.
    void initialize(int argc = 0, char** argv = nullptr);
    // Collects garbage and closes the state; scripts still held elsewhere
    // stay valid objects but are no longer loaded.
    void finalize();
    bool isInitialized() const { return _lua != nullptr; }

    // A script of that path and scope with one reference for the caller, or
    // null when it cannot be loaded (warned). A global script already loaded
    // is shared.
    Script* loadScriptObject(const char* path, Script::Scope scope);
    // Compiles and runs the script's file (in its own environment when it is
    // protected). False, warned, when the file is missing, unreadable or
    // fails.
    bool loadScript(Script* script);
    // Frees the script's environment and forgets it (the script's destructor).
    void unloadScript(Script* script);

    // Whether the (dotted) name is a Lua function, read in the script's
    // environment, or in the globals for a null or global script.
    bool functionExists(const char* name, const Script* script = nullptr);

    // Pushes the value of the dotted name: without a dot, read raw from the
    // environment table (registry reference, 0 for the globals); each later
    // component through metatables. False when a component before the last
    // is not a table, a component is empty, or a lookup raised an error
    // (then nothing is pushed). The caller restores the stack height.
    bool getNestedVariable(const char* name, int environment);

    // Calls the function with arguments described by the format (null for
    // none). The script's environment is used; with a null script, that of
    // the innermost script now running, else the globals.
    void executeFunction(const char* func, const char* format = nullptr, ...);
    void executeFunction(Script* script, const char* func, const char* format, ...);
    // True only when the function returns the boolean true.
    bool executeFunctionBool(Script* script, const char* func, const char* format, ...);
    // The same with an already started argument list, left unfinished.
    void executeFunctionList(Script* script, const char* func, const char* format, va_list* list);
    bool executeFunctionBoolList(Script* script, const char* func, const char* format, va_list* list);

    // Whether a script loaded by that controller into that state may still
    // unload itself.
    static bool isLive(const ScriptController* controller, unsigned int generation);

private:
    ScriptController(const ScriptController&) = delete;
    ScriptController& operator=(const ScriptController&) = delete;

    // The one place that calls: resultCount 0 or 1; *result set for 1.
    void executeFunctionHelper(int resultCount, Script* script, const char* func, const char* format,
                               va_list* list, bool* result);
    bool pushArguments(const char* format, va_list* list);
    // Loaded into the state now open.
    bool ownsScript(const Script* script) const;

    lua_State* _lua;
    unsigned int _generation;
    std::map<std::string, std::vector<Script*>> _scripts;
    std::vector<Script*> _envStack;
};

}  // namespace gameplay
