// The intrusive reference count that engine objects carry. A `create`
// function hands its caller one reference (1 for a new object, +1 for a
// cached one); storing a pointer is paired with addRef, dropping it with
// release. Counts are plain integers: main thread only.
#pragma once

#include <memory>

namespace gameplay {

class Ref {
public:
    void addRef();

    // Drops one reference; the last one deletes the object.
    void release();

    unsigned int getRefCount() const;

protected:
    Ref();
    // A copy is a new object with its own single reference.
    Ref(const Ref& copy);
    // Assigning an object's contents does not change who holds it.
    Ref& operator=(const Ref&);
    virtual ~Ref();

private:
    unsigned int _refCount;
};

// Holds one reference and drops it when it goes out of scope: a creator
// keeps what it has made so until it hands it over, so that a fatal error
// its caller turns into an exception (the fuzz targets do) drops it too.
struct ReleaseRef {
    void operator()(Ref* ref) const { ref->release(); }
};
template <typename T>
using RefHolder = std::unique_ptr<T, ReleaseRef>;

}  // namespace gameplay
