// Any bytes as "ProgramSettings.ini": loaded, saved, loaded again. What the
// trainer writes must read back with the same meaning, and a second save
// must write the same bytes. A file it could not read is kept whole beside
// it before the first save; one it could read is not.
#include <cstdio>
#include <cstdlib>

#include "FuzzSupport.h"
#include "Settings.h"
#include "services/GameSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::enterWorkingFolder();
    const std::string input(reinterpret_cast<const char*>(data), size);
    fuzz::removeAll("ProgramSettings.ini.unread");
    fuzz::writeFile("ProgramSettings.ini", input);
    const bool readable = INIReader::create("ProgramSettings.ini") != nullptr;
    auto first = GameSettings::create("ProgramSettings.ini");
    if (!first->save())
        std::abort();
    const std::string saved = fuzz::readFile("ProgramSettings.ini");
    fuzz::checkKeptBeside("ProgramSettings.ini", input, readable);

    auto second = GameSettings::create("ProgramSettings.ini");
    for (const auto& [key, value] : second->getValues()) {
        const auto original = first->getValues().find(key);
        if (original == first->getValues().end() || original->second != value) {
            std::fprintf(stderr, "entry \"%s\" = \"%s\" changed on its way through the file\n", key.c_str(),
                         value.c_str());
            std::abort();
        }
    }
    if (!second->save() || fuzz::readFile("ProgramSettings.ini") != saved) {
        std::fprintf(stderr, "a second save wrote other bytes\n");
        std::abort();
    }
    fuzz::resetLog();
    return 0;
}
