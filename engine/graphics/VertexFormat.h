// An interleaved vertex layout: elements of float components, each with a
// usage that names the effect attribute it feeds ("a_position", ...).
#pragma once

#include <vector>

namespace gameplay {

class VertexFormat {
public:
    enum Usage {
        POSITION = 1,
        NORMAL = 2,
        COLOR = 3,
        TANGENT = 4,
        BINORMAL = 5,
        BLENDWEIGHTS = 6,
        BLENDINDICES = 7,
        TEXCOORD0 = 8,
        TEXCOORD1 = 9,
        TEXCOORD2 = 10,
        TEXCOORD3 = 11,
        TEXCOORD4 = 12,
        TEXCOORD5 = 13,
        TEXCOORD6 = 14,
        TEXCOORD7 = 15
    };

    struct Element {
        Usage usage;
        unsigned int size;  // float components

        Element() : usage(POSITION), size(0) {}
        Element(Usage usage, unsigned int size) : usage(usage), size(size) {}
    };

    VertexFormat(const Element* elements, unsigned int count);

    // No range test: the index must be below getElementCount().
    const Element& getElement(unsigned int index) const { return _elements[index]; }
    unsigned int getElementCount() const { return static_cast<unsigned int>(_elements.size()); }
    // Bytes per vertex: every component is a 32-bit float.
    unsigned int getVertexSize() const { return _vertexSize; }

private:
    std::vector<Element> _elements;
    unsigned int _vertexSize;
};

}  // namespace gameplay
