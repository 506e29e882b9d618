/*
 * Copies the elements and sums the vertex size at 4 bytes per float component; e.g. elements of 3,
 * 3 and 2 components give 32 bytes.
 */
#include "graphics/VertexFormat.h"

namespace gameplay {

VertexFormat::VertexFormat(const Element* elements, unsigned int count)
    : _elements(elements, elements + count), _vertexSize(0)
{
    for (const Element& element : _elements)
        _vertexSize += element.size * sizeof(float);
}

}  // namespace gameplay
