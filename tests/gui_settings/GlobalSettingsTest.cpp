// GlobalSettings: the shared "../../Settings/Settings.ini" seen from a
// program folder two levels down, its defaults, and the language refused
// when it could not name a folder.
#include <cfloat>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "GlobalSettings.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace {

const char* const sharedPath = "../../Settings/Settings.ini";
const std::string longLineFile = "language = French\nnote = " + std::string(300, 'n') + "\nmouseHideTime = 3\n";

// An installation: the shared settings folder, and the trainer's own folder
// two levels down as the working folder.
class Installation : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(root.path() / "Programs" / "Tremaven");
        std::filesystem::current_path(root.path() / "Programs" / "Tremaven");
    }
    void writeShared(const std::string& text) { root.write("Settings/Settings.ini", text); }

    TempFolder root;
};

TEST_F(Installation, ReadsTheSharedSettings)
{
    struct Case {
        const char* what;
        const char* file;  // nullptr: no file
        const char* language;
        float mouseHideTime;
        const char* logged;
    };
    const Case cases[] = {
        {"no file: the defaults", nullptr, "English", 1.25f, ""},
        {"both keys", "language = French\nmouseHideTime = 3\n", "French", 3.0f, ""},
        {"keys in any case", "LANGUAGE = German\nMOUSEHIDETIME = 0.5\n", "German", 0.5f, ""},
        {"an empty language keeps English", "language =\n", "English", 1.25f, ""},
        {"a time that is no number", "mouseHideTime = soon\n", "English", 1.25f, "GetReal: Error invalid stod argument"},
        {"a huge time stays a float", "mouseHideTime = 1e300\n", "English", FLT_MAX, ""},
        {"only keys before any section count", "[Other]\nlanguage = French\n", "English", 1.25f, ""},
        {"a broken file is not used, and named", "language = French\nbroken\n", "English", 1.25f,
         "Unable to read ../../Settings/Settings.ini: line 2 is not a section header, a name = value line or a "
         "comment"},
        {"a long line breaks it too", longLineFile.c_str(), "English", 1.25f,
         "Unable to read ../../Settings/Settings.ini: line 2 is longer than 199 characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(root.path() / "Settings" / "Settings.ini");
        if (c.file)
            writeShared(c.file);
        const auto settings = GlobalSettings::create(sharedPath);
        ASSERT_TRUE(settings);
        EXPECT_EQ(settings->getPath(), sharedPath);
        EXPECT_EQ(settings->language, c.language);
        EXPECT_EQ(settings->mouseHideTime, c.mouseHideTime);
        expectLogged(c.logged);
    }
}

// The language becomes a font file name, a skin folder and a translation
// language: a value that would leave its folder is refused.
TEST_F(Installation, RefusesALanguageThatCannotNameAFolder)
{
    for (const char* language : {"../../etc", "UI/French", "Fr\\ench", "..", "Fr\x01nch", "French\n  Italian"}) {
        SCOPED_TRACE(language);
        writeShared(std::string("language = ") + language + "\n");
        const auto settings = GlobalSettings::create(sharedPath);
        ASSERT_TRUE(settings);
        EXPECT_EQ(settings->language, "English");
        EXPECT_EQ(countOf(takeLogText(), "cannot name a folder"), 1);
    }
    writeShared("language = Français\n");
    EXPECT_EQ(GlobalSettings::create(sharedPath)->language, "Français");
}

TEST(GlobalSettingsHolder, IsSharedUntilReleased)
{
    TempFolder folder;
    EXPECT_FALSE(getGlobalSettings());
    const auto settings = GlobalSettings::create(sharedPath);
    setGlobalSettings(settings);
    EXPECT_EQ(getGlobalSettings(), settings);
    setGlobalSettings(nullptr);
    EXPECT_FALSE(getGlobalSettings());
    EXPECT_EQ(settings.use_count(), 1);
}

}  // namespace
