// "SpaceToStart.ini": the waiting text and whether the panel is drawn.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "services/SpaceToStart.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace {

TEST(SpaceToStart, ReadsTheMessageAndWhetherToDrawThePanel)
{
    TempFolder folder;
    struct Case {
        const char* what;
        const char* file;  // nullptr: no file
        const char* message;
        bool showStartDialog;
        const char* logged = "";
    };
    const Case cases[] = {
        {"no file", nullptr, "Press Space to Start", false},
        {"both keys", "StartMessage = Go when ready\nShowStartDialog = Yes\n", "Go when ready", true},
        {"keys in any case", "startmessage = Go\nSHOWSTARTDIALOG = on\n", "Go", true},
        {"without ShowStartDialog nothing is drawn", "StartMessage = Go\n", "Go", false},
        {"an empty message is one blank", "StartMessage =\nShowStartDialog = true\n", " ", true},
        {"keys of a section do not count", "[Start]\nStartMessage = Go\nShowStartDialog = true\n",
         "Press Space to Start", false},
        {"a broken file is not used, and named", "StartMessage = Go\nbroken\n", "Press Space to Start", false,
         "Unable to read SpaceToStart.ini: line 2 is not a section header, a name = value line or a comment"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case shares one folder, so the file left by the case before is removed first;
        // without this, the "no file" case would read an earlier case's file if the cases were
        // reordered.
        std::filesystem::remove("SpaceToStart.ini");
        if (c.file)
            folder.write("SpaceToStart.ini", c.file);
        // The argument is put directly before "SpaceToStart.ini", so "" reads the file in the
        // current folder; the next test passes "cfg/" with its trailing slash for the same reason.
        const auto settings = SpaceToStart::create("");
        ASSERT_TRUE(settings);
        EXPECT_EQ(settings->StartMessage, c.message);
        EXPECT_EQ(settings->ShowStartDialog, c.showStartDialog);
        // Each case checks its own log text, so a case with no `logged` expects nothing at all to
        // have been written.
        expectLogged(c.logged);
    }
}

TEST(SpaceToStart, ReadsFromTheGivenFolderAndOnlyFromAFile)
{
    TempFolder folder;
    folder.write("cfg/SpaceToStart.ini", "StartMessage = From cfg\n");
    EXPECT_EQ(SpaceToStart::create("cfg/")->StartMessage, "From cfg");

    // A folder now takes the file's name in the current folder, while cfg's file is still there;
    // create("") must ignore both and keep the default message.
    std::filesystem::create_directory("SpaceToStart.ini");
    EXPECT_EQ(SpaceToStart::create("")->StartMessage, "Press Space to Start");
}

}  // namespace
