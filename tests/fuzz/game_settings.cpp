// Any bytes as "ProgramSettings.ini": loaded, saved, loaded again. What the
// trainer writes must read back with the same meaning, and a second save
// must write the same bytes. A file it could not read is kept whole beside
// it before the first save; one it could read is not.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "FuzzSupport.h"
#include "Settings.h"
#include "services/GameSettings.h"

namespace {

std::string readFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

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
    const std::string saved = readFile("ProgramSettings.ini");
    const std::string kept = readFile("ProgramSettings.ini.unread");
    if (readable ? !kept.empty() : kept != input) {
        std::fprintf(stderr, readable ? "a file that reads was kept\n" : "the unread file was not kept whole\n");
        std::abort();
    }

    auto second = GameSettings::create("ProgramSettings.ini");
    for (const auto& [key, value] : second->getValues()) {
        const auto original = first->getValues().find(key);
        if (original == first->getValues().end() || original->second != value) {
            std::fprintf(stderr, "entry \"%s\" = \"%s\" changed on its way through the file\n", key.c_str(),
                         value.c_str());
            std::abort();
        }
    }
    if (!second->save() || readFile("ProgramSettings.ini") != saved) {
        std::fprintf(stderr, "a second save wrote other bytes\n");
        std::abort();
    }
    fuzz::resetLog();
    return 0;
}
