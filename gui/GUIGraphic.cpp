#include "GUIGraphic.h"

#include <cstdio>

#include "Log.h"
#include "ScopedXMLDocument.h"
#include "core/Logger.h"
#include "os/os.h"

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
                           std::map<std::string, gameplay::Rectangle>& sprites, std::string* problem)
{
    std::string ignored;
    std::string& why = problem ? *problem : ignored;
    // Declarations and comments may come first; only the first atlas counts.
    const tinyxml2::XMLElement* atlas = document.FirstChildElement("TextureAtlas");
    if (!atlas) {
        why = "it holds no TextureAtlas element";
        return false;
    }
    const char* image = atlas->Attribute("imagePath");
    if (!image || !*image) {
        why = "line " + std::to_string(atlas->GetLineNum()) + ": the TextureAtlas names no imagePath";
        return false;
    }
    imagePath = image;
    for (const tinyxml2::XMLElement* sprite = atlas->FirstChildElement("sprite"); sprite;
         sprite = sprite->NextSiblingElement("sprite")) {
        const char* name = sprite->Attribute("n");
        const std::string line = "line " + std::to_string(sprite->GetLineNum()) + ": ";
        if (!name) {
            why = line + "a sprite has no name (n)";
            return false;
        }
        float value[4];
        const char* const numbers[] = {"x", "y", "w", "h"};
        for (int i = 0; i < 4; ++i)
            if (!readNumber(sprite, numbers[i], value[i])) {
                why = line + "sprite \"" + name + "\" has no number in " + numbers[i];
                return false;
            }
        // a repeated name keeps its first rectangle
        sprites.emplace(name, gameplay::Rectangle(value[0], value[1], value[2], value[3]));
    }
    return true;
}

bool GUIGraphic::load(const std::string& path)
{
    // Each file that stops the start is named with why, so the user knows
    // which one to mend.
    ScopedXMLDocument document;
    std::string problem;
    if (!document.loadFile(path, &problem) || !document.get()->FirstChild()) {
        Log::error("Unable to load GUI atlas %s: %s", path.c_str(), problem.empty() ? "it is empty" : problem.c_str());
        return false;
    }
    std::string imagePath;
    std::map<std::string, gameplay::Rectangle> read;
    if (!readAtlas(*document.get(), imagePath, read, &problem)) {
        Log::error("Unable to load GUI atlas %s: %s", path.c_str(), problem.c_str());
        return false;
    }
    const std::string image = folder + imagePath;
    // The engine's loader would only warn on stderr, without the system's
    // reason; a file it cannot open never reaches it.
    problem = os::whyUnreadable(image);
    if (problem.empty()) {
        // the engine ends the program on an image it cannot decode, with
        // words that do not always name it
        const gameplay::FatalContext loading("Unable to load GUI image " + image);
        texture = GUITexture::create(image);
    }
    if (!texture) {
        Log::error("Unable to load GUI image %s: %s", image.c_str(),
                   problem.empty() ? "it cannot be loaded as a texture" : problem.c_str());
        return false;
    }
    sprite = GUISprite::create(texture);
    if (!sprite) {
        Log::error("Unable to load GUI image %s: no sprite batch can be made for it", image.c_str());
        return false;
    }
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
