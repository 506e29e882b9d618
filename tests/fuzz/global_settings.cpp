// Any bytes as the shared "Settings.ini" read by the trainer's GUI layer.
#include <cmath>
#include <cstdlib>

#include "FuzzSupport.h"
#include "GlobalSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::enterWorkingFolder();
    fuzz::writeFile("Settings.ini", {reinterpret_cast<const char*>(data), size});
    auto settings = GlobalSettings::create("Settings.ini");
    // The language names a folder: it must never be able to leave one.
    const std::string& language = settings->language;
    if (language.empty() || language == "." || language == ".." || language.find('/') != std::string::npos ||
        language.find('\\') != std::string::npos)
        std::abort();
    fuzz::resetLog();
    return 0;
}
