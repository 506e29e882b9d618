// The intrusive reference count that engine objects carry. A `create`
// function hands its caller one reference (1 for a new object, +1 for a
// cached one); storing a pointer is paired with addRef, dropping it with
// release. Counts are plain integers: main thread only.
#pragma once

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

}  // namespace gameplay
