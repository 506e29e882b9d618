// What a material, a technique and a pass share: named uniform values and
// an optional block of fixed-function GL state. Binding a pass applies the
// chain material -> technique -> pass, lower levels winning, and puts every
// state nobody in the chain overrides back to its default. One process-wide
// default block mirrors what GL holds, so only real changes reach GL: while
// the engine draws, GL state is changed only through state blocks.
// Main thread only (GL).
#pragma once

#include <vector>

#include "graphics/OpenGL.h"
#include "core/Ref.h"

namespace gameplay {

class MaterialParameter;
class Node;
class Pass;

class RenderState : public Ref {
public:
    class StateBlock : public Ref {
    public:
        static StateBlock* create();

        void setBlend(bool enabled);
        void setBlendSrc(GLenum factor);
        void setBlendDst(GLenum factor);
        void setDepthTest(bool enabled);
        void setDepthFunction(GLenum function);

        // Sends the states this block overrides that differ from what GL
        // holds, and records them in the default block.
        void bindNoRestore();

        // Puts every state that differs from its default and is not in
        // `overrideBits` back to the default.
        static void restore(unsigned int overrideBits);

        // Switches depth writes back on (before a depth clear).
        static void enableDepthWrite();

        // Override bits: the states this block sets.
        enum {
            BLEND = 0x01,
            BLEND_FUNC = 0x02,
            CULL_FACE = 0x04,
            DEPTH_TEST = 0x08,
            DEPTH_WRITE = 0x10,
            DEPTH_FUNC = 0x20,
            CULL_FACE_SIDE = 0x40,
            STENCIL_TEST = 0x80,
            STENCIL_WRITE = 0x100,
            STENCIL_FUNC = 0x200,
            STENCIL_OP = 0x400,
            FRONT_FACE = 0x800
        };
        unsigned int getOverrideBits() const { return _bits; }

    private:
        friend class RenderState;
        StateBlock();
        StateBlock(const StateBlock&) = delete;
        StateBlock& operator=(const StateBlock&) = delete;

        bool _cullFaceEnabled;
        bool _depthTestEnabled;
        bool _depthWriteEnabled;
        GLenum _depthFunction;
        bool _blendEnabled;
        GLenum _blendSrc;
        GLenum _blendDst;
        GLenum _cullFaceSide;
        GLenum _frontFace;
        bool _stencilTestEnabled;
        GLuint _stencilWrite;
        GLenum _stencilFunction;
        GLint _stencilFunctionRef;
        GLuint _stencilFunctionMask;
        GLenum _stencilOpSfail;
        GLenum _stencilOpDpfail;
        GLenum _stencilOpDppass;
        unsigned int _bits;
    };

    // Game start-up and shut-down: the default block that mirrors GL.
    static void initialize();
    static void finalize();

    // The parameter of that name, made (unset) on first request; owned here.
    MaterialParameter* getParameter(const char* name) const;

    // Made with the defaults on first request.
    StateBlock* getStateBlock() const;

    virtual void setNodeBinding(Node* node);

protected:
    RenderState();
    ~RenderState() override;

    // Applies the chain above and including `pass` for the pass's effect.
    void bind(Pass* pass);

    mutable std::vector<MaterialParameter*> _parameters;
    Node* _nodeBinding;
    mutable StateBlock* _state;
    RenderState* _parent;  // not retained

private:
    RenderState(const RenderState&) = delete;
    RenderState& operator=(const RenderState&) = delete;
};

}  // namespace gameplay
