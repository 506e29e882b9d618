/*
 * Keeps vertex and index arrays in client memory that grow in whole primitives and are reused from
 * one start to the next. The constructor leaves every array null and every capacity zero, so
 * create must follow it with resize before anything is added. resize also rebuilds each pass's
 * vertex attribute binding, because the vertex array moves. add appends vertices, offsets their
 * indices and grows through resize when allowed; draw sends the arrays straight from client
 * memory, once per pass of the material's current technique.
 */
#include "graphics/MeshBatch.h"

#include <algorithm>
#include <cstdint>

#include "core/Base.h"
#include "graphics/Material.h"
#include "graphics/Pass.h"
#include "graphics/Technique.h"
#include "graphics/VertexAttributeBinding.h"

namespace gameplay {

MeshBatch::MeshBatch(const VertexFormat& vertexFormat, GLenum primitiveType, Material* material, bool indexed,
                     unsigned int growSize)
    : _vertexFormat(vertexFormat), _primitiveType(primitiveType), _material(material), _indexed(indexed),
      _capacity(0), _growSize(static_cast<int>(growSize)), _vertexCapacity(0), _indexCapacity(0), _vertexCount(0),
      _indexCount(0), _vertices(nullptr), _indices(nullptr), _started(false)
{
    // Released in the destructor, so the material outlives the batch.
    _material->addRef();
}

MeshBatch::~MeshBatch()
{
    _material->release();
    delete[] _vertices;
    delete[] _indices;
}

MeshBatch* MeshBatch::create(const VertexFormat& vertexFormat, GLenum primitiveType, Material* material,
                             bool indexed, unsigned int initialCapacity, unsigned int growSize)
{
    MeshBatch* batch = new MeshBatch(vertexFormat, primitiveType, material, indexed, growSize);
    batch->resize(initialCapacity);
    return batch;
}

bool MeshBatch::resize(unsigned int capacity)
{
    // Above INT32_MAX the value would not fit the signed _capacity it is stored in.
    if (capacity == 0 || capacity > INT32_MAX)
        ENGINE_FATAL("Invalid resize capacity (%u).", capacity);
    // Same capacity: the arrays and pass bindings are left as they are.
    if (static_cast<int>(capacity) == _capacity)
        return true;

    // In 64 bits: a capacity near the limit must not wrap into a small count.
    uint64_t count = capacity;
    // Vertices needed for capacity primitives; for example 1024 triangles need 3072, and a
    // 1024-segment line strip needs 1025.
    switch (_primitiveType) {
    case GL_POINTS: break;
    case GL_LINES: count = uint64_t(capacity) * 2; break;
    case GL_LINE_STRIP: count = uint64_t(capacity) + 1; break;
    case GL_TRIANGLES: count = uint64_t(capacity) * 3; break;
    case GL_TRIANGLE_STRIP: count = uint64_t(capacity) + 2; break;
    default:
        ENGINE_FATAL("Unsupported primitive type for mesh batch (%d).", static_cast<int>(_primitiveType));
    }
    // 16-bit indices address vertices 0 to 65535; with triangles, 21845 primitives (65535
    // vertices) pass and 21846 (65538) stop here.
    if (_indexed && count >= 65536)
        ENGINE_FATAL("Index capacity is greater than the maximum unsigned short value (%llu > %d).",
                 static_cast<unsigned long long>(count), 65535);
    if (count > UINT32_MAX || count * _vertexFormat.getVertexSize() > SIZE_MAX / 2)
        ENGINE_FATAL("Invalid resize capacity (%u).", capacity);

    const size_t vertexSize = _vertexFormat.getVertexSize();
    // At least one byte, so the array is never null; on the first resize _vertices is null and
    // _vertexCapacity is 0, so the copy below moves nothing.
    unsigned char* vertices = new unsigned char[std::max<size_t>(1, count * vertexSize)];
    std::copy_n(_vertices, std::min<uint64_t>(_vertexCapacity, count) * vertexSize, vertices);
    delete[] _vertices;
    _vertices = vertices;
    if (_indexed) {
        unsigned short* indices = new unsigned short[count];
        std::copy_n(_indices, std::min<uint64_t>(_indexCapacity, count), indices);
        delete[] _indices;
        _indices = indices;
    }
    _capacity = static_cast<int>(capacity);
    // Vertices and indices share one capacity, sized by the same per-primitive count.
    _vertexCapacity = _indexCapacity = static_cast<unsigned int>(count);
    // When shrinking, data past the new end is dropped.
    _vertexCount = std::min(_vertexCount, _vertexCapacity);
    _indexCount = std::min(_indexCount, _indexCapacity);

    // The passes point their attributes at the vertex array, which has moved.
    for (unsigned int t = 0; t < _material->getTechniqueCount(); ++t) {
        // Every technique is rebound, not only the current one, so a technique made current later
        // still points at the new array; the pass keeps its own reference, so this one is
        // released.
        Technique* technique = _material->getTechnique(t);
        for (unsigned int p = 0; p < technique->getPassCount(); ++p) {
            Pass* pass = technique->getPass(p);
            VertexAttributeBinding* binding = VertexAttributeBinding::create(_vertexFormat, _vertices, pass->getEffect());
            pass->setVertexAttributeBinding(binding);
            binding->release();
        }
    }
    return true;
}

void MeshBatch::start()
{
    // The counts go back to zero, but the arrays and their capacity are kept for reuse.
    _vertexCount = 0;
    _indexCount = 0;
    _started = true;
}

bool MeshBatch::add(const void* vertices, size_t, unsigned int vertexCount, const unsigned short* indices,
                    unsigned int indexCount)
{
    // Only indexed triangle strips that already hold data are joined, and a join costs two extra
    // indices.
    const bool join = _indexed && _primitiveType == GL_TRIANGLE_STRIP && _vertexCount > 0 && _indexCount > 0;
    const uint64_t newVertexCount = uint64_t(_vertexCount) + vertexCount;
    const uint64_t newIndexCount = uint64_t(_indexCount) + indexCount + (join ? 2 : 0);

    // Grows by _growSize primitives at a time until both arrays fit; for example, a 1024-triangle
    // batch holding 3000 vertices that gets 200 more grows once, to 2048 triangles (6144
    // vertices).
    while (_vertexCapacity < newVertexCount || (_indexed && _indexCapacity < newIndexCount)) {
        // Returns before any copy, so a full batch is left unchanged.
        if (_growSize == 0)
            return false;
        if (!resize(static_cast<unsigned int>(_capacity + _growSize)))
            return false;
    }

    const size_t vertexSize = _vertexFormat.getVertexSize();
    // The size argument is not read; the byte count comes from vertexCount and the format.
    std::memcpy(_vertices + size_t(_vertexCount) * vertexSize, vertices, size_t(vertexCount) * vertexSize);

    if (_indexed) {
        unsigned short* out = _indices + _indexCount;
        // Indices are relative to the added vertices, so each is shifted by the count already
        // stored.
        if (_vertexCount > 0) {
            // Degenerate pair: repeat the last index, then the new vertex at position
            // _vertexCount. With 4 vertices and indices 0 1 2 3 stored, adding 4 more with 0 1 2 3
            // writes 3 4 4 5 6 7, for ten indices in all.
            if (join) {
                *out++ = _indices[_indexCount - 1];
                *out++ = static_cast<unsigned short>(_vertexCount);
            }
            for (unsigned int i = 0; i < indexCount; ++i)
                *out++ = static_cast<unsigned short>(indices[i] + _vertexCount);
        } else if (indexCount) {
            // First data in the batch, so no offset is needed.
            std::copy_n(indices, indexCount, out);
        }
        _indexCount = static_cast<unsigned int>(newIndexCount);
    }
    _vertexCount = static_cast<unsigned int>(newVertexCount);
    return true;
}

void MeshBatch::finish()
{
    _started = false;
}

void MeshBatch::draw()
{
    // Nothing is drawn when empty; an indexed batch also needs indices.
    if (_vertexCount == 0 || (_indexed && _indexCount == 0))
        return;

    // Indices are passed as a client-memory pointer, which GL reads as a buffer offset if an
    // element buffer is bound, so none may be.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    Technique* technique = _material->getTechnique();
    for (unsigned int p = 0; p < technique->getPassCount(); ++p) {
        Pass* pass = technique->getPass(p);
        // Binds the effect, the render-state chain and the attribute binding that resize pointed
        // at _vertices.
        pass->bind();
        if (_indexed)
            glDrawElements(_primitiveType, static_cast<GLsizei>(_indexCount), GL_UNSIGNED_SHORT, _indices);
        else
            glDrawArrays(_primitiveType, 0, static_cast<GLsizei>(_vertexCount));
        pass->unbind();
    }
}

}  // namespace gameplay
