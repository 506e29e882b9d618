// Any bytes as an INI file through the reader and its typed getters.
#include "FuzzSupport.h"
#include "Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::enterWorkingFolder();
    fuzz::writeFile("input.ini", {reinterpret_cast<const char*>(data), size});
    if (auto reader = INIReader::create("input.ini")) {
        for (const std::string& section : reader->getSections()) {
            for (const char* name : {"language", "mouseHideTime", "ShowShots", "x"}) {
                reader->GetInteger(section, name, 1);
                reader->GetReal(section, name, 1.5);
                reader->GetBoolean(section, name, true);
            }
        }
        for (const auto& [key, value] : reader->getValues()) {
            const size_t dot = key.find('.');
            const std::string section = dot == std::string::npos ? "" : key.substr(0, dot);
            const std::string name = dot == std::string::npos ? key : key.substr(dot + 1);
            reader->GetInteger(section, name, 0);
            reader->GetReal(section, name, 0);
        }
    }
    fuzz::resetLog();
    return 0;
}
