// Any bytes as a GPB font bundle: opened, then its first object read as a
// font with every size, then laid out and measured. Fatal errors on
// malformed data are the reader's designed answer.
#include "EngineFuzz.h"
#include "FuzzSupport.h"
#include "UiGlStandIn.h"
#include "math/Rectangle.h"
#include "ui/Bundle.h"
#include "ui/Font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::enterWorkingFolder();
    fuzz::catchEngineFatal();
    fuzz::installUiGlStandIn();
    const std::string name = "input.gpb";
    fuzz::writeFile(name, {reinterpret_cast<const char*>(data), size});
    try {
        if (gameplay::Font* font = gameplay::Font::create(name.c_str())) {
            unsigned int w, h;
            font->measureText("Fuzz\ttext\nlines", 0, &w, &h);
            font->measureText("Fuzz", font->getSize() + 7, &w, &h);
            gameplay::Rectangle out;
            font->measureText("wrap these words", gameplay::Rectangle(0, 0, 40, 100), 0, &out,
                              gameplay::Font::ALIGN_VCENTER_HCENTER, true, false);
            font->release();
        }
    } catch (const fuzz::EngineFatal&) {
    }
    return 0;
}
