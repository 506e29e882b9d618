// Lua scripting: loading (global and protected scripts), events bound from
// scripts and from urls, the argument formats, nested names, "arg", and
// that a Lua error of any kind is a warning the program survives.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/FileSystem.h"
#include "game/GameLink.h"
#include "script/ScriptController.h"
#include "script/ScriptTarget.h"
#include "support/TempFolder.h"

#include <unistd.h>

using namespace gameplay;

namespace {

// The hook installed in start is a captureless lambda and cannot hold the fixture's pointer, so it
// returns this global instead; TearDown and the last test clear it.
ScriptController* linkedController = nullptr;

// A target with a few events of the formats the engine uses.
class TestTarget : public ScriptTarget {
public:
    // Each addEvent takes a name and an argument format; these four cover the kinds of format the
    // tests read: plain letters, a bracketed name, "u" and an angle-bracketed type.
    struct Events {
        EventRegistry registry;
        const Event* update = registry.addEvent("update", "f");
        const Event* mouse = registry.addEvent("mouse", "[Mouse::MouseEvent]ii");
        const Event* touch = registry.addEvent("touch", "iiu");
        const Event* object = registry.addEvent("object", "<Some::Type>s");
    };
    static Events& events()
    {
        // Built on the first call and shared by every TestTarget, so the Event pointers passed to
        // fireScriptEvent and hasScriptListener are the same objects for every target.
        static Events* e = new Events();
        return *e;
    }
    TestTarget() { registerEvents(&events().registry); }
    const char* getTypeName() const override { return "TestTarget"; }
};

// Each test starts with a fresh controller linked to the engine, a temporary folder for its
// scripts, and a probe counter at zero.
class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FileSystem::setResourcePath("./");
        start();
    }
    void TearDown() override
    {
        // Uninstalls both hooks before the fixture's controller is destroyed, so the engine is no
        // longer handed a pointer to it.
        GameLink::installControllers(nullptr, nullptr);
        linkedController = nullptr;
    }

    // This may be called again within a test, as the argument and finalize tests do. Reassigning
    // the unique_ptr destroys the previous controller, and the hook then returns the new one. argc
    // and argv reach Lua as the "arg" table.
    void start(int argc = 0, char** argv = nullptr)
    {
        controller = std::make_unique<ScriptController>();
        controller->initialize(argc, argv);
        linkedController = controller.get();
        GameLink::installControllers(nullptr, []() { return linkedController; });
    }

    // Whether the Lua expression is true in the globals.
    bool check(const std::string& expression)
    {
        // Each probe gets a new file name (probe1.lua, probe2.lua, and so on), so no check loads a
        // file written for an earlier one.
        const std::string name = "probe" + std::to_string(++probes) + ".lua";
        folder.write(name, "function probe()\n    return " + expression + "\nend\n");
        // Loaded in global scope, probe runs against the globals, which are where the tested
        // scripts' global variables live.
        Script* script = controller->loadScriptObject(name.c_str(), Script::GLOBAL);
        // A failed load, for example from a syntax error in the expression, counts as false rather
        // than stopping the test.
        if (!script)
            return false;
        const bool result = controller->executeFunctionBool(script, "probe", nullptr);
        script->release();
        return result;
    }

    TempFolder folder;
    std::unique_ptr<ScriptController> controller;
    int probes = 0;
};

TEST_F(ScriptTest, ProtectedScriptsKeepTheirDefinitionsToThemselves)
{
    // a.lua is added through addScript, so secret, update and seen live in its own environment
    // rather than the globals.
    folder.write("a.lua", "secret = 1\nfunction update(t) seen = t end\nfunction probe() return seen == 2.5 end\n");
    // b.lua shows that a protected environment still reaches the standard libraries (string) but
    // not another script's definitions.
    folder.write("b.lua", "function probe() return secret == nil and string ~= nil end\n");
    folder.write("global.lua", "function update() globalUpdates = (globalUpdates or 0) + 1 end\n");

    // Loaded first, so a global update exists; b still does not find it through its own
    // environment.
    Script* global = controller->loadScriptObject("global.lua", Script::GLOBAL);
    ASSERT_NE(global, nullptr);
    TestTarget withUpdate;
    TestTarget withoutUpdate;
    Script* a = withUpdate.addScript("a.lua");
    Script* b = withoutUpdate.addScript("b.lua");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);

    // b defines no update of its own; the global one is not found through
    // its environment.
    EXPECT_TRUE(withUpdate.hasScriptListener(TestTarget::events().update));
    EXPECT_FALSE(withoutUpdate.hasScriptListener(TestTarget::events().update));

    // 2.5 reaches a's update as t. b has no listener, so its fire calls nothing, and the global
    // update never runs.
    withUpdate.fireScriptEvent(TestTarget::events().update, 2.5);
    withoutUpdate.fireScriptEvent(TestTarget::events().update, 1.0);
    EXPECT_TRUE(controller->executeFunctionBool(a, "probe", nullptr));
    EXPECT_TRUE(controller->executeFunctionBool(b, "probe", nullptr));
    EXPECT_TRUE(check("secret == nil and seen == nil and globalUpdates == nil"));
    global->release();
}

TEST_F(ScriptTest, AnAttachedFunctionReceivesTheTargetAsUserdata)
{
    folder.write("attach.lua", "function attached(target) kind = type(target) end\n"
                               "function probe() return kind == 'userdata' end\n");
    // addScript calls the script's attached function with the target, which arrives in Lua as
    // userdata.
    TestTarget target;
    Script* script = target.addScript("attach.lua");
    ASSERT_NE(script, nullptr);
    EXPECT_TRUE(controller->executeFunctionBool(script, "probe", nullptr));
}

TEST_F(ScriptTest, CallbackUrlsNameAGlobalScriptsFunctionOrAGlobalFunction)
{
    folder.write("lib.lua", "function onUpdate(t) fromFile = t end\n");
    // The second function's global name contains '#', so only a url taken whole as the name
    // reaches it.
    folder.write("globals.lua", "function bare(t) fromBare = t end\n"
                                "_G['nofile#odd'] = function(t) fromOdd = t end\n");
    Script* globals = controller->loadScriptObject("globals.lua", Script::GLOBAL);
    ASSERT_NE(globals, nullptr);

    const struct {
        const char* url;
        const char* variable;
    } cases[] = {
        {"lib.lua#onUpdate", "fromFile"},     // a function of that (global) script
        {"bare", "fromBare"},                 // a global function
        {"nofile#odd", "fromOdd"},            // no such file: the whole url is the name
    };
    // Each url is bound to update and fired with 7.0. No warnings may appear, and the named global
    // must then equal 7.
    for (const auto& c : cases) {
        TestTarget target;
        testing::internal::CaptureStderr();
        target.addScriptCallback(TestTarget::events().update, c.url);
        target.fireScriptEvent(TestTarget::events().update, 7.0);
        const std::string warnings = testing::internal::GetCapturedStderr();
        EXPECT_EQ(warnings, "") << c.url;
        EXPECT_TRUE(check(std::string(c.variable) + " == 7")) << c.url;
    }

    // A global script asked for by two targets is one object.
    TestTarget first;
    TestTarget second;
    // Both targets name the same file. The controller gives both the one global Script, so each
    // target lists exactly one script.
    first.addScriptCallback(TestTarget::events().update, "lib.lua#onUpdate");
    second.addScriptCallback(TestTarget::events().update, "lib.lua#onUpdate");
    ASSERT_EQ(first.getScripts().size(), 1u);
    EXPECT_EQ(first.getScripts()[0], second.getScripts()[0]);
    EXPECT_EQ(first.getScripts()[0]->getScope(), Script::GLOBAL);
    globals->release();
}

TEST_F(ScriptTest, TheArgumentTableStartsAtZeroAndHoldsTheTextsAsData)
{
    // The second text holds Lua long-bracket closers and an os.exit call. The check passes only if
    // it arrives in arg[1] as plain text; had it run, the process would have exited with status 3.
    char first[] = "Tremaven";
    char second[] = "x]]..os.exit(3)..[[y";
    char* argv[] = {first, second};
    start(2, argv);
    EXPECT_TRUE(check("arg[0] == 'Tremaven' and arg[1] == 'x]]..os.exit(3)..[[y' and arg[2] == nil"));
}

TEST_F(ScriptTest, ABoolEventIsConsumedOnlyByAHandlerThatReturnsTrue)
{
    folder.write("silent.lua", "function silent() calls = (calls or 0) + 1 end\n");
    folder.write("yes.lua", "function yes() return true end\nfunction truthy() return 1 end\n");
    Script* silent = controller->loadScriptObject("silent.lua", Script::GLOBAL);
    Script* yes = controller->loadScriptObject("yes.lua", Script::GLOBAL);

    TestTarget nothing;
    // With no handler bound, firing returns false.
    EXPECT_FALSE(nothing.fireScriptEventBool(TestTarget::events().mouse, 1, 2, 3));
    EXPECT_FALSE(nothing.hasScriptListener(TestTarget::events().mouse));

    TestTarget target;
    // silent returns nothing and truthy returns 1, and neither is the boolean true. So this fire
    // is not consumed, and it runs silent once (calls is 1).
    target.addScriptCallback(TestTarget::events().mouse, "silent");
    target.addScriptCallback(TestTarget::events().mouse, "truthy");
    EXPECT_FALSE(target.fireScriptEventBool(TestTarget::events().mouse, 1, 2, 3));
    target.addScriptCallback(TestTarget::events().mouse, "yes");
    target.addScriptCallback(TestTarget::events().mouse, "silent");
    // Handlers run in the order bound. On this fire, silent runs (calls is 2), truthy does not
    // consume, and yes returns true, so the second silent is skipped.
    EXPECT_TRUE(target.fireScriptEventBool(TestTarget::events().mouse, 1, 2, 3));
    // Stopped at the consuming handler: the last one did not run.
    EXPECT_TRUE(check("calls == 2"));
    silent->release();
    yes->release();
}

TEST_F(ScriptTest, DottedNamesResolveThroughNestedTablesAndAnEmptyComponentFails)
{
    // a.b.c is a function and a.b.n a number, so the cases below can fail at different points
    // along the name.
    folder.write("nested.lua", "a = { b = { c = function() return true end, n = 5 } }\n");
    Script* nested = controller->loadScriptObject("nested.lua", Script::GLOBAL);
    EXPECT_TRUE(controller->executeFunctionBool(nullptr, "a.b.c", nullptr));
    const struct {
        const char* name;
        bool exists;
    } cases[] = {
        {"a.b.c", true}, {"a..b", false}, {"a.b..c", false}, {"a.b.n.x", false},
        {"a.b.n", false}, {"a.x.c", false}, {"nowhere.c", false},
    };
    // Two names have an empty component. "a.b.n.x" indexes into a number, "a.b.n" is not a
    // function, and "a.x.c" and "nowhere.c" stop at a nil value.
    for (const auto& c : cases)
        EXPECT_EQ(controller->functionExists(c.name), c.exists) << c.name;

    testing::internal::CaptureStderr();
    // A name that does not resolve is reported as a warning naming it; the call does not raise.
    controller->executeFunction("a..b");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Failed to call function 'a..b'"), std::string::npos);
    nested->release();
}

// Lua errors of every kind are warnings: a strict _G that raises on unknown
// names, an error object that is not a string, a script that fails to load
// or cannot be read.
TEST_F(ScriptTest, LuaErrorsAreWarningsAndTheProgramGoesOn)
{
    // Reading any unknown global now raises. So looking up "missing", even inside functionExists,
    // fails with this message instead of yielding nil.
    folder.write("strict.lua", "setmetatable(_G, { __index = function(_, k) error('undefined global ' .. k, 2) end })\n");
    // The error value is a table, so the warning has to describe an error object that is not a
    // string.
    folder.write("table.lua", "function boom() error({}) end\n");
    folder.write("broken.lua", "function (\n");
    // A file that exists but cannot be opened for reading: for root (who
    // reads any file whatever its mode) a write-only kernel attribute.
    folder.write("locked.lua", "function locked() end\n");
    // With no permission bits, a non-root user finds the file present but cannot open it.
    std::filesystem::permissions(folder.path() / "locked.lua", std::filesystem::perms::none);
    const std::string unreadable = ::geteuid() == 0 ? "/sys/bus/pci/rescan" : "locked.lua";
    Script* strict = controller->loadScriptObject("strict.lua", Script::GLOBAL);
    Script* table = controller->loadScriptObject("table.lua", Script::GLOBAL);
    ASSERT_NE(strict, nullptr);
    ASSERT_NE(table, nullptr);

    const struct {
        std::function<void()> run;
        const char* expected;
    } cases[] = {
        {[&] { controller->executeFunction("missing"); }, "undefined global missing"},
        {[&] { EXPECT_FALSE(controller->functionExists("missing.deeper")); }, "undefined global missing"},
        {[&] { controller->executeFunction("boom"); }, "(error object is a table value)"},
        {[&] { EXPECT_EQ(controller->loadScriptObject("broken.lua", Script::GLOBAL), nullptr); },
         "Failed to load script: broken.lua."},
        {[&] { EXPECT_EQ(controller->loadScriptObject("absent.lua", Script::GLOBAL), nullptr); },
         "Failed to load script: absent.lua. File does not exist."},
        {[&] { EXPECT_EQ(controller->loadScriptObject(unreadable.c_str(), Script::GLOBAL), nullptr); },
         "The file cannot be read."},
    };
    for (const auto& c : cases) {
        // The root-only path may not exist on this machine; that case is skipped rather than
        // failed.
        if (std::string(c.expected) == "The file cannot be read." && !FileSystem::fileExists(unreadable.c_str()))
            continue;  // no such attribute on this machine
        testing::internal::CaptureStderr();
        c.run();
        const std::string warnings = testing::internal::GetCapturedStderr();
        EXPECT_NE(warnings.find(c.expected), std::string::npos) << warnings;
    }
    // Still working afterwards, strict globals and all.
    folder.write("after.lua", "function fine() return true end\n");
    // After every failure above, loading and calling still work. fine is defined, so the strict
    // __index never fires for it.
    Script* after = controller->loadScriptObject("after.lua", Script::GLOBAL);
    EXPECT_TRUE(controller->executeFunctionBool(nullptr, "fine", nullptr));
    after->release();
    strict->release();
    table->release();
}

TEST_F(ScriptTest, FormatsAreReadWithinTheirOwnLength)
{
    // record joins every argument through tostring, so seen shows how many values a format pushed
    // and of what kind.
    folder.write("formats.lua",
                 "function record(...)\n"
                 "    local parts = {}\n"
                 "    for i = 1, select('#', ...) do parts[#parts + 1] = tostring(select(i, ...)) end\n"
                 "    seen = table.concat(parts, ',')\n"
                 "end\n"
                 "function kinds(a, b) seen = type(a) .. ',' .. type(b) end\n");
    Script* script = controller->loadScriptObject("formats.lua", Script::GLOBAL);
    ASSERT_NE(script, nullptr);

    // Each format copied into an allocation of exactly its length, so a read
    // past the terminator is caught by AddressSanitizer.
    auto exact = [](const char* text) {
        // strlen + 1 bytes holds the text and its terminator and nothing more.
        auto copy = std::make_unique<char[]>(std::strlen(text) + 1);
        std::memcpy(copy.get(), text, std::strlen(text) + 1);
        return copy;
    };
    {
        auto format = exact("iiu");
        controller->executeFunction(script, "record", format.get(), 1, 2, 3u);
        EXPECT_TRUE(check("seen == '1,2,3'"));
    }
    {
        // The letter after "u" belongs to it.
        auto format = exact("uii");
        // "uii" gives two values, 4 and 5: the "u" together with the letter after it reads one
        // argument, and the last "i" reads one int.
        controller->executeFunction(script, "record", format.get(), 4u, 5);
        EXPECT_TRUE(check("seen == '4,5'"));
    }
    {
        // "[Enum]" takes 6 and "b" turns 1 into true. "[Unclosed" has no closing bracket, yet
        // still takes one value, 7, without reading past the end.
        auto format = exact("[Enum]b[Unclosed");
        controller->executeFunction(script, "record", format.get(), 6, 1, 7);
        EXPECT_TRUE(check("seen == '6,true,7'"));
    }
    {
        auto format = exact("<Some::Type><Open");
        int object = 0;
        // "<Some::Type>" pushes &object as userdata. The unclosed "<Open" takes the null pointer,
        // which arrives as nil.
        controller->executeFunction(script, "kinds", format.get(), &object, nullptr);
        EXPECT_TRUE(check("seen == 'userdata,nil'"));
    }
    {
        auto format = exact("sfdp");
        controller->executeFunction(script, "record", format.get(), "text", 1.5, 2.25, nullptr);
        // Only the first 13 characters are compared; they cover "text", 1.5 and 2.25. What the
        // null pointer after them prints as is not checked.
        EXPECT_TRUE(check("seen:sub(1, 13) == 'text,1.5,2.25'"));
    }
    script->release();
}

TEST_F(ScriptTest, ScriptsReleasedAfterTheControllerEndsTouchNoLuaState)
{
    folder.write("kept.lua", "function update() end\n");
    auto target = std::make_unique<TestTarget>();
    auto second = std::make_unique<TestTarget>();
    ASSERT_NE(target->addScript("kept.lua"), nullptr);
    second->addScriptCallback(TestTarget::events().update, "kept.lua#update");

    // finalize ends the Lua state while both targets still hold scripts loaded in it.
    controller->finalize();
    EXPECT_FALSE(controller->isInitialized());
    // Firing and releasing after finalize: no Lua call, nothing reported.
    testing::internal::CaptureStderr();
    // After finalize, neither firing nor releasing target's script calls into Lua or prints a
    // warning.
    target->fireScriptEvent(TestTarget::events().update, 1.0);
    target.reset();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // A new state in a new controller: the old script stays out of it,
    // even where the new state has a function of the same name.
    start();
    folder.write("other.lua", "function update() called = true end\n");
    Script* other = controller->loadScriptObject("other.lua", Script::GLOBAL);
    testing::internal::CaptureStderr();
    // second's script belongs to the ended state. Firing it warns that update failed, and
    // other.lua's update, despite its matching name, is not called.
    second->fireScriptEvent(TestTarget::events().update, 1.0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Failed to call function 'update'"), std::string::npos);
    EXPECT_TRUE(check("called == nil"));
    other->release();
    // The controller is destroyed and the link cleared before second goes, so its script is
    // released with no controller present.
    controller.reset();
    linkedController = nullptr;
    second.reset();
}

}  // namespace
