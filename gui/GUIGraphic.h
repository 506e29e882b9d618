// A texture atlas of the GUI controls: an XML file naming one image and the
// named rectangles ("sprites") in it, read into a name-to-rectangle map, a
// texture and one sprite batch that all controls of its kind draw through.
// Never changes after it loads. Main thread only (GL).
//
//   <TextureAtlas imagePath="Buttons.png">
//     <sprite n="Button" x="0" y="0" w="240" h="64"/>
//   </TextureAtlas>
#pragma once

#include <map>
#include <memory>
#include <string>

#include "GUITexture.h"
#include "math/Rectangle.h"

namespace tinyxml2 {
class XMLDocument;
}

class GUIGraphic {
public:
    // Loads the atlas file at `path`; its image is relative to `folder`
    // (ending with a separator). Empty on any failure, which is logged with
    // the file that failed and why: the GUI manager fails its start-up on it.
    static std::shared_ptr<GUIGraphic> create(const std::string& path, const std::string& folder);

    bool load(const std::string& path);

    // The sprite's rectangle in texels (origin top left), or null.
    const gameplay::Rectangle* findSprite(const std::string& name) const;
    // The sprite's x, or -1 when the atlas has no such sprite.
    float getSpriteX(const std::string& name) const;

    const std::shared_ptr<GUITexture>& getTexture() const { return texture; }
    const std::shared_ptr<GUISprite>& getSprite() const { return sprite; }

    // The sprites of an atlas document, without its image: false when the
    // document has no "TextureAtlas", no "imagePath", or a sprite lacks a
    // name or a number, with why (and its line) in `problem` when given.
    // Kept apart so the reader is tested and fuzzed without GL.
    static bool readAtlas(const tinyxml2::XMLDocument& document, std::string& imagePath,
                          std::map<std::string, gameplay::Rectangle>& sprites, std::string* problem = nullptr);

private:
    explicit GUIGraphic(const std::string& folder) : folder(folder) {}

    std::map<std::string, gameplay::Rectangle> sprites;
    std::shared_ptr<GUITexture> texture;
    std::shared_ptr<GUISprite> sprite;
    std::string folder;
};
