#include "GUIGraphic.h"

#include <cstdio>

#include "Log.h"
#include "ScopedXMLDocument.h"

namespace {

// sscanf "%f": the text must start with a number; what follows it is ignored.
bool readNumber(const tinyxml2::XMLElement* sprite, const char* attribute, float& value)
{
    const char* text = sprite->Attribute(attribute);
    return text && std::sscanf(text, "%f", &value) == 1;
}

}  // namespace

std::shared_ptr<GUIGraphic> GUIGraphic::create(const std::string& path, const std::string& folder)
{
    std::shared_ptr<GUIGraphic> graphic(new GUIGraphic(folder));
    if (!graphic->load(path))
        return nullptr;
    return graphic;
}

bool GUIGraphic::readAtlas(const tinyxml2::XMLDocument& document, std::string& imagePath,
                           std::map<std::string, gameplay::Rectangle>& sprites)
{
    // Declarations and comments may come first; only the first atlas counts.
    const tinyxml2::XMLElement* atlas = document.FirstChildElement("TextureAtlas");
    if (!atlas)
        return false;
    const char* image = atlas->Attribute("imagePath");
    if (!image || !*image)
        return false;
    imagePath = image;
    for (const tinyxml2::XMLElement* sprite = atlas->FirstChildElement("sprite"); sprite;
         sprite = sprite->NextSiblingElement("sprite")) {
        const char* name = sprite->Attribute("n");
        float x, y, w, h;
        if (!name || !readNumber(sprite, "x", x) || !readNumber(sprite, "y", y) || !readNumber(sprite, "w", w) ||
            !readNumber(sprite, "h", h))
            return false;
        sprites.emplace(name, gameplay::Rectangle(x, y, w, h));  // a repeated name keeps its first rectangle
    }
    return true;
}

bool GUIGraphic::load(const std::string& path)
{
    ScopedXMLDocument document;
    if (!document.loadFile(path) || !document.get()->FirstChild())
        return false;
    std::string imagePath;
    std::map<std::string, gameplay::Rectangle> read;
    if (!readAtlas(*document.get(), imagePath, read))
        return false;
    texture = GUITexture::create(folder + imagePath);
    if (!texture) {
        // the engine's warning goes to the standard error stream only
        Log::error("Unable to load GUI image %s", (folder + imagePath).c_str());
        return false;
    }
    sprite = GUISprite::create(texture);
    if (!sprite)
        return false;
    sprites = std::move(read);
    return true;
}

const gameplay::Rectangle* GUIGraphic::findSprite(const std::string& name) const
{
    const auto found = sprites.find(name);
    return found == sprites.end() ? nullptr : &found->second;
}

float GUIGraphic::getSpriteX(const std::string& name) const
{
    const gameplay::Rectangle* rectangle = findSprite(name);
    return rectangle ? rectangle->x : -1.0f;
}
