// The hand-back to the launcher: small scripts stand in for the launcher and
// the fall-back menus and record where and how they were started.
#include <filesystem>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Utility.h"
#include "support/TempFolder.h"
#include "support/Wait.h"

namespace fs = std::filesystem;

namespace {

// root/w1/w2/w3 is the working folder, so "../../../Settings" is root/Settings,
// "../../Settings" root/w1/Settings, "../Settings" root/w1/w2/Settings,
// "../../Menu.exe" root/w1/Menu.exe.
class LauncherHandBack : public ::testing::Test {
protected:
    // Each test starts in root/w1/w2/w3, so the relative Settings and Menu.exe locations resolve
    // as the class comment lays out.
    void SetUp() override
    {
        fs::create_directories(tmp.path() / "w1/w2/w3");
        fs::current_path(tmp.path() / "w1/w2/w3");
    }

    // A program at `relative` (from the root) that records its tag, its
    // working folder and its arguments into root/started.
    void addProgram(const std::string& relative, const std::string& tag)
    {
        // The script writes to started.part and then renames it to started. Because started()
        // waits only for the file to exist, this keeps it from reading a half-written record.
        const std::string out = (tmp.path() / "started").string();
        tmp.write(relative, "#!/bin/sh\n{ echo " + tag + "; pwd; echo \"$#\"; } > \"" + out + ".part\"\nmv \"" + out +
                                ".part\" \"" + out + "\"\n");
        ::chmod((tmp.path() / relative).c_str(), 0755);
    }

    // What the started program recorded: tag, folder, argument count; "" when
    // nothing started.
    std::string started()
    {
        waitUntil([this] { return fs::exists(tmp.path() / "started"); });
        return tmp.read("started");
    }

    std::string record(const std::string& tag, const std::string& folder)
    {
        // For example, record("fallback", "w1") is "fallback", then <root>/w1, then "0" (no
        // arguments), each on its own line.
        return tag + "\n" + (tmp.path() / folder).string() + "\n0\n";
    }

    TempFolder tmp;
};

}  // namespace

TEST_F(LauncherHandBack, StartsTheProgramNamedInLauncherIniInItsOwnFolder)
{
    addProgram("launcher/menu.sh", "launcher");
    addProgram("w1/Menu.exe", "fallback");
    // The ini sits in "../Settings" and holds an absolute path. Since a fall-back menu also
    // exists, the "launcher" tag proves the ini was used, and the folder proves the program ran in
    // its own folder.
    tmp.write("w1/w2/Settings/Launcher.ini", (tmp.path() / "launcher/menu.sh").string());
    returnToLauncher();
    EXPECT_EQ(started(), record("launcher", "launcher"));
}

TEST_F(LauncherHandBack, RelativePathAndWindowsLineEnd)
{
    addProgram("launcher/menu.sh", "launcher");
    addProgram("w1/Menu.exe", "fallback");
    // "../../../" reaches the root only from w3, so the path is taken from the working folder, not
    // from the ini's folder. The trailing "\r\n" has to be dropped for the name to match.
    tmp.write("Settings/Launcher.ini", "../../../launcher/menu.sh\r\n");
    returnToLauncher();
    EXPECT_EQ(started(), record("launcher", "launcher"));
}

TEST_F(LauncherHandBack, FirstLocationWinsEvenWhenEmpty)
{
    addProgram("launcher/menu.sh", "launcher");
    addProgram("w1/Menu.exe", "fallback");
    // root/Settings is searched before w1/Settings. Its empty ini is taken anyway, so the test
    // expects the fall-back menu in w1, not the launcher named in the later ini.
    tmp.write("Settings/Launcher.ini", "");
    tmp.write("w1/Settings/Launcher.ini", (tmp.path() / "launcher/menu.sh").string());
    returnToLauncher();
    EXPECT_EQ(started(), record("fallback", "w1"));
}

TEST_F(LauncherHandBack, FallBackChain)
{
    struct Case {
        const char* name;
        bool iniWithMissingProgram, menu, drassik;
        const char* expectTag;
        const char* expectFolder;
    } cases[] = {
        {"no ini: menu", false, true, true, "fallback", "w1"},
        {"ini names a missing program: menu", true, true, true, "fallback", "w1"},
        {"no ini, no menu: drassik", false, false, true, "drassik", "w1/Drassik"},
        {"nothing at all", false, false, false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left, so each case sees only its own ini, menus and
        // record.
        fs::remove_all(tmp.path() / "Settings");
        fs::remove(tmp.path() / "w1/Menu.exe");
        fs::remove_all(tmp.path() / "w1/Drassik");
        fs::remove(tmp.path() / "started");
        if (c.iniWithMissingProgram)
            tmp.write("Settings/Launcher.ini", "/no/such/launcher");
        if (c.menu)
            addProgram("w1/Menu.exe", "fallback");
        if (c.drassik)
            addProgram("w1/Drassik/Menu.exe", "drassik");
        returnToLauncher();
        // An empty expected tag means nothing may be started at all.
        if (*c.expectTag) {
            EXPECT_EQ(started(), record(c.expectTag, c.expectFolder));
        } else {
            ASSERT_TRUE(noChildLeft());
            EXPECT_FALSE(fs::exists(tmp.path() / "started"));
        }
    }
}

TEST_F(LauncherHandBack, StartProcessSplitsArgumentsWithoutAShell)
{
    const std::string out = (tmp.path() / "args").string();
    tmp.write("Updater.exe", "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > \"" + out + ".part\"\nmv \"" + out +
                                 ".part\" \"" + out + "\"\n");
    ::chmod((tmp.path() / "Updater.exe").c_str(), 0755);
    // Makes the root the working folder, so the bare name "Updater.exe" finds the script there.
    fs::current_path(tmp.path());
    // The double space and "$(id)" show that arguments are split on blanks and passed literally:
    // two arguments, with no shell expansion.
    ASSERT_TRUE(startProcess("Updater.exe", "-check  $(id)", ""));
    waitUntil([&out] { return fs::exists(out); });
    EXPECT_EQ(tmp.read("args"), "[-check]\n[$(id)]\n");
    // An empty program name and a missing program both make startProcess return false.
    EXPECT_FALSE(startProcess("", "", ""));
    EXPECT_FALSE(startProcess("Missing.exe", "", ""));
}
