// Vertices (and, when indexed, 16-bit indices) of one primitive type,
// collected between start and finish in arrays kept from frame to frame,
// and drawn with every pass of the material's technique. An indexed batch
// holds at most 65,535 vertices. Main thread only (GL).
#pragma once

#include <cstddef>

#include "graphics/OpenGL.h"
#include "graphics/VertexFormat.h"

namespace gameplay {

class Material;

class MeshBatch {
public:
    // Capacity and grow size are in primitives; a grow size of 0 never
    // grows. Holds a reference to the material. The caller owns the batch.
    static MeshBatch* create(const VertexFormat& vertexFormat, GLenum primitiveType, Material* material,
                             bool indexed, unsigned int initialCapacity = 1024, unsigned int growSize = 1024);
    ~MeshBatch();

    Material* getMaterial() const { return _material; }
    unsigned int getCapacity() const { return static_cast<unsigned int>(_capacity); }
    unsigned int getVertexCapacity() const { return _vertexCapacity; }

    // Room for `capacity` primitives; contents up to the smaller size kept.
    // 0, an unknown primitive type, or more than 65,535 vertices in an
    // indexed batch is fatal.
    bool resize(unsigned int capacity);

    void start();
    bool isStarted() const { return _started; }

    // Appends vertices (vertexCount x the format's size) and indices
    // relative to them; strips are joined by a degenerate pair. False, with
    // nothing added, when the batch is full and may not grow.
    bool add(const void* vertices, size_t size, unsigned int vertexCount, const unsigned short* indices = nullptr,
             unsigned int indexCount = 0);

    void finish();

    // Nothing when empty.
    void draw();

    unsigned int getVertexCount() const { return _vertexCount; }
    unsigned int getIndexCount() const { return _indexCount; }
    const unsigned char* getVertices() const { return _vertices; }
    const unsigned short* getIndices() const { return _indices; }

private:
    MeshBatch(const VertexFormat& vertexFormat, GLenum primitiveType, Material* material, bool indexed,
              unsigned int growSize);
    MeshBatch(const MeshBatch&) = delete;
    MeshBatch& operator=(const MeshBatch&) = delete;

    VertexFormat _vertexFormat;
    GLenum _primitiveType;
    Material* _material;
    bool _indexed;
    int _capacity;
    int _growSize;
    unsigned int _vertexCapacity;
    unsigned int _indexCapacity;
    unsigned int _vertexCount;
    unsigned int _indexCount;
    unsigned char* _vertices;
    unsigned short* _indices;
    bool _started;
};

}  // namespace gameplay
