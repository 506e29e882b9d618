// The GUI manager's start-up from a GUI folder: the font by language with
// its English fall-back, and the atlases and the click sound that it cannot
// do without.
#include <filesystem>

#include "GlobalSettings.h"
#include "GuiFixture.h"
#include "engine_audio/AudioTestSupport.h"
#include "support/LogCapture.h"

namespace {

// Gives each test a screen, the shipped res and GUI folders, and a silent audio device. The
// members are built in order: GL context, temporary folder, then audio controller. Global settings
// are cleared in TearDown because setLanguage installs them.
class ManagerStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        gameplay::GameLink::install(nullptr, guitest::screen);
        std::filesystem::copy(TREMAVEN_SOURCE_DIR "/data/res", "res", std::filesystem::copy_options::recursive);
        guitest::copyShippedGUI("GUI");
        // The click sound is the engine's audio source, as in the trainer.
        audiotest::useSilentDeviceByDefault();
        // The silent device is chosen before audio.initialize() runs.
        audio.initialize();
    }
    void TearDown() override
    {
        // TearDown undoes SetUp: audio is finalized, the global settings are cleared and the
        // GameLink is uninstalled.
        audio.finalize();
        setGlobalSettings(nullptr);
        gameplay::GameLink::install(nullptr, nullptr);
    }

    // Writes a one-line settings file, "language = <language>", and installs it as the global
    // settings, which is where GUIManager::create finds the language.
    static void setLanguage(const std::string& language)
    {
        std::filesystem::create_directories("Settings");
        std::ofstream("Settings/Settings.ini") << "language = " << language << "\n";
        setGlobalSettings(GlobalSettings::create("Settings/Settings.ini"));
    }

    GlContext context;
    TempFolder folder;
    gameplay::AudioController audio;
};

}  // namespace

TEST_F(ManagerStart, LoadsTheShippedFolderWithOrWithoutTheSeparator)
{
    // The folder is normalised to end in one separator, whether or not the argument has it. A new
    // manager has no root until setRoot is called.
    for (const char* given : {"GUI", "GUI/"}) {
        SCOPED_TRACE(given);
        const auto manager = GUIManager::create(given);
        ASSERT_TRUE(manager);
        EXPECT_EQ(manager->getFolder(), "GUI/");
        EXPECT_TRUE(manager->getFont());
        EXPECT_TRUE(manager->getMessageQueue());
        EXPECT_TRUE(manager->getSoundManager());
        EXPECT_FALSE(manager->getRoot());
        EXPECT_EQ(manager->getButtonsGraphic()->getSpriteX("RadioButton"), 0);
        // getSpriteX gives -1 for a sprite that the atlas lacks; RadioButton is the first sprite,
        // at x 0.
        EXPECT_EQ(manager->getButtonsGraphic()->getSpriteX("Nothing"), -1);
        for (const char* piece : {"DialogUpperLeft", "DialogCenter", "DialogLowerRight"})
            EXPECT_NE(manager->getDialogGraphic()->findSprite(piece), nullptr) << piece;
        for (const char* piece : {"EditUpperLeft", "EditCenter", "EditLowerRight"})
            EXPECT_NE(manager->getEditGraphic()->findSprite(piece), nullptr) << piece;
    }
}

TEST_F(ManagerStart, PlaysTheClickSoundAndNothingForOtherNames)
{
    const auto manager = GUIManager::create("GUI");
    ASSERT_TRUE(manager);
    const auto& playing = gameplay::AudioTestAccess::playing(&audio);
    // Only "ClickSound" is known, so each of these names, the empty one included, starts nothing.
    for (const char* silent : {"RadioClickSound", "EditClickSound", "DisabledClickSound", "DisableSound", ""})
        manager->getSoundManager()->play(silent);
    EXPECT_TRUE(playing.empty());
    manager->getSoundManager()->play("ClickSound");
    ASSERT_EQ(playing.size(), 1u);
    EXPECT_EQ((*playing.begin())->getState(), gameplay::AudioSource::PLAYING);
    // The click is played as one loaded buffer, not streamed.
    EXPECT_FALSE((*playing.begin())->isStreamed());
}

TEST_F(ManagerStart, TakesTheFontOfTheLanguageElseEnglish)
{
    struct Case {
        const char* what;
        const char* language;  // nullptr: no global settings
        std::vector<std::string> fonts;
        bool starts;
    };
    // A language's own font is enough without English. With no settings, English.ttf is required,
    // and a French.ttf alone fails.
    const Case cases[] = {
        {"no settings", nullptr, {"English.ttf"}, true},
        {"a language without its font", "French", {"English.ttf"}, true},
        {"a language with its font", "French", {"French.ttf"}, true},
        {"no font at all", "French", {}, false},
        {"English missing", nullptr, {"French.ttf"}, false},
    };
    // The shipped English font from the build tree is copied under either name, so a "French.ttf"
    // here is a valid TrueType file.
    const std::filesystem::path english = TREMAVEN_BINARY_DIR "/gui_data/GUI/English.ttf";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both fonts are removed before each case so that files left by the previous case never
        // count. remove on a missing file returns false without throwing.
        std::filesystem::remove("GUI/English.ttf");
        std::filesystem::remove("GUI/French.ttf");
        for (const std::string& font : c.fonts)
            std::filesystem::copy_file(english, "GUI/" + font);
        if (c.language)
            setLanguage(c.language);
        else
            setGlobalSettings(nullptr);
        EXPECT_EQ(GUIManager::create("GUI") != nullptr, c.starts);
    }
}

// Without a font the trainer cannot start; its log then names each font
// file tried and why it was refused. A language's own font that is there
// but refused is named too, as a warning, when English stands in.
TEST_F(ManagerStart, NamesEveryRefusedFontAndWhy)
{
    const std::string english = folder.read("GUI/English.ttf");  // the shipped font
    ASSERT_GT(english.size(), 1000u);
    const std::string cff = "OTTO" + english.substr(4);  // what a font of CFF outlines begins with
    const std::string cut = english.substr(0, english.size() / 2);
    const std::string cffLine = "Error: Unable to load GUI font GUI/English.ttf: its outlines are CFF, not TrueType<";
    struct Case {
        const char* what;
        const char* language;                                 // nullptr: no global settings
        std::vector<std::pair<std::string, std::string>> fonts;  // file name, contents ("/": a folder)
        bool starts;
        // The trailing "<" is the start of the closing tag that the log puts after each message
        // (compare the "</FONT>" lines below). A message with extra text before the tag therefore
        // does not match.
        std::vector<std::string> logged;  // in this order, each once; nothing else of a font
    };
    const Case cases[] = {
        {"English of CFF outlines", nullptr, {{"English.ttf", cff}}, false, {cffLine}},
        {"English cut short", "English", {{"English.ttf", cut}}, false,
         {"Error: Unable to load GUI font GUI/English.ttf: a table runs past the end of the file<"}},
        {"a folder in English's place", nullptr, {{"English.ttf", "/"}}, false,
         {"Error: Unable to load GUI font GUI/English.ttf: a folder stands in its place<"}},
        {"no font of the language, English refused", "French", {{"English.ttf", cff}}, false,
         {"Error: Unable to load GUI font GUI/French.ttf: there is no such file<", cffLine}},
        {"the language's font refused, English stands in", "French", {{"French.ttf", cff}, {"English.ttf", english}},
         true,
         {"Warning: Unable to load GUI font GUI/French.ttf: its outlines are CFF, not TrueType; GUI/English.ttf is "
          "used<"}},
        {"no font of the language, English stands in", "French", {{"English.ttf", english}}, true, {}},
    };
    startFreshLog();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // remove_all also clears the folder that the "/" case creates.
        for (const char* name : {"GUI/English.ttf", "GUI/French.ttf"})
            std::filesystem::remove_all(name);
        for (const auto& [name, contents] : c.fonts) {
            if (contents == "/")
                std::filesystem::create_directory("GUI/" + name);
            else
                folder.write("GUI/" + name, contents);
        }
        if (c.language)
            setLanguage(c.language);
        else
            setGlobalSettings(nullptr);
        EXPECT_EQ(GUIManager::create("GUI") != nullptr, c.starts);
        const std::string log = takeLogText();
        // after holds where the previous expected line was found. Each next line must be found at
        // or beyond it, so in the French case the missing French.ttf is logged before English's
        // CFF refusal.
        size_t after = 0;
        for (const std::string& line : c.logged) {
            EXPECT_EQ(countOf(log, line), 1) << line << "\n" << log;
            const size_t at = log.find(line);
            EXPECT_TRUE(at != std::string::npos && at >= after) << "out of order: " << line << "\n" << log;
            after = at == std::string::npos ? after : at;
        }
        // Counting "GUI font" rules out any other font line. In the last case, falling back
        // because the language has no file logs nothing at all.
        EXPECT_EQ(countOf(log, "GUI font"), int(c.logged.size())) << log;
    }
}

// Each file it cannot do without, and why, is named in the log: the user
// learns which one to mend.
TEST_F(ManagerStart, FailsWithoutAnAtlasOrTheClickSound)
{
    // Each case breaks one file of the shipped folder. The log must then hold exactly one Error
    // line, naming that file and the cause.
    struct Case {
        const char* what;
        const char* file;
        const char* contents;  // nullptr: removed; "/": a folder in its place
        const char* logged;    // the whole line
    };
    const Case cases[] = {
        {"no click sound", "UI_Click.wav", nullptr,
         "Error: Unable to load GUI sound GUI/UI_Click.wav: No such file or directory</FONT>"},
        {"a folder in the click sound's place", "UI_Click.wav", "/",
         "Error: Unable to load GUI sound GUI/UI_Click.wav: a folder stands in its place</FONT>"},
        {"no Edit.xml", "Edit.xml", nullptr,
         "Error: Unable to load GUI atlas GUI/Edit.xml: No such file or directory</FONT>"},
        {"no Buttons.xml", "Buttons.xml", nullptr,
         "Error: Unable to load GUI atlas GUI/Buttons.xml: No such file or directory</FONT>"},
        {"no Dialog.xml", "Dialog.xml", nullptr,
         "Error: Unable to load GUI atlas GUI/Dialog.xml: No such file or directory</FONT>"},
        {"an atlas image missing", "Dialog.png", nullptr,
         "Error: Unable to load GUI image GUI/Dialog.png: No such file or directory</FONT>"},
        {"a folder in an atlas image's place", "Buttons.png", "/",
         "Error: Unable to load GUI image GUI/Buttons.png: a folder stands in its place</FONT>"},
        {"a sprite without h", "Edit.xml",
         "<TextureAtlas imagePath=\"Edit.png\">\n<sprite n=\"EditCenter\" x=\"0\" y=\"0\" w=\"4\"/></TextureAtlas>",
         "Error: Unable to load GUI atlas GUI/Edit.xml: line 2: sprite \"EditCenter\" has no number in h</FONT>"},
        {"a sprite without a name", "Dialog.xml",
         "<TextureAtlas imagePath=\"Dialog.png\"><sprite x=\"0\" y=\"0\" w=\"4\" h=\"4\"/></TextureAtlas>",
         "Error: Unable to load GUI atlas GUI/Dialog.xml: line 1: a sprite has no name (n)</FONT>"},
        {"an atlas without its image", "Buttons.xml", "<!-- atlas -->\n<TextureAtlas/>",
         "Error: Unable to load GUI atlas GUI/Buttons.xml: line 2: the TextureAtlas names no imagePath</FONT>"},
        {"no atlas in the file", "Buttons.xml", "<textureatlas imagePath=\"Buttons.png\"/>",
         "Error: Unable to load GUI atlas GUI/Buttons.xml: it holds no TextureAtlas element</FONT>"},
        {"a malformed atlas", "Buttons.xml", "<TextureAtlas imagePath=\"Buttons.png\">",
         "Error: Unable to load GUI atlas GUI/Buttons.xml: Error=XML_ERROR_"},
        {"an empty atlas", "Edit.xml", "", "Error: Unable to load GUI atlas GUI/Edit.xml: Error=XML_ERROR_EMPTY_DOCUMENT"},
    };
    startFreshLog();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The shipped GUI folder is copied afresh for each case, so only the file named in that
        // case is broken.
        std::filesystem::remove_all("GUI");
        guitest::copyShippedGUI("GUI");
        const std::string path = std::string("GUI/") + c.file;
        std::filesystem::remove(path);
        // A null contents leaves the file removed, "/" puts a folder in its place, and any other
        // text is written as the file.
        if (c.contents && std::string(c.contents) == "/")
            std::filesystem::create_directory(path);
        else if (c.contents)
            std::ofstream(path) << c.contents;
        EXPECT_FALSE(GUIManager::create("GUI"));
        const std::string log = takeLogText();
        EXPECT_EQ(countOf(log, c.logged), 1) << log;
        // Only the first file that stops start-up is reported, so the log holds a single Error
        // line.
        EXPECT_EQ(countOf(log, "Error: "), 1) << "one line, for the file that stopped it\n" << log;
    }
}
