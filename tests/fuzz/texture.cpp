// PNG, DDS and PVR files through texture creation. GL is the fuzz targets'
// stand-in: each upload reads every byte it is handed (the size GL would
// read for the format and size given), so an over-read by the readers shows.
// Input: one byte choosing the file kind and mipmaps, then the file.
#include "EngineFuzz.h"
#include "FuzzSupport.h"
#include "UiGlStandIn.h"
#include "graphics/Image.h"
#include "graphics/Texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    fuzz::enterWorkingFolder();
    fuzz::catchEngineFatal();
    static const bool standIn = (fuzz::installUiGlStandIn(), true);
    (void)standIn;

    static const char* const names[] = {"input.png", "input.dds", "input.pvr", "input.png"};
    const char* name = names[data[0] & 3];
    const bool mipmaps = data[0] & 4;
    fuzz::writeFile(name, {reinterpret_cast<const char*>(data + 1), size - 1});
    try {
        if (gameplay::Texture* texture = gameplay::Texture::create(name, mipmaps))
            texture->release();
        if ((data[0] & 3) == 3) {
            if (gameplay::Image* image = gameplay::Image::create(name))
                image->release();
        }
    } catch (const fuzz::EngineFatal&) {
    }
    return 0;
}
