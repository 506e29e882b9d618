/*
 * Wraps engine textures and sprite batches in shared pointers. Each create returns null when the
 * engine object cannot be made. The destructors hand the engine object back, releasing the
 * texture's reference or deleting the batch.
 */
#include "GUITexture.h"

#include "Log.h"
#include "math/Vector4.h"

std::shared_ptr<GUITexture> GUITexture::create(const std::string& path)
{
    gameplay::Texture* texture = gameplay::Texture::create(path.c_str(), false);
    if (!texture)
        return nullptr;
    return std::shared_ptr<GUITexture>(new GUITexture(texture));
}

std::shared_ptr<GUITexture> GUITexture::create(int width, int height, const void* pixels)
{
    // Null pixels are only logged; a positive size still goes on to make the texture.
    if (!pixels)
        Log::error("%s:%d Texture buffer must not be NULL.", __FILE__, __LINE__);
    // A zero or negative size returns null before reaching the engine, which takes unsigned sizes.
    if (width <= 0 || height <= 0)
        return nullptr;
    gameplay::Texture* texture = gameplay::Texture::create(GL_RGBA, static_cast<unsigned int>(width),
                                                           static_cast<unsigned int>(height),
                                                           static_cast<const unsigned char*>(pixels), false);
    if (!texture)
        return nullptr;
    return std::shared_ptr<GUITexture>(new GUITexture(texture));
}

GUITexture::~GUITexture() { texture->release(); }

std::shared_ptr<GUISprite> GUISprite::create(const std::shared_ptr<GUITexture>& texture)
{
    if (!texture)
        return nullptr;
    gameplay::SpriteBatch* batch = gameplay::SpriteBatch::create(texture->getTexture());
    if (!batch)
        return nullptr;
    return std::shared_ptr<GUISprite>(new GUISprite(batch));
}

GUISprite::~GUISprite() { delete batch; }

void GUISprite::draw(const gameplay::Rectangle& destination, const gameplay::Rectangle& source)
{
    batch->draw(destination, source, gameplay::Vector4(1.0f, 1.0f, 1.0f, 1.0f));
}
