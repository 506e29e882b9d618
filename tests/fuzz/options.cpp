// Any bytes as the trainer's "Options/SystemOptions.ini" and as the shot
// appearance in "Options/Options.ini". A "SystemOptions.ini" that does not
// read is kept whole beside the one the save writes; one that reads is not.
#include <cstdlib>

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
    fuzz::checkKeptBeside("Options/SystemOptions.ini", bytes, readable);
    loadShotAppearance(Settings::create("Options/Options.ini"));
    fuzz::resetLog();
    return 0;
}
