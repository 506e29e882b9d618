// One way of drawing geometry: an effect, the vertex attribute binding of
// the geometry drawn with it, and the render state of this level.
#pragma once

#include <string>

#include "graphics/RenderState.h"

namespace gameplay {

class Effect;
class Technique;
class VertexAttributeBinding;

class Pass : public RenderState {
public:
    const char* getId() const { return _id.c_str(); }
    Effect* getEffect() const { return _effect; }
    Technique* getTechnique() const { return _technique; }

    // Replaces the binding (null clears it); holds a reference.
    void setVertexAttributeBinding(VertexAttributeBinding* binding);
    VertexAttributeBinding* getVertexAttributeBinding() const { return _vaBinding; }

    // Makes the effect current, applies the render-state chain, points the
    // vertex attributes.
    void bind();
    void unbind();

private:
    friend class Material;
    Pass(const char* id, Technique* technique, Effect* effect);
    ~Pass() override;

    std::string _id;
    Technique* _technique;  // not retained
    Effect* _effect;
    VertexAttributeBinding* _vaBinding;
};

}  // namespace gameplay
