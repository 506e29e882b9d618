// Any bytes as "Translations.ini", then look-ups in a language it may name.
#include "FuzzSupport.h"
#include "Translations.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::enterWorkingFolder();
    fuzz::writeFile("Translations.ini", {reinterpret_cast<const char*>(data), size});
    for (const char* language : {"English", "French", ""}) {
        auto translations = Translations::create("", language);
        for (const char* key : {"SceneReady", "ButtonSave", "", "1x", "language:english"})
            translations->translate(key);
    }
    fuzz::resetLog();
    return 0;
}
