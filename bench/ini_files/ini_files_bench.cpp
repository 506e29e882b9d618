// INI files as large as a translations file of 100,000 texts, one section
// each, read by the code that reads them in the programs. One read per
// process, so that the time of a whole process is the figure:
//
//   ini_files_bench make FOLDER [SECTIONS]   writes the files
//   ini_files_bench reader FOLDER            INIReader on sections.ini
//   ini_files_bench translations FOLDER      Translations of Translations.ini
//   ini_files_bench global FOLDER            GlobalSettings of Settings.ini
//   ini_files_bench program FOLDER           GameSettings: load and save
//
// Each read checks what it got and exits 1 when it is not all there.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "GlobalSettings.h"
#include "Log.h"
#include "Settings.h"
#include "Translations.h"
#include "services/GameSettings.h"

namespace {

constexpr long kDefaultSections = 100000;

bool make(const std::string& folder, long sections)
{
    std::filesystem::create_directories(folder);
    std::ofstream plain(folder + "/sections.ini", std::ios::binary);
    std::ofstream texts(folder + "/Translations.ini", std::ios::binary);
    std::ofstream shared(folder + "/Settings.ini", std::ios::binary);
    std::ofstream program(folder + "/ProgramSettings.ini", std::ios::binary);
    texts << "[Language:French]\r\nName = Francais\r\n";
    shared << "language = French\r\nmouseHideTime = 2\r\n";
    for (long i = 0; i < sections; ++i) {
        const std::string n = std::to_string(i);
        plain << "[Section" << n << "]\r\nvalue = " << n << "\r\nother = x\r\n";
        texts << "[Text" << n << "]\r\nEnglish = Text " << n << "\r\nFrench = Texte " << n << "\r\n";
        shared << "[Other" << n << "]\r\nkey = " << n << "\r\n";
        program << "setting" << n << " = " << n << "\r\n";
    }
    return plain && texts && shared && program;
}

long count(const std::string& folder)
{
    std::ifstream in(folder + "/count");
    long sections = 0;
    in >> sections;
    return sections;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s make|reader|translations|global|program FOLDER [SECTIONS]\n", argv[0]);
        return 2;
    }
    const std::string what = argv[1];
    const std::string folder = argv[2];
    if (what == "make") {
        const long sections = argc > 3 ? std::atol(argv[3]) : kDefaultSections;
        if (!make(folder, sections))
            return 1;
        std::ofstream(folder + "/count") << sections;
        return 0;
    }
    const long sections = count(folder);
    std::filesystem::current_path(folder);
    bool ok = false;
    if (what == "reader") {
        const auto reader = INIReader::create("sections.ini");
        ok = reader && long(reader->getSections().size()) == sections &&
             long(reader->getValues().size()) == 2 * sections;
    } else if (what == "translations") {
        const auto translations = Translations::create("Translations.ini", "French");
        ok = translations && translations->translate("Text" + std::to_string(sections - 1)) ==
                                 "Texte " + std::to_string(sections - 1);
    } else if (what == "global") {
        const auto settings = GlobalSettings::create("Settings.ini");
        ok = settings && settings->language == "French" && settings->mouseHideTime == 2.0f;
    } else if (what == "program") {
        const auto settings = GameSettings::create("ProgramSettings.ini");
        ok = settings && long(settings->getValues().size()) == sections && settings->save();
    }
    Log::releaseInstance();
    return ok ? 0 : 1;
}
