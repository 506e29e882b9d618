// Any bytes as the trainer's "Options/SystemOptions.ini" and as the shot
// appearance in "Options/Options.ini". A "SystemOptions.ini" that does not
// read is kept whole beside the one the save writes; one that reads is not.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "FuzzSupport.h"
#include "Settings.h"
#include "services/Options.h"
#include "services/ShotAppearance.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::enterWorkingFolder();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    fuzz::removeAll("Options/SystemOptions.ini.unread");
    fuzz::writeFile("Options/SystemOptions.ini", bytes);
    fuzz::writeFile("Options/Options.ini", bytes);
    const bool readable = INIReader::create("Options/SystemOptions.ini") != nullptr;
    auto options = Options::create();
    if (!options->save())
        std::abort();
    std::ifstream in("Options/SystemOptions.ini.unread", std::ios::binary);
    const std::string kept{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (readable ? !kept.empty() : kept != bytes) {
        std::fprintf(stderr, readable ? "a file that reads was kept\n" : "the unread file was not kept whole\n");
        std::abort();
    }
    loadShotAppearance(Settings::create("Options/Options.ini"));
    fuzz::resetLog();
    return 0;
}
