/*
 * Owns one Lua state, opened by initialize (module path, wrapped print, loadfile and dofile, an
 * arg table) and closed by finalize. Each open state gets a new generation, listed process-wide
 * with its controller, so a script can tell whether the state it was loaded into still exists.
 * loadScript compiles and runs a file, giving a protected script its own environment table held by
 * a registry reference. executeFunctionHelper resolves a dotted name through getNestedVariable,
 * pushes arguments from a format string, and keeps a stack of running scripts so nested calls see
 * the caller's environment.
 */
#include "script/ScriptController.h"

#include <lua.hpp>

#include <algorithm>
#include <memory>
#include <utility>

#include "core/Base.h"
#include "core/FileSystem.h"
#include "core/Stream.h"

namespace gameplay {

namespace {

// The controllers whose Lua state is open, with the generation of that
// state: a script loaded into an earlier state (or by a controller since
// deleted) must not reach into whatever now lives at the same address.
std::vector<std::pair<const ScriptController*, unsigned int>>& liveControllers()
{
    static std::vector<std::pair<const ScriptController*, unsigned int>> live;
    return live;
}

// Incremented before use, so live generations start at 1 and a script's initial generation 0 never
// matches one.
unsigned int nextGeneration = 0;

// Replaces print so that its tab-joined arguments and a newline go to ScriptController.print.
const char* const printChunk =
    "function print(...)\n"
    "    ScriptController.print(table.concat({...}, \"\\t\"), \"\\n\")\n"
    "end\n";

// Relative names are first created from the assets and then resolved against the resource path;
// nil and absolute names reach the original loadfile unchanged. The do-block keeps the saved
// original as a local that scripts cannot name.
const char* const loadfileChunk =
    "do\n"
    "    local oldLoadfile = loadfile\n"
    "    loadfile = function(filename, ...)\n"
    "        if filename ~= nil and not FileSystem.isAbsolutePath(filename) then\n"
    "            FileSystem.createFileFromAsset(filename)\n"
    "            filename = FileSystem.getResourcePath() .. filename\n"
    "        end\n"
    "        return oldLoadfile(filename, ...)\n"
    "    end\n"
    "end\n";

const char* const dofileChunk =
    "do\n"
    "    local oldDofile = dofile\n"
    "    dofile = function(filename, ...)\n"
    "        if filename ~= nil and not FileSystem.isAbsolutePath(filename) then\n"
    "            FileSystem.createFileFromAsset(filename)\n"
    "            filename = FileSystem.getResourcePath() .. filename\n"
    "        end\n"
    "        return oldDofile(filename, ...)\n"
    "    end\n"
    "end\n";

// The text of the error object on top of the stack. Lua lets a script raise
// any value; one that has no string form is named by its type.
std::string errorText(lua_State* lua, int index)
{
    // lua_tostring also converts a number; nil, tables and the like give null.
    if (const char* text = lua_tostring(lua, index))
        return text;
    return std::string("(error object is a ") + luaL_typename(lua, index) + " value)";
}

// package.path .. ";" .. folder .. "?.lua", run protected.
int appendModulePath(lua_State* lua)
{
    const char* folder = lua_tostring(lua, 1);
    // Reads through package may run metamethods, which is why this runs under lua_pcall. Without a
    // package table, the path is left alone.
    lua_getglobal(lua, "package");
    if (!lua_istable(lua, -1))
        return 0;
    lua_getfield(lua, -1, "path");
    std::string path = lua_tostring(lua, -1) ? lua_tostring(lua, -1) : "";
    lua_pop(lua, 1);
    // For example, path "./?.lua" and folder "res/" give "./?.lua;res/?.lua".
    path += ";";
    path += folder ? folder : "";
    path += "?.lua";
    lua_pushstring(lua, path.c_str());
    lua_setfield(lua, -2, "path");
    return 0;
}

struct Arguments {
    int argc;
    char** argv;
};

// The table "arg": each argument is data at its index from 0, never code.
int buildArgumentTable(lua_State* lua)
{
    // The pointer is used only within this call, and lua_pushstring copies the strings, so the
    // caller's struct may live on its stack.
    const Arguments* arguments = static_cast<const Arguments*>(lua_touserdata(lua, 1));
    lua_createtable(lua, arguments->argc, 0);
    for (int i = 0; i < arguments->argc; ++i) {
        lua_pushstring(lua, arguments->argv[i] ? arguments->argv[i] : "");
        // A raw set starting at index 0, so argv[0] becomes arg[0].
        lua_rawseti(lua, -2, i);
    }
    lua_setglobal(lua, "arg");
    return 0;
}

// Arguments: the name, the environment table or nil. Returns whether the
// walk succeeded and the value. Run protected, since reads through a
// metatable (a strict _G among them) may raise errors.
int lookupNested(lua_State* lua)
{
    size_t length = 0;
    const char* text = lua_tolstring(lua, 1, &length);
    const std::string name(text, length);
    const bool hasEnvironment = lua_istable(lua, 2);

    const size_t firstDot = name.find('.');
    const std::string first = name.substr(0, firstDot);
    if (hasEnvironment) {
        lua_pushlstring(lua, first.data(), first.size());
        // Raw access: the first name must be defined in the environment itself, not merely
        // reachable through its __index to the globals.
        lua_rawget(lua, 2);
    } else {
        lua_getglobal(lua, first.c_str());
    }
    // A plain name reports found even when its value is nil; callers check the type.
    if (firstDot == std::string::npos) {
        lua_pushboolean(lua, 1);
        lua_insert(lua, -2);
        return 2;
    }

    // Trace of "a.b.c": a is read first, then b from it, then c from that, returning (true,
    // a.b.c). An intermediate that is not a table, or an empty inner part as in "a..b", gives
    // (false, nil). Intermediate tables stay on the stack; only the top two are returned.
    size_t start = firstDot + 1;
    while (true) {
        if (!lua_istable(lua, -1)) {
            lua_pushboolean(lua, 0);
            lua_pushnil(lua);
            return 2;
        }
        const size_t dot = name.find('.', start);
        const std::string component = name.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (dot == std::string::npos) {
            lua_getfield(lua, -1, component.c_str());
            lua_pushboolean(lua, 1);
            lua_insert(lua, -2);
            return 2;
        }
        if (component.empty()) {
            lua_pushboolean(lua, 0);
            lua_pushnil(lua);
            return 2;
        }
        lua_getfield(lua, -1, component.c_str());
        start = dot + 1;
    }
}

// What a "<Type>" argument becomes: the object pointer and whether Lua owns
// it (never, for event arguments).
struct ObjectUserdata {
    void* instance;
    bool owns;
};

}  // namespace

ScriptController::ScriptController() : _lua(nullptr), _generation(0) {}

ScriptController::~ScriptController()
{
    finalize();
}

bool ScriptController::isLive(const ScriptController* controller, unsigned int generation)
{
    const auto& live = liveControllers();
    // Both the address and the generation must match, so a new controller at a reused address, or
    // the same controller after finalize and initialize, fails the check.
    return controller &&
           std::find(live.begin(), live.end(), std::make_pair(controller, generation)) != live.end();
}

void ScriptController::initialize(int argc, char** argv)
{
    // An open state is kept; initialize after finalize opens a new one with a new generation.
    if (_lua)
        return;
    _lua = luaL_newstate();
    if (!_lua)
        ENGINE_FATAL("Failed to initialize Lua scripting engine.");
    luaL_openlibs(_lua);
    _generation = ++nextGeneration;
    liveControllers().emplace_back(this, _generation);

    lua_pushcfunction(_lua, appendModulePath);
    lua_pushstring(_lua, FileSystem::getResourcePath());
    if (lua_pcall(_lua, 1, 0, 0) != LUA_OK)
        ENGINE_FATAL("Failed to extend the module search path with error: '%s'.", errorText(_lua, -1).c_str());

    // A chunk name starting with "=" is shown as written in Lua error messages.
    const struct {
        const char* chunk;
        const char* name;
        const char* failure;
    } prologue[] = {
        {printChunk, "=print", "Failed to load custom print() function with error: '%s'."},
        {loadfileChunk, "=loadfile", "Failed to load custom loadfile() function with error: '%s'."},
        {dofileChunk, "=dofile", "Failed to load custom dofile() function with error: '%s'."},
    };
    for (const auto& part : prologue) {
        if (luaL_loadbuffer(_lua, part.chunk, std::strlen(part.chunk), part.name) != LUA_OK ||
            lua_pcall(_lua, 0, 0, 0) != LUA_OK)
            ENGINE_FATAL(part.failure, errorText(_lua, -1).c_str());
    }

    // A null argv counts as no arguments, whatever argc says.
    Arguments arguments{argv ? argc : 0, argv};
    lua_pushcfunction(_lua, buildArgumentTable);
    lua_pushlightuserdata(_lua, &arguments);
    if (lua_pcall(_lua, 1, 0, 0) != LUA_OK)
        ENGINE_FATAL("Failed to pass command-line arguments with error: '%s'.", errorText(_lua, -1).c_str());
}

void ScriptController::finalize()
{
    if (!_lua)
        return;
    // Scripts still held by targets stay objects, but their environments
    // die with the state and they no longer unload themselves.
    for (auto& [path, scripts] : _scripts) {
        // Their registry references die with the state, so they are cleared rather than
        // unreferenced.
        for (Script* script : scripts)
            script->_env = 0;
    }
    _scripts.clear();
    auto& live = liveControllers();
    // Leaving the live list makes the held scripts' destructors skip unloadScript.
    live.erase(std::remove(live.begin(), live.end(), std::make_pair((const ScriptController*)this, _generation)),
               live.end());
    lua_gc(_lua, LUA_GCCOLLECT, 0);
    lua_close(_lua);
    _lua = nullptr;
}

Script* ScriptController::loadScriptObject(const char* path, Script::Scope scope)
{
    if (!path)
        return nullptr;
    // Only a GLOBAL request reuses a loaded GLOBAL script of that path, adding a reference for the
    // caller; a PROTECTED request always loads a fresh copy with its own environment.
    if (scope == Script::GLOBAL) {
        auto found = _scripts.find(path);
        if (found != _scripts.end()) {
            for (Script* script : found->second) {
                if (script->getScope() == Script::GLOBAL) {
                    script->addRef();
                    return script;
                }
            }
        }
    }
    Script* script = new Script(path, scope);
    if (!loadScript(script)) {
        // By now the script may already be listed under its path; its destructor, seeing this
        // state live, unlists it through unloadScript.
        script->release();
        return nullptr;
    }
    return script;
}

bool ScriptController::loadScript(Script* script)
{
    const char* path = script->getPath();
    if (!FileSystem::fileExists(path)) {
        ENGINE_WARN("Failed to load script: %s. File does not exist.", path);
        return false;
    }
    if (!_lua) {
        ENGINE_WARN("Failed to load script: %s. %s.", path, "Scripting is not initialized");
        return false;
    }

    // Listed and bound before reading, so a script that fails below stays listed until it is
    // unloaded.
    _scripts[path].push_back(script);
    script->_controller = this;
    script->_generation = _generation;

    // Read here rather than through readAll: a file that exists but cannot
    // be read is a script that fails to load, not the end of the program.
    std::string source;
    bool readable = false;
    // An empty file reads zero of zero bytes and counts as readable.
    if (std::unique_ptr<Stream> stream{FileSystem::open(path)}) {
        source.resize(stream->length());
        readable = stream->read(source.data(), 1, source.size()) == source.size();
    }
    if (!readable) {
        ENGINE_WARN("Failed to load script: %s. %s.", path, "The file cannot be read");
        return false;
    }

    const int top = lua_gettop(_lua);
    // The "@" prefix makes Lua treat the chunk name as a file name in error messages.
    const std::string chunkName = std::string("@") + path;
    bool loaded = luaL_loadbuffer(_lua, source.data(), source.size(), chunkName.c_str()) == LUA_OK;
    if (loaded && script->getScope() == Script::PROTECTED) {
        // The stack becomes chunk, env; a copy of env is popped into the registry as _env.
        lua_newtable(_lua);
        lua_pushvalue(_lua, -1);
        script->_env = luaL_ref(_lua, LUA_REGISTRYINDEX);
        // The metatable's __index is the globals table, so reads fall back to the globals while
        // writes stay in env.
        lua_newtable(_lua);
        lua_pushglobaltable(_lua);
        lua_setfield(_lua, -2, "__index");
        lua_setmetatable(_lua, -2);
        lua_pushvalue(_lua, -1);
        // Sets env._THIS = env, letting the script name its own environment.
        lua_setfield(_lua, -2, "_THIS");
        // Upvalue 1 of a main chunk is its _ENV. On success the call pops env; on failure env
        // stays and is popped here.
        if (!lua_setupvalue(_lua, -2, 1)) {
            ENGINE_WARN("Error setting environment table for script: %s.", path);
            lua_pop(_lua, 1);
        }
    }
    // Running the chunk defines its functions, in env for a protected script.
    if (loaded)
        loaded = lua_pcall(_lua, 0, 0, 0) == LUA_OK;
    if (!loaded) {
        if (script->_env) {
            luaL_unref(_lua, LUA_REGISTRYINDEX, script->_env);
            script->_env = 0;
        }
        ENGINE_WARN("Failed to load script: %s. %s.", path, errorText(_lua, -1).c_str());
    }
    // Drops the chunk or the error so the stack is as it was on entry.
    lua_settop(_lua, top);
    return loaded;
}

void ScriptController::unloadScript(Script* script)
{
    // After finalize the environment reference is already 0. The path entry is dropped once empty,
    // so loadScriptObject never scans an empty list.
    if (script->_env && _lua)
        luaL_unref(_lua, LUA_REGISTRYINDEX, script->_env);
    script->_env = 0;
    auto found = _scripts.find(script->getPath());
    if (found == _scripts.end())
        return;
    auto& scripts = found->second;
    scripts.erase(std::remove(scripts.begin(), scripts.end(), script), scripts.end());
    if (scripts.empty())
        _scripts.erase(found);
}

bool ScriptController::ownsScript(const Script* script) const
{
    // A script loaded before a finalize and initialize of this same controller has an older
    // generation and fails.
    return script->_controller == this && script->_generation == _generation;
}

bool ScriptController::functionExists(const char* name, const Script* script)
{
    if (!_lua || !name || (script && !ownsScript(script)))
        return false;
    const int top = lua_gettop(_lua);
    const bool exists = getNestedVariable(name, script ? script->_env : 0) && lua_isfunction(_lua, -1);
    lua_settop(_lua, top);
    return exists;
}

bool ScriptController::getNestedVariable(const char* name, int environment)
{
    if (!_lua || !name)
        return false;
    // Pushes lookupNested, the name and the environment or nil, and runs them protected for two
    // results, the flag below the value.
    lua_pushcfunction(_lua, lookupNested);
    lua_pushstring(_lua, name);
    if (environment)
        lua_rawgeti(_lua, LUA_REGISTRYINDEX, environment);
    else
        lua_pushnil(_lua);
    if (lua_pcall(_lua, 2, 2, 0) != LUA_OK) {
        ENGINE_WARN("Failed to read '%s' with error '%s'.", name, errorText(_lua, -1).c_str());
        // Pops the error message, leaving nothing pushed.
        lua_pop(_lua, 1);
        return false;
    }
    const bool found = lua_toboolean(_lua, -2);
    // Drops the flag: true leaves exactly one value pushed for the caller, and false leaves the
    // stack as on entry.
    lua_remove(_lua, -2);
    if (!found)
        lua_pop(_lua, 1);
    return found;
}

void ScriptController::executeFunction(const char* func, const char* format, ...)
{
    va_list list;
    va_start(list, format);
    executeFunctionHelper(0, nullptr, func, format, &list, nullptr);
    va_end(list);
}

void ScriptController::executeFunction(Script* script, const char* func, const char* format, ...)
{
    va_list list;
    va_start(list, format);
    executeFunctionHelper(0, script, func, format, &list, nullptr);
    va_end(list);
}

bool ScriptController::executeFunctionBool(Script* script, const char* func, const char* format, ...)
{
    va_list list;
    va_start(list, format);
    bool result = false;
    executeFunctionHelper(1, script, func, format, &list, &result);
    va_end(list);
    return result;
}

void ScriptController::executeFunctionList(Script* script, const char* func, const char* format, va_list* list)
{
    executeFunctionHelper(0, script, func, format, list, nullptr);
}

bool ScriptController::executeFunctionBoolList(Script* script, const char* func, const char* format,
                                               va_list* list)
{
    bool result = false;
    executeFunctionHelper(1, script, func, format, list, &result);
    return result;
}

bool ScriptController::pushArguments(const char* format, va_list* list)
{
    for (const char* p = format; p && *p; ++p) {
        switch (*p) {
        case 'b':
            // Varargs promote bool, char and short to int, and float to double, which is why those
            // letters read int or double.
            lua_pushboolean(_lua, va_arg(*list, int));
            break;
        case 'c':
        case 'h':
        case 'i':
        case 'l':
            lua_pushinteger(_lua, va_arg(*list, int));
            break;
        case 'u':
            // For example, "ui" pushes one unsigned and skips the i.
            lua_pushunsigned(_lua, va_arg(*list, unsigned int));
            // The letter after "u" belongs to it, when there is one.
            if (p[1])
                ++p;
            break;
        case 'f':
        case 'd':
            lua_pushnumber(_lua, va_arg(*list, double));
            break;
        case 'p':
            lua_pushlightuserdata(_lua, va_arg(*list, void*));
            break;
        case 's':
            lua_pushstring(_lua, va_arg(*list, const char*));
            break;
        case '[': {
            // The text inside the brackets is skipped; only the int is pushed.
            lua_pushnumber(_lua, va_arg(*list, int));
            const char* close = std::strchr(p, ']');
            // An unclosed bracket moves p to the last character, ending the loop after this
            // argument.
            p = close ? close : p + std::strlen(p) - 1;
            break;
        }
        case '<': {
            const char* close = std::strchr(p, '>');
            // For example, "<Transform>" gives the type Transform, the name under which its
            // metatable is looked up in the registry.
            std::string type = close ? std::string(p + 1, close) : std::string(p + 1);
            p = close ? close : p + std::strlen(p) - 1;
            void* instance = va_arg(*list, void*);
            if (!instance) {
                lua_pushnil(_lua);
                break;
            }
            // Every "::" is removed, so gameplay::Node becomes gameplayNode.
            for (size_t at; (at = type.find("::")) != std::string::npos;)
                type.erase(at, 2);
            auto* object = static_cast<ObjectUserdata*>(lua_newuserdata(_lua, sizeof(ObjectUserdata)));
            object->instance = instance;
            object->owns = false;
            lua_getfield(_lua, LUA_REGISTRYINDEX, type.c_str());
            if (lua_istable(_lua, -1))
                lua_setmetatable(_lua, -2);
            else
                lua_pop(_lua, 1);
            break;
        }
        default:
            ENGINE_FATAL("Invalid argument type '%d'.", (int)*p);
        }
        // Makes room for the next push; on failure the caller resets the stack.
        if (!lua_checkstack(_lua, 1)) {
            ENGINE_WARN("Too many arguments.");
            return false;
        }
    }
    return true;
}

void ScriptController::executeFunctionHelper(int resultCount, Script* script, const char* func,
                                             const char* format, va_list* list, bool* result)
{
    if (!_lua)
        return;
    const int top = lua_gettop(_lua);
    if (!func)
        ENGINE_FATAL("Lua function name must be non-null.");

    // A script of an earlier state (kept by a target across a finalize)
    // has no environment here; its functions are not this state's to call.
    if (script && !ownsScript(script)) {
        ENGINE_WARN("Failed to call function '%s'", func);
        return;
    }
    // Without an explicit script, a call made while another is running resolves names in the
    // innermost running script's environment; a null entry, pushed for global calls, means the
    // globals.
    Script* envScript = script ? script : (_envStack.empty() ? nullptr : _envStack.back());
    if (!getNestedVariable(func, envScript ? envScript->_env : 0)) {
        ENGINE_WARN("Failed to call function '%s'", func);
        lua_settop(_lua, top);
        return;
    }
    if (!pushArguments(format, list)) {
        lua_settop(_lua, top);
        return;
    }
    // The function sits at top + 1: with top 0 and two arguments, gettop is 3 and the count is 2.
    const int argumentCount = lua_gettop(_lua) - top - 1;

    // The reference keeps the script alive if it is released while its function runs.
    if (envScript)
        envScript->addRef();
    _envStack.push_back(envScript);
    const int status = lua_pcall(_lua, argumentCount, resultCount, 0);
    if (status != LUA_OK)
        ENGINE_WARN("Failed to call function '%s' with error '%s'.", func, errorText(_lua, -1).c_str());
    if (result)
        *result = status == LUA_OK && lua_isboolean(_lua, -1) && lua_toboolean(_lua, -1);
    _envStack.pop_back();
    lua_settop(_lua, top);
    if (envScript)
        envScript->release();
}

}  // namespace gameplay
