/*
 * Holds references to its effect and its vertex attribute binding, and binds both around
 * RenderState::bind.
 */
#include "graphics/Pass.h"

#include "graphics/Effect.h"
#include "graphics/Technique.h"
#include "graphics/VertexAttributeBinding.h"

namespace gameplay {

Pass::Pass(const char* id, Technique* technique, Effect* effect)
    : _id(id ? id : ""), _technique(technique), _effect(effect), _vaBinding(nullptr)
{
    _effect->addRef();
    // Links the pass under its technique, so RenderState::bind walks from the pass to the
    // technique and further up.
    _parent = technique;
}

Pass::~Pass()
{
    _effect->release();
    if (_vaBinding)
        _vaBinding->release();
}

void Pass::setVertexAttributeBinding(VertexAttributeBinding* binding)
{
    // Taking the new reference first keeps alive a binding that is passed in twice.
    if (binding)
        binding->addRef();
    if (_vaBinding)
        _vaBinding->release();
    _vaBinding = binding;
}

void Pass::bind()
{
    _effect->bind();
    RenderState::bind(this);
    if (_vaBinding)
        _vaBinding->bind();
}

void Pass::unbind()
{
    if (_vaBinding)
        _vaBinding->unbind();
}

}  // namespace gameplay
