// Scene.xml through the editor's scene manager, then saved and read back:
// what the editor writes must read back as the same scene.
#include <cstdio>
#include <cstdlib>

#include "FuzzSupport.h"
#include "SceneManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::enterWorkingFolder();
    fuzz::removeAll("Scenes");
    fuzz::writeFile("Scenes/F/Scene.xml", {reinterpret_cast<const char*>(data), size});

    auto scene = SceneManager::create();
    if (scene->load("F") && scene->save("Scenes/F/")) {
        const std::string saved = scene->sceneText();
        auto again = SceneManager::create();
        if (!again->load("F") || again->sceneText() != saved) {
            std::fprintf(stderr, "the saved scene does not read back as itself:\n%s\n---\n%s\n", saved.c_str(),
                         again->sceneText().c_str());
            std::abort();
        }
    }
    fuzz::resetLog();
    return 0;
}
