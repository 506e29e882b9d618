// Connects each element of a vertex format to the effect attribute of the
// same usage name, as client-side vertex arrays. Main thread only (GL).
#pragma once

#include "graphics/OpenGL.h"
#include "core/Ref.h"
#include "graphics/VertexFormat.h"

namespace gameplay {

class Effect;

class VertexAttributeBinding : public Ref {
public:
    // `vertexPointer` is the first vertex (client memory); it must outlive
    // the binding. Holds a reference to the effect.
    static VertexAttributeBinding* create(const VertexFormat& format, void* vertexPointer, Effect* effect);

    // Points and enables every attribute the effect has, from client memory.
    void bind();
    void unbind();

    struct VertexAttribute {
        bool enabled = false;
        GLint size = 4;
        GLenum type = GL_FLOAT;
        GLboolean normalized = GL_FALSE;
        GLsizei stride = 0;
        const void* pointer = nullptr;
    };

    // The record of one GL attribute slot (below GL_MAX_VERTEX_ATTRIBS).
    const VertexAttribute& getAttribute(unsigned int slot) const { return _attributes[slot]; }

private:
    explicit VertexAttributeBinding(Effect* effect);
    ~VertexAttributeBinding() override;
    VertexAttributeBinding(const VertexAttributeBinding&) = delete;
    VertexAttributeBinding& operator=(const VertexAttributeBinding&) = delete;

    VertexAttribute* _attributes;
    Effect* _effect;
};

}  // namespace gameplay
