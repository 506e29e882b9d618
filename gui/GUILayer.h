// The top of a layout: a layer without a parent that owns the elements of
// one layout file. Its "AlignX"/"AlignY" place it on the screen (the game
// window's size) when read, so they come after "X", "Y", "Width" and
// "Height".
#pragma once

#include <memory>
#include <string>

#include "GUIElement.h"

class ScopedXMLDocument;

class GUILayer : public GUIContainer {
public:
    // Loads the layout file; empty when it is missing or malformed, or any
    // element in it fails, with why in `problem` when given (the system's
    // reason or the parser's). Nothing is logged here: the caller does.
    static std::shared_ptr<GUILayer> create(const std::string& path, std::string* problem = nullptr);

    bool load(const std::string& path, std::string* problem = nullptr);
    // The layout of a parsed document (its first element is the root).
    bool load(const ScopedXMLDocument& document);

    // The release reaches the children also while the layer is hidden.
    bool mouseUp(int x, int y) override;
    const std::string& getTypeName() const override;
    // Only the layer's own state: the trainer shows and hides its layers by
    // it, and their children keep what their layouts gave them.
    void setEnabled(bool value) override { GUIElement::setEnabled(value); }
    void setFocused(bool value) override { GUIElement::setFocused(value); }

    GUILayer() : GUIContainer(nullptr) {}
};
