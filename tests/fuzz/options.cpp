// Any bytes as the trainer's "Options/SystemOptions.ini" and as the shot
// appearance in "Options/Options.ini".
#include "FuzzSupport.h"
#include "Settings.h"
#include "services/Options.h"
#include "services/ShotAppearance.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::enterWorkingFolder();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    fuzz::writeFile("Options/SystemOptions.ini", bytes);
    fuzz::writeFile("Options/Options.ini", bytes);
    auto options = Options::create();
    options->save();
    loadShotAppearance(Settings::create("Options/Options.ini"));
    fuzz::resetLog();
    return 0;
}
