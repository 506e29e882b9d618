// INI files as large as a translations file of 100,000 texts, one section
// each, read by the code that reads them in the programs. One read per
// process, so that the time of a whole process is the figure:
//
//   ini_files_bench make FOLDER [SECTIONS]   writes the files
//   ini_files_bench reader FOLDER            INIReader on sections.ini
//   ini_files_bench translations FOLDER      Translations of Translations.ini
//   ini_files_bench global FOLDER            GlobalSettings of Settings.ini
//   ini_files_bench program FOLDER           GameSettings: load and save
//   ini_files_bench sparse FOLDER [GIB]      writes big.ini: a broken line,
//                                            then a hole to GIB (2) GiB
//   ini_files_bench keep FOLDER              keeps big.ini beside itself as
//                                            the end's save does, and prints
//                                            the copy's time and disk blocks
//   ini_files_bench copy FOLDER              the same through the copy made
//                                            where no link can be
//
// Each read checks what it got and exits 1 when it is not all there.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>

#include "File.h"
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

// A settings file the reader refuses at its first line, most of it a hole:
// a user's slip that costs no disk, as long as keeping it costs none either.
bool makeSparse(const std::string& folder, long gib)
{
    std::filesystem::create_directories(folder);
    {
        std::ofstream big(folder + "/big.ini", std::ios::binary);
        big << "not a setting\n";
        if (!big)
            return false;
    }
    std::error_code error;
    std::filesystem::resize_file(folder + "/big.ini", std::uintmax_t(gib) << 30, error);
    return !error;
}

// Keeps big.ini as the end's save does (`link`), or copies it as where no
// link can be made; reports the time it took and the blocks the kept file
// holds on disk, and removes it for the next run.
bool keep(const std::string& folder, bool link)
{
    std::filesystem::current_path(folder);
    const auto start = std::chrono::steady_clock::now();
    const std::string kept = link ? keepBeside("big.ini", "unread")
                                  : copyIntoNewFile("big.ini", "big.ini.copy") == 0 ? "big.ini.copy" : "";
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    struct stat original {}, copy {};
    if (kept.empty() || ::stat("big.ini", &original) != 0 || ::stat(kept.c_str(), &copy) != 0)
        return false;
    std::printf("kept %s in %.3f s: %lld MiB on disk (%s)\n", kept.c_str(), seconds,
                (long long)copy.st_blocks * 512 / (1 << 20),
                copy.st_ino == original.st_ino ? "the same file" : "a copy");
    return std::filesystem::remove(kept);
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
        std::fprintf(stderr, "usage: %s make|reader|translations|global|program|sparse|keep|copy FOLDER [SECTIONS|GIB]\n", argv[0]);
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
    if (what == "sparse")
        return makeSparse(folder, argc > 3 ? std::atol(argv[3]) : 2) ? 0 : 1;
    if (what == "keep" || what == "copy")
        return keep(folder, what == "keep") ? 0 : 1;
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
