/*
 * Renders GUI text by giving each font its own glyph atlas. The atlas calls back into FontRender
 * to keep an RGBA copy of its coverage bitmap, upload only the changed rows to a texture, and draw
 * its quads through one sprite batch. FontRender::create passes five static callbacks with the
 * render itself as user data, so each callback casts that pointer back. GUIFont adds one font to
 * that atlas, then writes font, size, colour and alignment into the atlas's shared state before
 * each draw or measure.
 */
#include "GUIFont.h"

#include <algorithm>
#include <cstring>

#include "Log.h"
#include "graphics/OpenGL.h"

namespace {

constexpr int atlasSize = 1024;

}  // namespace

// ---------------------------------------------------------------- FontRender

std::shared_ptr<FontRender> FontRender::create()
{
    // The shared pointer owns the render before the atlas exists, so the render is freed when
    // atlas creation fails and null is returned.
    std::shared_ptr<FontRender> render(new FontRender());
    GlyphAtlasParams params;
    params.width = atlasSize;
    params.height = atlasSize;
    params.flags = 1;
    params.userData = render.get();
    // Creation and resizing share one callback because both need a fresh zeroed buffer, texture
    // and sprite of the given size.
    params.renderCreate = resizeTexture;
    params.renderResize = resizeTexture;
    params.renderUpdate = updateTexture;
    params.renderDraw = drawQuads;
    params.renderDelete = releasePixels;
    render->context = GlyphAtlas::create(params);
    if (!render->context)
        return nullptr;
    // The error callback is set only after the atlas exists, with the same render as its user
    // data.
    render->context->setErrorCallback(reportError, render.get());
    return render;
}

FontRender::~FontRender()
{
    pixels.reset();
    GlyphAtlas::destroy(context);
    sprite.reset();
    texture.reset();
}

int FontRender::resizeTexture(void* user, int width, int height)
{
    FontRender* self = static_cast<FontRender*>(user);
    self->textureWidth = width;
    self->textureHeight = height;
    // Zeroed: parts never rasterised are uploaded with their neighbours.
    self->pixels.reset(new (std::nothrow) uint32_t[static_cast<size_t>(width) * static_cast<size_t>(height)]());
    // Returns 1 only when the buffer, the texture and the sprite were all made, and 0 at the first
    // that fails.
    if (!self->pixels)
        return 0;
    self->texture = GUITexture::create(width, height, self->pixels.get());
    if (!self->texture)
        return 0;
    self->sprite = GUISprite::create(self->texture);
    return self->sprite ? 1 : 0;
}

void FontRender::updateTexture(void* user, const int* rect, const unsigned char* bitmap)
{
    FontRender* self = static_cast<FontRender*>(user);
    if (!self->pixels || !self->texture)
        return;
    // rect holds x0, y0, x1, y1 with exclusive ends, and the bitmap holds one coverage byte per
    // texel in rows of the full texture width.
    const int x0 = rect[0], y0 = rect[1], x1 = rect[2], y1 = rect[3];
    const int width = self->textureWidth, height = self->textureHeight;
    for (int y = y0; y < y1; ++y) {
        const unsigned char* from = bitmap + static_cast<size_t>(y) * width;
        // Rows are flipped into the buffer: bitmap row y lands in buffer row height - 1 - y, so
        // with height 1024, rows 10 to 19 land in rows 1013 down to 1004.
        uint32_t* to = self->pixels.get() + static_cast<size_t>(height - 1 - y) * width;
        for (int x = x0; x < x1; ++x)
            to[x] = from[x] * 0x01010101u;  // white, alpha = coverage
    }

    // The unpack state is saved here and restored after the upload, so this sub-rectangle upload
    // leaves other uploads reading memory as before.
    GLint alignment, rowLength, skipPixels, skipRows;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
    glGetIntegerv(GL_UNPACK_SKIP_PIXELS, &skipPixels);
    glGetIntegerv(GL_UNPACK_SKIP_ROWS, &skipRows);
    self->texture->getTexture()->bind();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, width);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, x0);
    // The flipped rows of the dirty rectangle start at row height - y1. For y0 = 10, y1 = 20 and
    // height 1024 that is row 1004, ten rows up to 1013, while ROW_LENGTH and SKIP_PIXELS pick
    // columns x0 to x1 out of the full-width buffer.
    glPixelStorei(GL_UNPACK_SKIP_ROWS, height - y1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x0, height - y1, x1 - x0, y1 - y0, GL_RGBA, GL_UNSIGNED_BYTE,
                    self->pixels.get());
    glBindTexture(GL_TEXTURE_2D, 0);
    gameplay::Texture::noteBinding(GL_TEXTURE_2D, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, skipPixels);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, skipRows);
}

void FontRender::drawQuads(void* user, const float* positions, const float* texels, const unsigned int* colours,
                           int count)
{
    FontRender* self = static_cast<FontRender*>(user);
    if (!self->sprite)
        return;
    gameplay::SpriteBatch* batch = self->sprite->getBatch();
    // One start and finish wrap all quads of a call, so they are drawn together.
    batch->start();
    for (int i = 0; i < count; ++i) {
        // Each quad takes four floats from positions and four from texels, its corners x0, y0, x1,
        // y1.
        const float* p = positions + i * 4;
        const float* t = texels + i * 4;
        const unsigned int c = colours[i];
        // Colours arrive packed as 0xAARRGGBB, as packColour builds them: 0x80FF0000 gives red 1,
        // green 0, blue 0 and alpha 128 / 255.
        const gameplay::Vector4 colour(((c >> 16) & 255) / 255.0f, ((c >> 8) & 255) / 255.0f, (c & 255) / 255.0f,
                                       (c >> 24) / 255.0f);
        batch->draw(gameplay::Rectangle(p[0], p[1], p[2] - p[0] + 1, p[3] - p[1] + 1),
                    gameplay::Rectangle(t[0], t[1], t[2] - t[0] + 1, t[3] - t[1] + 1), colour);
    }
    batch->finish();
}

void FontRender::releasePixels(void* user) { static_cast<FontRender*>(user)->pixels.reset(); }

void FontRender::reportError(void* user, int error, int)
{
    FontRender* self = static_cast<FontRender*>(user);
    // Glyphs are never evicted: once full, every new character is missing,
    // and one line says why without flooding the log each frame.
    if (error == GLYPH_ATLAS_FULL && !self->reportedFull) {
        // reportedFull belongs to one render, so each font logs its own full atlas once.
        self->reportedFull = true;
        Log::error("The glyph atlas is full: new characters are not drawn");
    }
}

// ---------------------------------------------------------------- GUIFont

std::shared_ptr<GUIFont> GUIFont::create(const std::string& name, const std::string& path, const char** reason)
{
    std::shared_ptr<GUIFont> font(new GUIFont());
    font->render = FontRender::create();
    // Each font owns its own render, and with it its own atlas and texture.
    if (!font->render) {
        if (reason)
            *reason = "the texture of its glyphs cannot be made";
        return nullptr;
    }
    // `reason` is passed on to addFont, and a negative id means the font was not added.
    const int id = font->render->getContext()->addFont(name.c_str(), path.c_str(), reason);
    if (id < 0)
        return nullptr;
    font->render->setFontId(id);
    return font;
}

int GUIFont::toAtlasAlign(int flags)
{
    int align = 0;
    // Horizontal flags are checked in the order Left, Center, Right, so Left | Right gives left;
    // the vertical flags follow the same order.
    if (flags & Left)
        align |= GLYPH_ALIGN_LEFT;
    else if (flags & Center)
        align |= GLYPH_ALIGN_CENTER;
    else if (flags & Right)
        align |= GLYPH_ALIGN_RIGHT;
    if (flags & Top)
        align |= GLYPH_ALIGN_TOP;
    else if (flags & Middle)
        align |= GLYPH_ALIGN_MIDDLE;
    else if (flags & Bottom)
        align |= GLYPH_ALIGN_BOTTOM;
    // The default applies only when neither axis has a flag: Center alone yields only the centre
    // flag, with no vertical one.
    return align == 0 ? GLYPH_ALIGN_LEFT | GLYPH_ALIGN_TOP : align;
}

unsigned int GUIFont::packColour(const gameplay::Vector4& colour)
{
    const auto channel = [](float value) {
        const float scaled = value * 255.0f;
        // out-of-range channels must not reach the conversion
        return static_cast<unsigned int>(std::clamp(scaled == scaled ? scaled : 0.0f, 0.0f, 255.0f));
    };
    // Alpha goes to the top byte, so (1, 0.5, 0, 1) packs to 0xFF7F0000.
    return (channel(colour.w) << 24) | (channel(colour.x) << 16) | (channel(colour.y) << 8) | channel(colour.z);
}

void GUIFont::setState(float size, unsigned int colour, int align)
{
    // The state is the atlas's current one, so each field is rewritten before every draw.
    GlyphState* state = render->getContext()->getState();
    state->font = render->getFontId();
    state->size = size;
    state->colour = colour;
    state->align = align;
}

void GUIFont::drawText(float x, float y, const std::string& text, const gameplay::Vector4& colour, float size)
{
    if (!render || !render->getContext())
        return;
    setState(size, packColour(colour), GLYPH_ALIGN_LEFT | GLYPH_ALIGN_TOP);
    render->getContext()->drawText(x, y, text.c_str());
}

void GUIFont::drawTextAligned(float x, float y, const std::string& text, const gameplay::Vector4& colour,
                              float size, int flags)
{
    if (!render || !render->getContext())
        return;
    setState(size, packColour(colour), toAtlasAlign(flags));
    render->getContext()->drawText(x, y, text.c_str());
}

void GUIFont::drawTextInRect(const std::string& text, const gameplay::Rectangle& rect,
                             const gameplay::Vector4& colour, float size, int flags)
{
    float x = rect.x, y = rect.y;
    // Only Center and Middle move the anchor to the rectangle's centre line (x 100 with width 200
    // gives 200); other flags keep the corner and leave the rest to drawTextAligned.
    if (flags & Center)
        x = rect.x + rect.width * 0.5f;
    if (flags & Middle)
        y = rect.y + rect.height * 0.5f;
    drawTextAligned(x, y, text, colour, size, flags);
}

void GUIFont::measureText(float size, const std::string& text, float& width, float& height)
{
    // Zeroed first so the caller gets 0 x 0 when there is no context.
    width = 0;
    height = 0;
    if (!render || !render->getContext())
        return;
    // Only font and size are set; the colour and alignment left by the last draw stay in the
    // state.
    GlyphState* state = render->getContext()->getState();
    state->font = render->getFontId();
    state->size = size;
    float bounds[4] = {0, 0, 0, 0};
    // Bounds come back as minimum x, minimum y, maximum x and maximum y at the origin, so only
    // their differences are used.
    render->getContext()->textBounds(0, 0, text.c_str(), nullptr, bounds);
    width = bounds[2] - bounds[0];
    height = bounds[3] - bounds[1];
}
