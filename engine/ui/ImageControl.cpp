/*
 * Loads an image file into a sprite batch that the control owns and draws one quad of it, tinted
 * only by the control's opacity, over the whole viewport or over a destination region inside it.
 * initialize sets the image before the source region, because a source region is turned into UVs
 * through the reciprocal texture size that setImage stores. updateBounds takes auto-sized
 * dimensions from the texture's pixel size.
 */
#include "ui/ImageControl.h"

#include "core/Base.h"
#include "core/Properties.h"
#include "graphics/SpriteBatch.h"
#include "graphics/Texture.h"
#include "math/Vector4.h"
#include "ui/Form.h"

namespace gameplay {

ImageControl::ImageControl() : _batch(nullptr), _tw(0), _th(0), _uvs(0, 1, 1, 0)
{
}

ImageControl::~ImageControl()
{
    // The control owns the batch; it may still be null if no image was ever loaded.
    delete _batch;
}

ImageControl* ImageControl::create(Theme::Style* style, Properties* properties)
{
    return initialized(new ImageControl(), "Image", style, properties);
}

void ImageControl::initialize(const char* typeName, Theme::Style* style, Properties* properties)
{
    Control::initialize(typeName, style, properties);
    if (!properties)
        return;
    // The image is read before srcRegion because setSrcRegion drops any region while there is no
    // batch.
    if (properties->exists("path")) {
        // A file found nowhere is still tried, so that its absence is reported.
        std::string path;
        if (!properties->getPath("path", &path))
            path = properties->getString("path");
        setImage(path.c_str());
    }
    Vector4 region;
    if (properties->exists("srcRegion") && properties->getVector4("srcRegion", &region))
        setSrcRegion(Rectangle(region.x, region.y, region.z, region.w));
    if (properties->exists("dstRegion") && properties->getVector4("dstRegion", &region))
        _dstRegion = Rectangle(region.x, region.y, region.z, region.w);
}

void ImageControl::setImage(const char* path)
{
    // The old batch goes first, so a failed load leaves no image rather than the previous one.
    delete _batch;
    _batch = nullptr;
    _tw = _th = 0;
    Texture* texture = path ? Texture::create(path, false) : nullptr;
    if (!texture) {
        // A missing icon must not take the review down: draw nothing.
        ENGINE_WARN("Failed to load image '%s'; the control draws nothing.", path ? path : "");
        return;
    }
    _batch = SpriteBatch::create(texture);
    // Stored as reciprocals for Theme::UVs::fromRegion; a 256-pixel-wide texture gives 1/256.
    _tw = 1.0f / static_cast<float>(texture->getWidth());
    _th = 1.0f / static_cast<float>(texture->getHeight());
    // Gives up the count from Texture::create; updateBounds later reaches the texture through the
    // batch's sampler.
    texture->release();
    // Marks the bounds dirty so that updateBounds runs again with the new texture size.
    if (_autoSize != AUTO_SIZE_NONE)
        _dirtyBits |= DIRTY_BOUNDS;
}

void ImageControl::setSrcRegion(const Rectangle& region)
{
    // Without an image there is no size to take the coordinates from.
    if (!_batch)
        return;
    _srcRegion = region;
    _uvs = Theme::UVs::fromRegion(region, _tw, _th);
}

void ImageControl::updateBounds()
{
    // The texture's pixel size replaces only the auto-sized dimensions before
    // Control::updateBounds lays out the rest.
    if (_batch) {
        Texture* texture = _batch->getSampler()->getTexture();
        if (_autoSize & AUTO_SIZE_WIDTH)
            setWidthInternal(static_cast<float>(texture->getWidth()));
        if (_autoSize & AUTO_SIZE_HEIGHT)
            setHeightInternal(static_cast<float>(texture->getHeight()));
    }
    Control::updateBounds();
}

unsigned int ImageControl::drawImages(Form* form, const Rectangle&)
{
    if (!_batch)
        return 0;
    startBatch(form, _batch);
    const Vector4 color(1, 1, 1, _opacity);
    const Rectangle& v = _viewportBounds;
    // A destination region is offset from the viewport's corner: a viewport at (100, 50) with
    // region (10, 10, 32, 32) draws a 32 by 32 quad at (110, 60), still clipped to the viewport
    // clip bounds.
    if (_dstRegion.isEmpty())
        _batch->draw(v.x, v.y, v.width, v.height, _uvs.u1, _uvs.v1, _uvs.u2, _uvs.v2, color, _viewportClipBounds);
    else
        _batch->draw(v.x + _dstRegion.x, v.y + _dstRegion.y, _dstRegion.width, _dstRegion.height, _uvs.u1, _uvs.v1,
                     _uvs.u2, _uvs.v2, color, _viewportClipBounds);
    finishBatch(form, _batch);
    return 1;
}

}  // namespace gameplay
