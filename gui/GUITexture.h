// Thin owners of an engine texture and an engine sprite batch, shared by
// the atlases of the controls and the glyph texture of the text renderer.
// Main thread only (GL).
#pragma once

#include <memory>
#include <string>

#include "graphics/SpriteBatch.h"
#include "graphics/Texture.h"
#include "math/Rectangle.h"

class GUITexture {
public:
    // The engine's (cached) texture of the image file, without mipmaps;
    // empty when it cannot be loaded (the engine warns).
    static std::shared_ptr<GUITexture> create(const std::string& path);
    // An RGBA texture of width x height from 8-bit RGBA pixels, top row
    // last as GL stores them. Null pixels are an error in the log, and the
    // texture is made without contents.
    static std::shared_ptr<GUITexture> create(int width, int height, const void* pixels);

    ~GUITexture();
    GUITexture(const GUITexture&) = delete;
    GUITexture& operator=(const GUITexture&) = delete;

    gameplay::Texture* getTexture() const { return texture; }

private:
    explicit GUITexture(gameplay::Texture* texture) : texture(texture) {}

    gameplay::Texture* texture;  // one reference of ours
};

class GUISprite {
public:
    // A sprite batch over the texture, with the engine's sprite effect;
    // the texture must outlive the sprite. Empty on failure.
    static std::shared_ptr<GUISprite> create(const std::shared_ptr<GUITexture>& texture);

    ~GUISprite();
    GUISprite(const GUISprite&) = delete;
    GUISprite& operator=(const GUISprite&) = delete;

    // Source in texels, destination in screen pixels, untinted. The caller
    // brackets draws with getBatch()->start() and finish().
    void draw(const gameplay::Rectangle& destination, const gameplay::Rectangle& source);

    gameplay::SpriteBatch* getBatch() const { return batch; }

private:
    explicit GUISprite(gameplay::SpriteBatch* batch) : batch(batch) {}

    gameplay::SpriteBatch* batch;  // owned
};
