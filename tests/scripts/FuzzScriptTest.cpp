// scripts/fuzz, run against stand-ins for the build (cmake, clang and the
// package queries answer at once) and for the fuzz program, which writes
// down what it was started with: its command line and what the sanitizer is
// told.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/wait.h>

#include "StandIns.h"
#include "support/TempFolder.h"

namespace {

// Runs scripts/fuzz with `arguments` and the given ASAN_OPTIONS (none when
// empty), and `more` variables ("NAME='value' ..."); gives the exit status.
int fuzz(const TempFolder& folder, const std::string& arguments, const std::string& asanOptions,
         const std::string& more = {})
{
    const std::string command = "env -u ASAN_OPTIONS -u ASAN_SYMBOLIZER_PATH " + more +
                                (asanOptions.empty() ? std::string() : " ASAN_OPTIONS='" + asanOptions + "'") +
                                " PATH='" + (folder.path() / "bin").string() + ":/usr/bin:/bin'" +
                                " TREMAVEN_FUZZ_BUILD='" + (folder.path() / "build").string() + "'" +
                                " '" TREMAVEN_SOURCE_DIR "/scripts/fuzz' " + arguments + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// Every target is checked for leaks, in a plain run and in fork mode, with
// the caller's sanitizer options kept and libFuzzer's options passed on.
TEST(FuzzScript, EveryTargetIsCheckedForLeaksInEveryMode)
{
    const struct {
        const char* name;
        const char* target;
        const char* arguments;
        const char* asanBefore;
        const char* passedOn;  // an option that must reach the program
    } cases[] = {
        {"fatal errors as exceptions", "properties", "5", "", "-max_total_time=5"},
        {"in fork mode", "audio", "5 -fork=2", "", "-fork=2"},
        {"sanitizer options kept", "properties", "5", "abort_on_error=1", "-max_total_time=5"},
        {"a reader of settings", "ini_reader", "5 -fork=2", "", "-fork=2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        for (const char* tool : {"cmake", "clang++-16", "sudo", "apt-get"})
            writeProgram(folder, std::string("bin/") + tool, "exit 0\n");
        writeProgram(folder, "bin/dpkg-query", "echo 'install ok installed'\n");
        writeProgram(folder, std::string("build/tests/fuzz/fuzz_") + c.target,
                     "echo \"$ASAN_OPTIONS\" > '" + (folder.path() / "asan").string() + "'\n"
                     "echo \"$@\" > '" + (folder.path() / "arguments").string() + "'\n");

        ASSERT_EQ(fuzz(folder, std::string(c.target) + " " + c.arguments, c.asanBefore), 0);
        const std::string asan = folder.read("asan");
        const std::string arguments = folder.read("arguments");
        EXPECT_EQ(asan.find("detect_leaks=0"), std::string::npos) << asan;
        EXPECT_EQ(arguments.find("detect_leaks=0"), std::string::npos) << arguments;
        EXPECT_NE(asan.find(c.asanBefore), std::string::npos) << asan;
        EXPECT_NE(arguments.find(c.passedOn), std::string::npos) << arguments;
        // The corpus comes last, seeded from the committed one.
        EXPECT_NE(arguments.find("corpus/" + std::string(c.target) + "\n"), std::string::npos) << arguments;
        EXPECT_FALSE(std::filesystem::is_empty(folder.path() / "build/corpus" / c.target));
    }
}

// Reports name functions only through the symbolizer of clang 16's release:
// the script installs it with the compiler and points the sanitizer at it,
// unless the caller named one.
TEST(FuzzScript, TheSanitizerIsGivenTheSymbolizerOfTheCompilersRelease)
{
    const struct {
        const char* name;
        bool symbolizerInstalled;  // llvm-16, which holds it
        const char* callersPath;   // ASAN_SYMBOLIZER_PATH before; empty: none
        bool installs;
        const char* given;  // what the program sees; "*" for the script's bin/llvm-symbolizer-16
    } cases[] = {
        {"installed", true, "", false, "*"},
        {"installed with the compiler when missing", false, "", true, "*"},
        {"the caller's own kept", true, "/opt/mine/llvm-symbolizer", false, "/opt/mine/llvm-symbolizer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        for (const char* tool : {"cmake", "clang++-16", "llvm-symbolizer-16"})
            writeProgram(folder, std::string("bin/") + tool, "exit 0\n");
        writeProgram(folder, "bin/sudo", "exec \"$@\"\n");  // a user's run asks through it
        writeProgram(folder, "bin/apt-get", "echo \"$@\" >> '" + (folder.path() / "apt").string() + "'\n");
        writeProgram(folder, "bin/dpkg-query",
                     std::string(c.symbolizerInstalled ? "" : "[ \"$3\" = llvm-16 ] && exit 1\n") +
                         "echo 'install ok installed'\n");
        writeProgram(folder, "build/tests/fuzz/fuzz_ini_reader",
                     "echo \"$ASAN_SYMBOLIZER_PATH\" > '" + (folder.path() / "symbolizer").string() + "'\n");
        const std::string callers = *c.callersPath ? std::string("ASAN_SYMBOLIZER_PATH='") + c.callersPath + "' " : "";

        ASSERT_EQ(fuzz(folder, "ini_reader 5", "", callers), 0);
        const std::string expected =
            std::string(c.given) == "*" ? (folder.path() / "bin" / "llvm-symbolizer-16").string() : c.given;
        EXPECT_EQ(folder.read("symbolizer"), expected + "\n");
        const std::string apt = folder.read("apt");
        EXPECT_EQ(apt.find("install") != std::string::npos && apt.find(" llvm-16") != std::string::npos, c.installs)
            << apt;
    }
}
