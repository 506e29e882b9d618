/*
 * Builds a layer from a layout file. The path overload parses the file into a document, and the
 * document overload reads the root element's properties in document order. Size and base
 * properties are stored, AlignX and AlignY turn the offsets read so far into a screen position,
 * and any other property name is made a child element.
 */
#include "GUILayer.h"

#include "ScopedXMLDocument.h"
#include "game/Game.h"
#include "game/GameLink.h"

namespace {

// The game window's size; before a game exists, the viewport the engine
// was given (tests give one).
void screenSize(float& width, float& height)
{
    if (const gameplay::Game* game = gameplay::Game::getInstance()) {
        width = static_cast<float>(game->getWidth());
        height = static_cast<float>(game->getHeight());
        return;
    }
    const gameplay::Rectangle viewport = gameplay::GameLink::getViewport();
    width = viewport.width;
    height = viewport.height;
}

}  // namespace

std::shared_ptr<GUILayer> GUILayer::create(const std::string& path, std::string* problem)
{
    auto layer = std::make_shared<GUILayer>();
    if (!layer->load(path, problem))
        return nullptr;
    return layer;
}

bool GUILayer::load(const std::string& path, std::string* problem)
{
    ScopedXMLDocument document;
    if (!document.loadFile(path, problem))
        return false;
    if (load(document))
        return true;
    // The reason is set here only when the file parsed but no layout could be built from it. A
    // file that fails to load keeps loadFile's own reason.
    if (problem)
        *problem = "it is no layout the GUI can make";
    return false;
}

bool GUILayer::load(const ScopedXMLDocument& document)
{
    // The root is the first element: a declaration or comment before it is
    // no layout of its own.
    const tinyxml2::XMLElement* root = document.get()->FirstChildElement();
    if (!root)
        return false;
    return readProperties(root, [this](const std::string& property, const char* value,
                                       const tinyxml2::XMLElement* element) {
        if (readBaseProperty(property, value))
            return true;
        const std::string text(value);
        float screenWidth, screenHeight;
        if (property == "Width") {
            width = propertyFloat(value);
        } else if (property == "Height") {
            height = propertyFloat(value);
        } else if (property == "AlignX") {
            // Uses the x and width read so far. On a screen 800 wide with width 200 and x 10,
            // Center gives 310, Right gives 590 and Left keeps 10. An unknown value leaves
            // absoluteX unchanged.
            screenSize(screenWidth, screenHeight);
            if (text == "Left")
                absoluteX = x;
            else if (text == "Center")
                absoluteX = (screenWidth - width) * 0.5f + x;
            else if (text == "Right")
                absoluteX = screenWidth - (width + x);
        } else if (property == "AlignY") {
            screenSize(screenWidth, screenHeight);
            if (text == "Top")
                absoluteY = y;
            else if (text == "Center")
                absoluteY = (screenHeight - height) * 0.5f + y;
            else if (text == "Bottom")
                absoluteY = screenHeight - (height + y);
        } else {
            // Any other property name is taken as a child element, and a failed child fails the
            // whole layout.
            return addChild(element, property);
        }
        return true;
    });
}

bool GUILayer::mouseUp(int x, int y) { return releaseToChildren(x, y); }

const std::string& GUILayer::getTypeName() const
{
    static const std::string type = "GUILayer";
    return type;
}
