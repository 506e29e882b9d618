// Translations: look-ups with their fall-backs, and loading from one file or
// a folder of files.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/LogCapture.h"
#include "Translations.h"
#include "support/TempFolder.h"

namespace {

// Sections are the keys and each "name = value" line gives that key's text in one language; the
// leading ';' line is a comment. The sections cover one case each: two languages, an English text
// equal to its key, a language description, a numeric key, a key with no English text, and a key
// given twice.
const char* const translationsFile =
    "; texts of the user interface\n"
    "[ButtonSave]\n"
    "English = Save\n"
    "French = Enregistrer\n"
    "[Keypress]\n"
    "English = Keypress\n"
    "[Language:French]\n"
    "Name = Français\n"
    "[42]\n"
    "English = forty-two\n"
    "[OnlyFrench]\n"
    "French = Seulement\n"
    "[Twice]\n"
    "English = first\n"
    "English = second\n";

// Look-ups ignore case in both the key and the language ("french", "BUTTONSAVE"). German has no
// texts here, so it falls back to English, and then to the key itself when English has none
// ("OnlyFrench"). Both English lines of "Twice" are kept, joined by a newline.
TEST(Translations, LooksUpTheLanguageThenEnglishThenTheKey)
{
    TempFolder folder;
    folder.write("Translations.ini", translationsFile);
    struct Case {
        const char* language;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"French", "ButtonSave", "Enregistrer"},
        {"French", "buttonsave", "Enregistrer"},
        {"french", "BUTTONSAVE", "Enregistrer"},
        {"French", "Keypress", "Keypress"},
        {"French", "OnlyFrench", "Seulement"},
        {"French", "NoSuchKey", "NoSuchKey"},
        {"German", "ButtonSave", "Save"},
        {"German", "buttonsave", "Save"},
        {"German", "OnlyFrench", "OnlyFrench"},
        {"English", "ButtonSave", "Save"},
        {"English", "Twice", "first\nsecond"},
        // numbers and empty labels are never translated
        {"English", "42", "42"},
        {"English", "", ""},
        // the language description is not a text
        {"Name", "Language:French", "Language:French"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " / " + c.key);
        // A new object is made for each case because the language is fixed at creation. The
        // current language echoes the spelling that was asked for, even for "German", which the
        // file never mentions.
        const auto translations = Translations::create("Translations.ini", c.language);
        ASSERT_TRUE(translations);
        EXPECT_EQ(translations->getCurrentLanguage(), c.language);
        EXPECT_EQ(translations->translate(c.key), c.expected);
    }
}

// "Other.ini" exists, but its "Autre" is never read: the working folder's Translations.ini is
// loaded in its place.
TEST(Translations, ReadsTranslationsIniOfTheWorkingFolderForAnyPathThatIsNoFolder)
{
    TempFolder folder;
    folder.write("Translations.ini", translationsFile);
    folder.write("Other.ini", "[ButtonSave]\nFrench = Autre\n");
    const auto translations = Translations::create("Other.ini", "French");
    ASSERT_TRUE(translations);
    EXPECT_EQ(translations->translate("ButtonSave"), "Enregistrer");
}

// Both cases still yield an object, with no current language, that hands every key back unchanged.
TEST(Translations, WithoutAUsableFileEveryKeyComesBack)
{
    TempFolder folder;
    struct Case {
        const char* content;  // "" for no file
        const char* logged;   // a missing file is no fault: nothing
    } cases[] = {
        {"", ""},
        {"[ButtonSave]\nFrench = Enregistrer\nno separator\n",
         "Unable to read Translations.ini: line 3 is not a section header, a name = value line or a comment"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(*c.content ? "broken file" : "no file");
        // The "no file" case must run first, because once a file is written it stays in the
        // folder. The broken file's third line has no '=' and no section brackets.
        if (*c.content)
            folder.write("Translations.ini", c.content);
        const auto translations = Translations::create("Translations.ini", "French");
        ASSERT_TRUE(translations);
        EXPECT_EQ(translations->getCurrentLanguage(), "");
        EXPECT_EQ(translations->translate("ButtonSave"), "ButtonSave");
        // An empty expectation checks that no "Error" was logged at all. Taking the log also
        // starts a fresh one, so each case sees only its own messages.
        expectLogged(c.logged);
    }
}

// notes.txt is skipped because only .ini files load. "a.ini" is read first, so its ButtonSave
// wins, while "Other" exists only in B.ini and still comes through. The folder is accepted both
// with and without a trailing slash.
TEST(Translations, AFolderLoadsEveryIniInNameOrderAndTheFirstDefinitionWins)
{
    TempFolder folder;
    // Name order ignores case: "a.ini" comes before "B.ini".
    folder.write("lang/B.ini", "[ButtonSave]\nEnglish = from B\n[Other]\nEnglish = Other from B\n");
    folder.write("lang/a.ini", "[ButtonSave]\nEnglish = from a\n");
    folder.write("lang/notes.txt", "not ini\n");
    for (const char* path : {"lang", "lang/"}) {
        SCOPED_TRACE(path);
        const auto translations = Translations::create(path, "English");
        ASSERT_TRUE(translations);
        EXPECT_EQ(translations->getCurrentLanguage(), "English");
        EXPECT_EQ(translations->translate("ButtonSave"), "from a");
        EXPECT_EQ(translations->translate("Other"), "Other from B");
    }
}

// Even the valid first entry of 2.ini is dropped, and 3.ini is never opened. French is not set, so
// "First" gives its English "one" rather than "un".
TEST(Translations, ABrokenFileInAFolderStopsTheLoadingThere)
{
    TempFolder folder;
    folder.write("lang/1.ini", "[First]\nEnglish = one\nFrench = un\n");
    folder.write("lang/2.ini", "[Second]\nEnglish = two\nbroken line\n");
    folder.write("lang/3.ini", "[Third]\nEnglish = three\n");
    const auto translations = Translations::create("lang", "French");
    ASSERT_TRUE(translations);
    // The language is set only when every file loaded: English stands in.
    EXPECT_EQ(translations->getCurrentLanguage(), "");
    EXPECT_EQ(translations->translate("First"), "one");
    EXPECT_EQ(translations->translate("Second"), "Second");
    EXPECT_EQ(translations->translate("Third"), "Third");
    // the file that stopped it is named, and the files after it are not read
    const std::string log = takeLogText();
    // The single "Error" shows that one message reports the broken file and that the read of 3.ini
    // never fails on its own.
    EXPECT_EQ(countOf(log, "Unable to read lang/2.ini: line 3 is not a section header"), 1) << log;
    EXPECT_EQ(countOf(log, "Error"), 1) << log;
}

// An empty folder does not fall back to the Translations.ini beside it.
TEST(Translations, AFolderWithoutIniFilesGivesNoTexts)
{
    TempFolder folder;
    folder.write("Translations.ini", translationsFile);
    std::filesystem::create_directory("empty");
    const auto translations = Translations::create("empty", "French");
    ASSERT_TRUE(translations);
    EXPECT_EQ(translations->getCurrentLanguage(), "");
    EXPECT_EQ(translations->translate("ButtonSave"), "ButtonSave");
}

TEST(Translations, TheProgramWideObjectIsSharedUntilReleased)
{
    TempFolder folder;
    EXPECT_FALSE(getTranslations());
    const auto translations = Translations::create("Translations.ini", "English");
    setTranslations(translations);
    EXPECT_EQ(getTranslations(), translations);
    setTranslations(nullptr);
    EXPECT_FALSE(getTranslations());
    // A use count of 1 shows that the program-wide slot dropped its reference when set to null.
    EXPECT_EQ(translations.use_count(), 1);
}

}  // namespace
