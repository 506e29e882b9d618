/*
 * Batches textured, tinted quads that share one texture and one effect into a single mesh batch,
 * then draws them together. create loads or shares the sprite effect, gives the first 2D sampler
 * uniform a sampler over the texture, turns on alpha blending and fixes an orthographic projection
 * from the game's viewport. Each draw overload reduces its arguments to four vertices and passes
 * them through addQuad to the mesh batch. The batch owns the mesh batch and the sampler. A batch
 * that uses the shared effect also gives back its hold on that effect when it is destroyed.
 */
#include "graphics/SpriteBatch.h"

#include "core/Base.h"
#include "graphics/Effect.h"
#include "game/GameLink.h"
#include "graphics/Material.h"
#include "graphics/MaterialParameter.h"
#include "graphics/MeshBatch.h"
#include "math/Rectangle.h"
#include "math/Vector2.h"
#include "math/Vector4.h"

namespace gameplay {

namespace {

// The sprite effect shared by every batch made without one of its own;
// forgotten when the last such batch goes, so the next one loads it again.
Effect* spriteEffect = nullptr;

// position 3, texture coordinate 2, colour 4: 36 bytes a vertex.
constexpr unsigned int kFloatsPerVertex = 9;
// Layout of one vertex, in the order setVertex writes its nine floats.
const VertexFormat::Element kVertexElements[] = {
    VertexFormat::Element(VertexFormat::POSITION, 3),
    VertexFormat::Element(VertexFormat::TEXCOORD0, 2),
    VertexFormat::Element(VertexFormat::COLOR, 4),
};
// Each quad refers to its own four vertices as 0 to 3, in the order they are written, so as a
// triangle strip it makes the triangles (0,1,2) and (1,2,3).
const unsigned short kQuadIndices[4] = {0, 1, 2, 3};

// Fills nine consecutive floats of one vertex: position, texture coordinate, then the colour's
// four components.
void setVertex(float* v, float x, float y, float z, float u, float t, const Vector4& color)
{
    v[0] = x;
    v[1] = y;
    v[2] = z;
    v[3] = u;
    v[4] = t;
    v[5] = color.x;
    v[6] = color.y;
    v[7] = color.z;
    v[8] = color.w;
}

}  // namespace

// Only create builds a batch, and it fills every member before returning it.
SpriteBatch::SpriteBatch()
    : _batch(nullptr), _sampler(nullptr), _customEffect(false), _textureWidthRatio(0), _textureHeightRatio(0)
{
}

SpriteBatch::~SpriteBatch()
{
    delete _batch;
    if (_sampler)
        _sampler->release();
    // A custom effect belongs to the caller and is not released here; only batches on the shared
    // effect took a reference to it in create.
    if (!_customEffect && spriteEffect) {
        // A count of 1 means this batch holds the last reference, so the static pointer is cleared
        // as well, and the next create without an effect loads the files again.
        if (spriteEffect->getRefCount() == 1) {
            spriteEffect->release();
            spriteEffect = nullptr;
        } else {
            spriteEffect->release();
        }
    }
}

SpriteBatch* SpriteBatch::create(Texture* texture, Effect* effect, unsigned int initialCapacity)
{
    // Recorded before effect is replaced, so the destructor knows whether it must give back a
    // reference to the shared effect.
    const bool customEffect = effect != nullptr;
    if (!effect) {
        if (!spriteEffect) {
            // The first batch on the shared effect keeps the reference the load returns, and later
            // batches add their own at the next branch, so there is one reference for each live
            // batch on it.
            spriteEffect = Effect::createFromFile("res/shaders/sprite.vert", "res/shaders/sprite.frag");
            if (!spriteEffect)
                ENGINE_FATAL("Unable to load sprite effect.");
        } else {
            spriteEffect->addRef();
        }
        effect = spriteEffect;
    }

    Uniform* samplerUniform = nullptr;
    // The first uniform of type GL_SAMPLER_2D receives the texture; any later sampler uniforms are
    // left unset.
    for (unsigned int i = 0; i < effect->getUniformCount(); ++i) {
        Uniform* uniform = effect->getUniform(i);
        if (uniform && uniform->getType() == GL_SAMPLER_2D) {
            samplerUniform = uniform;
            break;
        }
    }
    if (!samplerUniform)
        ENGINE_FATAL("No uniform of type GL_SAMPLER_2D found in sprite effect.");

    Material* material = Material::create(effect);
    RenderState::StateBlock* state = material->getStateBlock();
    // Standard alpha blending: the result is source times its alpha plus destination times one
    // minus that alpha.
    state->setBlend(true);
    state->setBlendSrc(GL_SRC_ALPHA);
    state->setBlendDst(GL_ONE_MINUS_SRC_ALPHA);

    // The sampler adds a reference to the texture, which keeps the texture alive for as long as
    // the batch exists.
    Texture::Sampler* sampler = Texture::Sampler::create(texture);
    material->getParameter(samplerUniform->getName())->setValue(sampler);

    const VertexFormat format(kVertexElements, 3);
    MeshBatch* meshBatch = MeshBatch::create(format, GL_TRIANGLE_STRIP, material, true,
                                             initialCapacity > 0 ? initialCapacity : 128, 1024);
    material->release();  // the mesh batch holds it

    SpriteBatch* batch = new SpriteBatch();
    batch->_batch = meshBatch;
    batch->_sampler = sampler;
    batch->_customEffect = customEffect;
    // Reciprocals turn texel positions into texture coordinates by multiplication; for a texture
    // 256 wide the ratio is 0.00390625, so texel 64 becomes u 0.25.
    batch->_textureWidthRatio = 1.0f / static_cast<float>(texture->getWidth());
    batch->_textureHeightRatio = 1.0f / static_cast<float>(texture->getHeight());

    const Rectangle viewport = GameLink::getViewport();
    // Left 0, right the viewport width, bottom the viewport height and top 0, so one unit is one
    // pixel, with y growing downward.
    Matrix::createOrthographicOffCenter(0, viewport.width, viewport.height, 0, 0, 1, &batch->_projectionMatrix);
    // The parameter is bound to this batch's getter rather than given a copy of the matrix, which
    // is how a later setProjectionMatrix reaches the shader without anything being set on the
    // material again.
    material->getParameter("u_projectionMatrix")->bindValue(batch, &SpriteBatch::getProjectionMatrix);
    return batch;
}

void SpriteBatch::start()
{
    _batch->start();
}

bool SpriteBatch::isStarted() const
{
    return _batch->isStarted();
}

void SpriteBatch::addQuad(const float* vertices)
{
    // A stride of 36 bytes, four vertices and the four shared indices make up each quad.
    _batch->add(vertices, sizeof(float) * kFloatsPerVertex, 4, kQuadIndices, 4);
}

void SpriteBatch::draw(float x, float y, float z, float width, float height, float u1, float v1, float u2, float v2,
                       const Vector4& color, bool positionIsCenter)
{
    // Moves the corner back by half the size; for example x 100 and width 40 give a left edge at
    // 80.
    if (positionIsCenter) {
        x -= 0.5f * width;
        y -= 0.5f * height;
    }
    float v[4 * kFloatsPerVertex];
    // Written in the order top-left, bottom-left, top-right, bottom-right (with y down), the order
    // the triangle strip of kQuadIndices needs.
    setVertex(v, x, y, z, u1, v1, color);
    setVertex(v + 9, x, y + height, z, u1, v2, color);
    setVertex(v + 18, x + width, y, z, u2, v1, color);
    setVertex(v + 27, x + width, y + height, z, u2, v2, color);
    addQuad(v);
}

void SpriteBatch::draw(float x, float y, float width, float height, float u1, float v1, float u2, float v2,
                       const Vector4& color)
{
    // Draws at depth 0, with x and y as the top-left corner.
    draw(x, y, 0, width, height, u1, v1, u2, v2, color, false);
}

void SpriteBatch::draw(const Rectangle& dst, const Rectangle& src, const Vector4& color)
{
    // u grows from the left; v is flipped so the top of src maps near 1. For a 128 by 256 texture,
    // src (32, 64, 64, 32) gives u 0.25 to 0.75 and v 0.75 to 0.625.
    const float u1 = src.x * _textureWidthRatio;
    const float v1 = 1.0f - src.y * _textureHeightRatio;
    const float u2 = u1 + src.width * _textureWidthRatio;
    const float v2 = v1 - src.height * _textureHeightRatio;
    draw(dst.x, dst.y, 0, dst.width, dst.height, u1, v1, u2, v2, color, false);
}

void SpriteBatch::draw(float x, float y, float width, float height, float u1, float v1, float u2, float v2,
                       const Vector4& color, const Rectangle& clip)
{
    // A quad entirely outside the clip rectangle adds nothing.
    if (x > clip.x + clip.width || x + width < clip.x || y > clip.y + clip.height || y + height < clip.y)
        return;

    // Each cut edge moves the texture coordinate by the same fraction of the span; x 0, width 100
    // and u 0 to 1 against clip.x 20 give x 20, width 80 and u1 0.2.
    if (x < clip.x) {
        const float cut = clip.x - x;
        u1 += cut / width * (u2 - u1);
        width -= cut;
        x = clip.x;
    }
    if (y < clip.y) {
        const float cut = clip.y - y;
        v1 += cut / height * (v2 - v1);
        height -= cut;
        y = clip.y;
    }
    // Measured after the left cut, so the proportion uses the already shortened width and the
    // already moved u1.
    const float clipRight = clip.x + clip.width;
    if (x + width > clipRight) {
        const float overhang = x + width - clipRight;
        u2 -= overhang / width * (u2 - u1);
        width = clipRight - x;
    }
    const float clipBottom = clip.y + clip.height;
    if (y + height > clipBottom) {
        const float overhang = y + height - clipBottom;
        v2 -= overhang / height * (v2 - v1);
        height = clipBottom - y;
    }
    draw(x, y, 0, width, height, u1, v1, u2, v2, color, false);
}

void SpriteBatch::draw(float x, float y, float z, float width, float height, float u1, float v1, float u2, float v2,
                       const Vector4& color, const Vector2& rotationPoint, float angle, bool positionIsCenter)
{
    if (positionIsCenter) {
        x -= 0.5f * width;
        y -= 0.5f * height;
    }
    // The corners are found before rotating, in pixels with y down, so top means smaller y.
    Vector2 topLeft(x, y);
    Vector2 topRight(x + width, y);
    Vector2 bottomLeft(x, y + height);
    Vector2 bottomRight(x + width, y + height);
    // An angle of exactly 0 skips the rotation and leaves the corners as laid out.
    if (angle != 0) {
        // rotationPoint is a fraction of the size: (0.5, 0.5) turns the quad about its centre, and
        // (0, 0) about its top-left corner.
        const Vector2 pivot(x + rotationPoint.x * width, y + rotationPoint.y * height);
        topLeft.rotate(pivot, angle);
        topRight.rotate(pivot, angle);
        bottomLeft.rotate(pivot, angle);
        bottomRight.rotate(pivot, angle);
    }
    float v[4 * kFloatsPerVertex];
    // The strip order here is bottom-left, top-left, bottom-right, top-right, with v1 on the
    // bottom edge and v2 on the top edge.
    setVertex(v, bottomLeft.x, bottomLeft.y, z, u1, v1, color);
    setVertex(v + 9, topLeft.x, topLeft.y, z, u1, v2, color);
    setVertex(v + 18, bottomRight.x, bottomRight.y, z, u2, v1, color);
    setVertex(v + 27, topRight.x, topRight.y, z, u2, v2, color);
    addQuad(v);
}

void SpriteBatch::finish()
{
    _batch->finish();
    // Closes the batch before drawing it, so every quad added since start goes out in this one
    // draw.
    _batch->draw();
}

RenderState::StateBlock* SpriteBatch::getStateBlock() const
{
    return _batch->getMaterial()->getStateBlock();
}

Material* SpriteBatch::getMaterial() const
{
    return _batch->getMaterial();
}

void SpriteBatch::setProjectionMatrix(const Matrix& matrix)
{
    _projectionMatrix = matrix;
}

}  // namespace gameplay
