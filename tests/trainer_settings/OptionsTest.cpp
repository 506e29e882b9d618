// "Options/SystemOptions.ini": defaults, reading, and the exact bytes saved.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "services/Options.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace {

std::string systemOptions(const char* shots, const char* mouse, const char* notification)
{
    return std::string("[Options]\r\nShowShots = ") + shots + "\r\nShowMouse = " + mouse +
           "\r\nShowNotification = " + notification + "\r\n";
}

TEST(Options, WithoutAFileTheDefaultsStandAndAreSaved)
{
    TempFolder folder;
    const auto options = Options::create();
    ASSERT_TRUE(options);
    EXPECT_TRUE(options->ShowShots);
    EXPECT_FALSE(options->ShowMouse);
    EXPECT_TRUE(options->ShowNotification);
    ASSERT_TRUE(options->save());
    EXPECT_EQ(folder.read("Options/SystemOptions.ini"), systemOptions("true", "false", "true"));
}

TEST(Options, ReadsTheFileAndWritesItBack)
{
    TempFolder folder;
    struct Case {
        const char* file;
        const char* saved[3];
        const char* logged = "";
    };
    const Case cases[] = {
        {"[Options]\nShowShots = no\nShowMouse = YES\nShowNotification = 0\n", {"false", "true", "false"}},
        {"[options]\r\nshowmouse=on\r\n", {"true", "true", "true"}},
        {"[Options]\nShowShots = maybe\n", {"true", "false", "true"}},
        // keys of another section, or a broken file, do not count
        {"[Other]\nShowShots = false\n", {"true", "false", "true"}},
        {"[Options]\nShowShots = false\nbroken\n", {"true", "false", "true"},
         "Unable to read Options/SystemOptions.ini: line 3 is not a section header, a name = value line or a comment"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        folder.write("Options/SystemOptions.ini", c.file);
        const auto options = Options::create();
        ASSERT_TRUE(options);
        ASSERT_TRUE(options->save());
        EXPECT_EQ(folder.read("Options/SystemOptions.ini"), systemOptions(c.saved[0], c.saved[1], c.saved[2]));
        expectLogged(c.logged);
    }
}

// The reason follows the words the save always gave: the file's, or the
// folder's.
TEST(Options, AFailedSaveIsReportedAndLeavesNoTemporaryFile)
{
    TempFolder folder;
    const auto options = Options::create();
    // A folder where the file should be: the new file cannot replace it,
    // and the line names the folder as a reader of the file would.
    std::filesystem::create_directories("Options/SystemOptions.ini");
    EXPECT_FALSE(options->save());
    expectLogged("Unable to write options file. (a folder stands in its place)");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("Options"), std::filesystem::directory_iterator()), 1);

    // "Options" is a file: the folder cannot be made.
    std::filesystem::remove_all("Options");
    folder.write("Options", "");
    EXPECT_FALSE(options->save());
    expectLogged("Unable to write options file. (Not a directory)");
}

}  // namespace
