// Any bytes as a GUI texture-atlas file: the sprites read from it.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "GUIGraphic.h"
#include "ScopedXMLDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ScopedXMLDocument document;
    if (!document.parse(reinterpret_cast<const char*>(data), size))
        return 0;
    std::string image;
    std::map<std::string, gameplay::Rectangle> sprites;
    if (GUIGraphic::readAtlas(*document.get(), image, sprites) && image.empty())
        std::abort();  // an atlas always names its image
    return 0;
}
