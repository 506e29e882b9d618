// "ProgramSettings.ini": the scene list's check boxes, other entries kept,
// the exact bytes saved, and files that must still read after a save.
#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "Settings.h"
#include "services/GameSettings.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace {

const char* const programSettings = "ProgramSettings.ini";

TEST(GameSettings, WithoutAFileSpaceToStartIsOnAndPauseOnLastFrameOff)
{
    TempFolder folder;
    const auto settings = GameSettings::create(programSettings);
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->getValues().empty());
    EXPECT_TRUE(settings->getBool("spacetostart", true));
    EXPECT_FALSE(settings->getBool("pauseonlastframe", false));

    ASSERT_TRUE(settings->save());
    EXPECT_TRUE(std::filesystem::is_regular_file(programSettings));
    EXPECT_EQ(folder.read(programSettings), "");

    settings->setBool("spacetostart", false);
    settings->setBool("pauseonlastframe", true);
    ASSERT_TRUE(settings->save());
    EXPECT_EQ(folder.read(programSettings), "pauseonlastframe = true\r\nspacetostart = false\r\n");
}

TEST(GameSettings, WritesEveryEntryBackInKeyOrder)
{
    TempFolder folder;
    folder.write(programSettings,
                 "spacetostart=false\n"
                 "Zeta = Last One\n"
                 "alpha = 2\n"
                 "empty =\n"
                 "[Section]\n"
                 "Name = Value\n");
    const auto settings = GameSettings::create(programSettings);
    ASSERT_TRUE(settings);
    EXPECT_FALSE(settings->getBool("spacetostart", true));
    settings->setBool("pauseonlastframe", true);
    ASSERT_TRUE(settings->save());
    EXPECT_EQ(folder.read(programSettings),
              "alpha = 2\r\n"
              "pauseonlastframe = true\r\n"
              "section.name = Value\r\n"
              "spacetostart = false\r\n"
              "zeta = Last One\r\n");
}

TEST(GameSettings, OnlyTheExactWordTrueIsTrue)
{
    TempFolder folder;
    folder.write(programSettings, "a = true\nb = True\nc = yes\nd = 1\n");
    const auto settings = GameSettings::create(programSettings);
    EXPECT_TRUE(settings->getBool("a", false));
    for (const char* key : {"b", "c", "d"})
        EXPECT_FALSE(settings->getBool(key, true)) << key;
    // keys are as the reader stores them: lower-cased
    EXPECT_TRUE(settings->getBool("A", true));
    EXPECT_FALSE(settings->getBool("A", false));
}

TEST(GameSettings, AKeyGivenTwiceKeepsItsLastValueAndSavesOneLine)
{
    TempFolder folder;
    folder.write(programSettings, "spacetostart = true\npauseonlastframe = true\nSpaceToStart = false\n");
    const auto settings = GameSettings::create(programSettings);
    EXPECT_FALSE(settings->getBool("spacetostart", true));
    ASSERT_TRUE(settings->save());
    EXPECT_EQ(folder.read(programSettings), "pauseonlastframe = true\r\nspacetostart = false\r\n");
    // and the next start still reads the file
    EXPECT_FALSE(GameSettings::create(programSettings)->getBool("spacetostart", true));
    expectLogged("");
}

// Files edited by hand: whatever they hold, a save writes a file that the
// next start reads, with the same value under every key it wrote.
TEST(GameSettings, ASavedFileAlwaysReadsBack)
{
    TempFolder folder;
    const std::string name40(40, 'n');
    struct Case {
        const char* what;
        std::string file;
        size_t dropped;  // entries that cannot be written as themselves
    };
    const Case cases[] = {
        {"a repeated key", "a = 1\na = 2\nb = 3\n", 0},
        {"a continued value", "a = 1\n  two ; note\nb = 3\n", 0},
        {"a section name with =", "[x=y]\nc = 1\n", 1},
        {"a section name with :", "[x:y]\nc = 1\n", 1},
        {"a section name starting with [", "[[x]\nname = 1\n", 1},
        {"a section name starting with ;", "[;x]\nname = 1\n", 1},
        {"a section name starting with #", "[#x]\nname = 1\n", 1},
        {"a section name with blanks at its ends", "a = 1\n[ x ]\nname = 1\n", 1},
        {"a line that grows too long with its section",
         "[" + std::string(45, 's') + "]\n" + name40 + "=" + std::string(150, 'v') + "\nshort = 1\n", 1},
        // Written as "a = ;x", the value would read as an inline comment.
        {"a value starting with ; read without blanks", "a=;x\nb = 3\n", 1},
        // Away from the first line a mark is part of the key; written
        // first it would be taken for the file's own mark.
        {"a key starting with a byte-order mark", "\n\xEF\xBB\xBFk = 1\n", 1},
        {"a line just short enough",
         "[s]\n" + name40 + " = " + std::string(197 - 3 - 42, 'v') + "\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        folder.write(programSettings, c.file);
        const auto first = GameSettings::create(programSettings);
        ASSERT_FALSE(first->getValues().empty());
        ASSERT_TRUE(first->save());
        EXPECT_EQ(size_t(countOf(takeLogText(), "cannot be saved")), c.dropped);
        const std::string saved = folder.read(programSettings);

        ASSERT_TRUE(INIReader::create(programSettings)) << saved;
        const auto second = GameSettings::create(programSettings);
        EXPECT_EQ(second->getValues().size() + c.dropped, first->getValues().size()) << saved;
        for (const auto& [key, value] : second->getValues()) {
            const auto found = first->getValues().find(key);
            ASSERT_NE(found, first->getValues().end()) << key;
            EXPECT_EQ(found->second, value) << key;
        }
        ASSERT_TRUE(second->save());
        EXPECT_EQ(folder.read(programSettings), saved);
    }
}

TEST(GameSettings, AFailedSaveIsReported)
{
    TempFolder folder;
    const auto settings = GameSettings::create("missing/ProgramSettings.ini");
    settings->setBool("spacetostart", true);
    EXPECT_FALSE(settings->save());
    expectLogged("Unable to write game settings to file (No such file or directory)");
}

}  // namespace
