// A framed container: a nine-slice frame from "Dialog.xml", tinted by its
// alpha, and the children drawn over it. Enabling or disabling it reaches
// every child.
#pragma once

#include "GUIElement.h"
#include "GUINineSlice.h"

class GUIDialog : public GUIContainer {
public:
    static GUIElement* create(GUIElement* parent, const tinyxml2::XMLElement* node);

    // The frame, then the children.
    void draw(float elapsed) override;
    const std::string& getTypeName() const override;
    void moveBy(float dx, float dy) override;

private:
    friend class GUIElement;
    explicit GUIDialog(GUIElement* parent) : GUIContainer(parent)
    {
        width = 960;
        height = 540;
    }
    bool load(const tinyxml2::XMLElement* node);

    GUINineSlice frame;
};
