/*
 * Builds, for each GL vertex attribute slot, a record of where one vertex format element sits in
 * client memory, finding the slot by looking up the element's usage name in the effect. bind
 * replays those records as glVertexAttribPointer calls with no array buffer bound, and unbind
 * disables the same slots. The slot count is queried from GL once and shared by every binding; the
 * constructor sizes its array from it, so the query in create has to run before the first binding
 * is constructed.
 */
#include "graphics/VertexAttributeBinding.h"

#include "core/Base.h"
#include "graphics/Effect.h"

namespace gameplay {

namespace {

// Zero means GL has not been asked yet; create fills it on its first call, and bind and unbind
// loop over this many slots.
GLint maxVertexAttributes = 0;

// Indexed by the Usage value: POSITION is 1, so entry 0 is never read, and BLENDINDICES (7) is the
// last entry.
const char* const kUsageNames[] = {
    nullptr, "a_position", "a_normal", "a_color", "a_tangent", "a_binormal", "a_blendWeights", "a_blendIndices"};

}  // namespace

// The array holds maxVertexAttributes records, each starting out disabled.
VertexAttributeBinding::VertexAttributeBinding(Effect* effect)
    : _attributes(new VertexAttribute[maxVertexAttributes]), _effect(effect)
{
    _effect->addRef();
}

VertexAttributeBinding::~VertexAttributeBinding()
{
    _effect->release();
    delete[] _attributes;
}

VertexAttributeBinding* VertexAttributeBinding::create(const VertexFormat& format, void* vertexPointer,
                                                       Effect* effect)
{
    // This runs before the binding is constructed because the constructor sizes its array from
    // this count.
    if (maxVertexAttributes == 0) {
        glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &maxVertexAttributes);
        if (maxVertexAttributes <= 0) {
            maxVertexAttributes = 0;
            ENGINE_FATAL("The maximum number of vertex attributes supported by OpenGL on the current device is 0 or "
                     "less.");
        }
    }

    VertexAttributeBinding* binding = new VertexAttributeBinding(effect);
    // Byte offset of the current element within one vertex; e.g. a 3-float position followed by a
    // 3-float normal puts the normal at offset 12.
    size_t offset = 0;
    for (unsigned int i = 0; i < format.getElementCount(); ++i) {
        const VertexFormat::Element& element = format.getElement(i);
        GLint location = -1;
        const unsigned int usage = element.usage;
        if (usage >= VertexFormat::POSITION && usage <= VertexFormat::BLENDINDICES) {
            location = effect->getVertexAttribute(kUsageNames[usage]);
        } else if (usage >= VertexFormat::TEXCOORD0 && usage <= VertexFormat::TEXCOORD7) {
            // TEXCOORD0 first tries the plain "a_texCoord" and falls back to "a_texCoord0"; every
            // other set tries only its numbered name, e.g. TEXCOORD2 gives "a_texCoord2".
            if (usage == VertexFormat::TEXCOORD0)
                location = effect->getVertexAttribute("a_texCoord");
            if (location == -1) {
                const std::string name = "a_texCoord" + std::to_string(usage - VertexFormat::TEXCOORD0);
                location = effect->getVertexAttribute(name.c_str());
            }
        }
        // An element the effect has no attribute for, or whose location falls outside the slot
        // range, gets no slot. The offset still advances below, so later elements keep their
        // correct positions.
        if (location >= 0 && location < maxVertexAttributes) {
            VertexAttribute& slot = binding->_attributes[location];
            slot.enabled = true;
            slot.size = static_cast<GLint>(element.size);
            slot.type = GL_FLOAT;
            slot.normalized = GL_FALSE;
            slot.stride = static_cast<GLsizei>(format.getVertexSize());
            slot.pointer = static_cast<const unsigned char*>(vertexPointer) + offset;
        }
        offset += element.size * sizeof(float);
    }
    return binding;
}

void VertexAttributeBinding::bind()
{
    // With no array buffer bound, the pointers are read as client memory addresses rather than as
    // offsets into a buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    for (GLint slot = 0; slot < maxVertexAttributes; ++slot) {
        const VertexAttribute& a = _attributes[slot];
        if (!a.enabled)
            continue;
        glVertexAttribPointer(static_cast<GLuint>(slot), a.size, a.type, a.normalized, a.stride, a.pointer);
        glEnableVertexAttribArray(static_cast<GLuint>(slot));
    }
}

// Only the slots this binding enabled are disabled; others are left as they are.
void VertexAttributeBinding::unbind()
{
    for (GLint slot = 0; slot < maxVertexAttributes; ++slot)
        if (_attributes[slot].enabled)
            glDisableVertexAttribArray(static_cast<GLuint>(slot));
}

}  // namespace gameplay
