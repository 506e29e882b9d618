// Any bytes as a GUI layout file, loaded into a layer without a GUI
// manager (controls then have no pictures), then offered presses, releases,
// characters and keys as the trainer would.
#include <cstdint>

#include "FuzzSupport.h"
#include "GUILayer.h"
#include "ScopedXMLDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ScopedXMLDocument document;
    if (document.parse(reinterpret_cast<const char*>(data), size)) {
        GUILayer layer;
        if (layer.load(document)) {
            for (GUIElement* child : layer.getChildren())
                child->setFocused(true);
            layer.mouseDown(0, 0);
            layer.mouseUp(0, 0);
            for (int c : {int('7'), 0xE9, 0x1F600, -1})
                layer.characterInput(c);
            for (int key : {0x25, 8, 0x27, 8})
                layer.keyDown(key);
            layer.setEnabled(false);
            layer.step(16);
        }
    }
    fuzz::resetLog();
    return 0;
}
