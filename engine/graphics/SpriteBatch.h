// Many textured, tinted quads from one texture in one draw call, placed in
// pixels of the game's viewport (origin top left, y down). Use: start, any
// number of draw calls, finish (which draws them). Main thread only (GL).
#pragma once

#include "math/Matrix.h"
#include "graphics/RenderState.h"
#include "graphics/Texture.h"

namespace gameplay {

class Effect;
class Material;
class MeshBatch;
class Rectangle;
class Vector2;
class Vector4;

class SpriteBatch {
public:
    // Over the caller's effect, or the shared sprite effect from
    // "res/shaders/sprite.vert" and "sprite.frag". The projection is fixed
    // from the game's viewport now; setProjectionMatrix changes it. A
    // capacity of 0 means 128. The caller owns the batch.
    static SpriteBatch* create(Texture* texture, Effect* effect = nullptr, unsigned int initialCapacity = 0);
    virtual ~SpriteBatch();

    void start();
    bool isStarted() const;

    void draw(float x, float y, float z, float width, float height, float u1, float v1, float u2, float v2,
              const Vector4& color, bool positionIsCenter = false);
    void draw(float x, float y, float width, float height, float u1, float v1, float u2, float v2,
              const Vector4& color);
    // `src` in texels of the texture.
    void draw(const Rectangle& dst, const Rectangle& src, const Vector4& color);
    // Cut to the clip rectangle, texture coordinates cut in proportion.
    void draw(float x, float y, float width, float height, float u1, float v1, float u2, float v2,
              const Vector4& color, const Rectangle& clip);
    // Rotated by `angle` radians about a point given in fractions of the
    // quad's size.
    void draw(float x, float y, float z, float width, float height, float u1, float v1, float u2, float v2,
              const Vector4& color, const Vector2& rotationPoint, float angle, bool positionIsCenter = false);

    // Draws everything added since start.
    void finish();

    // Blending and depth state of the batch's material.
    RenderState::StateBlock* getStateBlock() const;
    Material* getMaterial() const;
    Texture::Sampler* getSampler() const { return _sampler; }

    void setProjectionMatrix(const Matrix& matrix);
    const Matrix& getProjectionMatrix() const { return _projectionMatrix; }

private:
    SpriteBatch();
    SpriteBatch(const SpriteBatch&) = delete;
    SpriteBatch& operator=(const SpriteBatch&) = delete;

    void addQuad(const float* vertices);

    MeshBatch* _batch;
    Texture::Sampler* _sampler;
    bool _customEffect;
    float _textureWidthRatio;
    float _textureHeightRatio;
    Matrix _projectionMatrix;
};

}  // namespace gameplay
