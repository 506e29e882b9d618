// scripts/test in a checkout whose path holds blanks, "+" and brackets, run
// against stand-ins for the build and the X server. The stand-in for ctest
// runs this program, built with the sanitizers, under the options the
// script gives them, which the sanitizers read as the program starts: one
// they cannot read ends it there.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/wait.h>

#include "StandIns.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

TEST(TestScript, TheSanitizersTakeTheirOptionsInACheckoutOfAnyName)
{
#ifndef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "built without the sanitizers, whose options are what is checked";
#endif
    TempFolder folder;
    const fs::path checkout = copyScripts(folder, "c++ (copy)").parent_path();
    writeProgram(folder, "c++ (copy)/scripts/install-deps", "exit 0\n");
    writeProgram(folder, "bin/cmake", "exit 0\n");
    writeProgram(folder, "bin/xvfb-run", "shift 3\nexec \"$@\"\n");  // past -a -s "-screen ..."
    writeProgram(folder, "bin/ctest",
                 "exec '" + fs::read_symlink("/proc/self/exe").string() + "' --gtest_list_tests >/dev/null\n");
    fs::create_directories(folder.path() / "build");

    const std::string command = "PATH='" + (folder.path() / "bin").string() + ":/usr/bin:/bin'" +
                                " TREMAVEN_TEST_BUILD='" + (folder.path() / "build").string() + "' '" +
                                (checkout / "scripts" / "test").string() + "' 2>'" +
                                (folder.path() / "stderr.txt").string() + "'";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << folder.read("stderr.txt");
}
