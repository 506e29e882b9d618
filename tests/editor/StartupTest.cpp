// The editor's start-up reads the shared settings and the translations
// through the same code as the trainer: a file that exists but cannot be
// read is named in Log.html with its first bad line, and the editor goes on
// with English.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "Editor.h"
#include "File.h"
#include "Translations.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace {

TEST(EditorStartup, NamesTheSharedFilesItCannotReadAndGoesOnInEnglish)
{
    const std::string longLine = "note = " + std::string(300, 'n') + "\n";
    struct Case {
        const char* what;
        std::string shared;        // "../../Settings/Settings.ini"; "" for none
        std::string translations;  // "Translations.ini"; "" for none
        const char* language;
        const char* translated;  // "ButtonSave" in that language
        std::vector<std::string> logged;
    } cases[] = {
        {"both read", "language = French\n", "[ButtonSave]\nEnglish = Save\nFrench = Enregistrer\n", "French",
         "Enregistrer", {}},
        {"no files: nothing to name", "", "", "English", "ButtonSave", {}},
        {"a shared file with a long line", "language = French\n" + longLine,
         "[ButtonSave]\nEnglish = Save\nFrench = Enregistrer\n", "English", "Save",
         {"Unable to read ../../Settings/Settings.ini: line 2 is longer than 199 characters"}},
        {"a translations file with a bad line", "language = French\n",
         "[ButtonSave]\nEnglish = Save\nFrench = Enregistrer\n[Broken\n", "French", "ButtonSave",
         {"Unable to read Translations.ini: line 4 is not a section header, a name = value line or a comment"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder root;
        std::filesystem::create_directories(root.path() / "app" / "bin");
        std::filesystem::current_path(root.path() / "app" / "bin");
        if (!c.shared.empty())
            root.write("Settings/Settings.ini", c.shared);
        if (!c.translations.empty())
            root.write("app/bin/Translations.ini", c.translations);
        startFreshLog();

        ASSERT_TRUE(initEditorInterfaces());
        EXPECT_EQ(languageName, c.language);
        EXPECT_EQ(translate("ButtonSave"), c.translated);
        releaseEditorInterfaces();

        const std::string log = finishLog();
        EXPECT_EQ(countOf(log, "Error"), int(c.logged.size())) << log;
        for (const auto& line : c.logged)
            EXPECT_EQ(countOf(log, line), 1) << log;
    }
    languageName = "English";
}

}  // namespace
