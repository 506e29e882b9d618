/*
 * Applies uniform values and fixed-function GL state for a pass by walking its parent chain. A
 * process-wide default block mirrors the GL state last sent, and its bits mark states that may
 * differ from the defaults. Binding first calls restore with the union of the chain's override
 * bits, which puts back every marked state that no level overrides. It then binds parameters and
 * state blocks from the root down to the pass, so a lower level's values are sent last and win.
 * bindNoRestore calls GL only when a wanted value differs from the mirror.
 */
#include "graphics/RenderState.h"

#include <cstring>

#include "graphics/Effect.h"
#include "graphics/MaterialParameter.h"
#include "graphics/Pass.h"

namespace gameplay {

namespace {

// Mirror of GL state, made by initialize or on first use and freed by finalize.
RenderState::StateBlock* defaultBlock = nullptr;

RenderState::StateBlock* defaults()
{
    if (!defaultBlock)
        RenderState::initialize();
    return defaultBlock;
}

void setEnabled(GLenum capability, bool enabled)
{
    if (enabled)
        glEnable(capability);
    else
        glDisable(capability);
}

}  // namespace

// ---- RenderState -----------------------------------------------------------

RenderState::RenderState() : _nodeBinding(nullptr), _state(nullptr), _parent(nullptr) {}

RenderState::~RenderState()
{
    // The state block and every parameter made by getParameter are owned here.
    if (_state)
        _state->release();
    for (MaterialParameter* parameter : _parameters)
        parameter->release();
}

void RenderState::initialize()
{
    // A second call keeps the existing block.
    if (!defaultBlock)
        defaultBlock = StateBlock::create();
}

void RenderState::finalize()
{
    if (defaultBlock) {
        defaultBlock->release();
        defaultBlock = nullptr;
    }
}

// Searches by name, one parameter at a time; a miss adds an unset parameter, so a misspelled name
// yields a new parameter rather than null.
MaterialParameter* RenderState::getParameter(const char* name) const
{
    for (MaterialParameter* parameter : _parameters)
        if (std::strcmp(parameter->getName(), name) == 0)
            return parameter;
    MaterialParameter* parameter = new MaterialParameter(name);
    _parameters.push_back(parameter);
    return parameter;
}

RenderState::StateBlock* RenderState::getStateBlock() const
{
    // Made on first request; its bits start at 0, so an untouched block overrides nothing.
    if (!_state)
        _state = StateBlock::create();
    return _state;
}

void RenderState::setNodeBinding(Node* node)
{
    if (_nodeBinding != node)
        _nodeBinding = node;
}

void RenderState::bind(Pass* pass)
{
    std::vector<RenderState*> chain;
    // The order is pass first, then technique, then material and any further parents.
    for (RenderState* state = pass; state; state = state->_parent)
        chain.push_back(state);

    // Example: the material sets BLEND and the pass sets DEPTH_TEST, so overrideBits is
    // BLEND|DEPTH_TEST. Restore then switches off a cull face left on by an earlier draw, while
    // blend and depth test are left to the blocks below.
    unsigned int overrideBits = 0;
    for (RenderState* state : chain)
        if (state->_state)
            overrideBits |= state->_state->_bits;
    StateBlock::restore(overrideBits);

    Effect* effect = pass->getEffect();
    // Reverse order puts the root first, so the pass's uniforms and state are applied last and
    // take effect.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        RenderState* state = *it;
        for (MaterialParameter* parameter : state->_parameters)
            parameter->bind(effect);
        if (state->_state)
            state->_state->bindNoRestore();
    }
}

// ---- StateBlock ------------------------------------------------------------

RenderState::StateBlock::StateBlock()
    : _cullFaceEnabled(false), _depthTestEnabled(false), _depthWriteEnabled(true), _depthFunction(GL_LESS),
      _blendEnabled(false), _blendSrc(GL_ONE), _blendDst(GL_ZERO), _cullFaceSide(GL_BACK), _frontFace(GL_CCW),
      _stencilTestEnabled(false), _stencilWrite(0xFFFFFFFF), _stencilFunction(GL_ALWAYS), _stencilFunctionRef(0),
      _stencilFunctionMask(0xFFFFFFFF), _stencilOpSfail(GL_KEEP), _stencilOpDpfail(GL_KEEP),
      _stencilOpDppass(GL_KEEP), _bits(0)
{
}

RenderState::StateBlock* RenderState::StateBlock::create()
{
    return new StateBlock();
}

void RenderState::StateBlock::setBlend(bool enabled)
{
    // Disabling clears the bit, so setBlend(false) does not override; blending goes off through
    // restore instead.
    _blendEnabled = enabled;
    if (enabled)
        _bits |= BLEND;
    else
        _bits &= ~BLEND;
}

void RenderState::StateBlock::setBlendSrc(GLenum factor)
{
    _blendSrc = factor;
    // The ONE/ZERO pair is the default and needs no override; any other pair does.
    if (_blendSrc == GL_ONE && _blendDst == GL_ZERO)
        _bits &= ~BLEND_FUNC;
    else
        _bits |= BLEND_FUNC;
}

void RenderState::StateBlock::setBlendDst(GLenum factor)
{
    _blendDst = factor;
    if (_blendSrc == GL_ONE && _blendDst == GL_ZERO)
        _bits &= ~BLEND_FUNC;
    else
        _bits |= BLEND_FUNC;
}

void RenderState::StateBlock::setDepthTest(bool enabled)
{
    _depthTestEnabled = enabled;
    if (enabled)
        _bits |= DEPTH_TEST;
    else
        _bits &= ~DEPTH_TEST;
}

void RenderState::StateBlock::setDepthFunction(GLenum function)
{
    _depthFunction = function;
    // GL_LESS is the default, so it clears the bit.
    if (function == GL_LESS)
        _bits &= ~DEPTH_FUNC;
    else
        _bits |= DEPTH_FUNC;
}

void RenderState::StateBlock::bindNoRestore()
{
    // d holds what GL currently has, so a state equal to it is skipped.
    StateBlock* d = defaults();

    if ((_bits & BLEND) && _blendEnabled != d->_blendEnabled) {
        setEnabled(GL_BLEND, _blendEnabled);
        d->_blendEnabled = _blendEnabled;
    }
    if ((_bits & BLEND_FUNC) && (_blendSrc != d->_blendSrc || _blendDst != d->_blendDst)) {
        glBlendFunc(_blendSrc, _blendDst);
        d->_blendSrc = _blendSrc;
        d->_blendDst = _blendDst;
    }
    if ((_bits & CULL_FACE) && _cullFaceEnabled != d->_cullFaceEnabled) {
        setEnabled(GL_CULL_FACE, _cullFaceEnabled);
        d->_cullFaceEnabled = _cullFaceEnabled;
    }
    if ((_bits & CULL_FACE_SIDE) && _cullFaceSide != d->_cullFaceSide) {
        glCullFace(_cullFaceSide);
        d->_cullFaceSide = _cullFaceSide;
    }
    if ((_bits & FRONT_FACE) && _frontFace != d->_frontFace) {
        glFrontFace(_frontFace);
        d->_frontFace = _frontFace;
    }
    if ((_bits & DEPTH_TEST) && _depthTestEnabled != d->_depthTestEnabled) {
        setEnabled(GL_DEPTH_TEST, _depthTestEnabled);
        d->_depthTestEnabled = _depthTestEnabled;
    }
    if ((_bits & DEPTH_WRITE) && _depthWriteEnabled != d->_depthWriteEnabled) {
        glDepthMask(_depthWriteEnabled ? GL_TRUE : GL_FALSE);
        d->_depthWriteEnabled = _depthWriteEnabled;
    }
    if ((_bits & DEPTH_FUNC) && _depthFunction != d->_depthFunction) {
        glDepthFunc(_depthFunction);
        d->_depthFunction = _depthFunction;
    }
    if ((_bits & STENCIL_TEST) && _stencilTestEnabled != d->_stencilTestEnabled) {
        setEnabled(GL_STENCIL_TEST, _stencilTestEnabled);
        d->_stencilTestEnabled = _stencilTestEnabled;
    }
    if ((_bits & STENCIL_WRITE) && _stencilWrite != d->_stencilWrite) {
        glStencilMask(_stencilWrite);
        d->_stencilWrite = _stencilWrite;
    }
    if ((_bits & STENCIL_FUNC) &&
        (_stencilFunction != d->_stencilFunction || _stencilFunctionRef != d->_stencilFunctionRef ||
         _stencilFunctionMask != d->_stencilFunctionMask)) {
        glStencilFunc(_stencilFunction, _stencilFunctionRef, _stencilFunctionMask);
        d->_stencilFunction = _stencilFunction;
        d->_stencilFunctionRef = _stencilFunctionRef;
        d->_stencilFunctionMask = _stencilFunctionMask;
    }
    if ((_bits & STENCIL_OP) && (_stencilOpSfail != d->_stencilOpSfail || _stencilOpDpfail != d->_stencilOpDpfail ||
                                 _stencilOpDppass != d->_stencilOpDppass)) {
        glStencilOp(_stencilOpSfail, _stencilOpDpfail, _stencilOpDppass);
        d->_stencilOpSfail = _stencilOpSfail;
        d->_stencilOpDpfail = _stencilOpDpfail;
        d->_stencilOpDppass = _stencilOpDppass;
    }

    // Marks these states as possibly non-default, so a later restore can put them back.
    d->_bits |= _bits;
}

void RenderState::StateBlock::restore(unsigned int overrideBits)
{
    StateBlock* d = defaults();
    // Nothing has been moved away from its default.
    if (d->_bits == 0)
        return;
    // A state is reset only if the mirror marks it and no level in the chain overrides it; the
    // mark is then cleared.
    const auto reset = [&](unsigned int bit) {
        if (!(d->_bits & bit) || (overrideBits & bit))
            return false;
        d->_bits &= ~bit;
        return true;
    };

    // Each reset sends the default and writes it into the mirror, which keeps the mirror equal to
    // GL.
    if (reset(BLEND)) {
        glDisable(GL_BLEND);
        d->_blendEnabled = false;
    }
    if (reset(BLEND_FUNC)) {
        glBlendFunc(GL_ONE, GL_ZERO);
        d->_blendSrc = GL_ONE;
        d->_blendDst = GL_ZERO;
    }
    if (reset(CULL_FACE)) {
        glDisable(GL_CULL_FACE);
        d->_cullFaceEnabled = false;
    }
    if (reset(CULL_FACE_SIDE)) {
        glCullFace(GL_BACK);
        d->_cullFaceSide = GL_BACK;
    }
    if (reset(FRONT_FACE)) {
        glFrontFace(GL_CCW);
        d->_frontFace = GL_CCW;
    }
    if (reset(DEPTH_TEST)) {
        glDisable(GL_DEPTH_TEST);
        d->_depthTestEnabled = false;
    }
    if (reset(DEPTH_WRITE)) {
        glDepthMask(GL_TRUE);
        d->_depthWriteEnabled = true;
    }
    if (reset(DEPTH_FUNC)) {
        glDepthFunc(GL_LESS);
        d->_depthFunction = GL_LESS;
    }
    if (reset(STENCIL_TEST)) {
        glDisable(GL_STENCIL_TEST);
        d->_stencilTestEnabled = false;
    }
    if (reset(STENCIL_WRITE)) {
        glStencilMask(0xFFFFFFFF);
        d->_stencilWrite = 0xFFFFFFFF;
    }
    if (reset(STENCIL_FUNC)) {
        glStencilFunc(GL_ALWAYS, 0, 0xFFFFFFFF);
        d->_stencilFunction = GL_ALWAYS;
        d->_stencilFunctionRef = 0;
        d->_stencilFunctionMask = 0xFFFFFFFF;
    }
    if (reset(STENCIL_OP)) {
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        d->_stencilOpSfail = GL_KEEP;
        d->_stencilOpDpfail = GL_KEEP;
        d->_stencilOpDppass = GL_KEEP;
    }
}

// glClear of the depth buffer respects the depth mask, so writes must be on; the mirror is updated
// so that later blocks see the change.
void RenderState::StateBlock::enableDepthWrite()
{
    StateBlock* d = defaults();
    // Only the mirror is consulted; if it already says enabled, GL is not called.
    if (!d->_depthWriteEnabled) {
        glDepthMask(GL_TRUE);
        d->_bits &= ~DEPTH_WRITE;
        d->_depthWriteEnabled = true;
    }
}

}  // namespace gameplay
