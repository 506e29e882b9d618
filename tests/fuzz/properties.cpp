// Any bytes as a Properties file, then a walk over every namespace and
// property with the typed getters.
#include <memory>
#include <vector>

#include "EngineFuzz.h"
#include "FuzzSupport.h"
#include "core/Properties.h"
#include "math/Vector4.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::enterWorkingFolder();
    fuzz::catchEngineFatal();
    fuzz::writeFile("input.properties", {reinterpret_cast<const char*>(data), size});
    try {
        std::unique_ptr<gameplay::Properties> root(gameplay::Properties::create("input.properties"));
        if (!root)
            return 0;
        // A loop, not recursion: the nesting depth comes from the input.
        std::vector<gameplay::Properties*> pending{root.get()};
        while (!pending.empty()) {
            gameplay::Properties* space = pending.back();
            pending.pop_back();
            while (const char* name = space->getNextProperty()) {
                gameplay::Vector4 v;
                std::string path;
                space->getString(name);
                space->getInt(name);
                space->getFloat(name);
                space->getBool(name);
                space->getVector4(name, &v);
                space->getColor(name, &v);
                space->getPath(name, &path);
            }
            while (gameplay::Properties* child = space->getNextNamespace())
                pending.push_back(child);
        }
        std::unique_ptr<gameplay::Properties> copy(root->clone());
    } catch (const fuzz::EngineFatal&) {
    }
    return 0;
}
