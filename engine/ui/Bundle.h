// GPB bundle files, read for their font objects only. A bundle keeps its
// file open for its whole life and is cached by path while references are
// held. Every count, length and size in the file is checked against the
// bytes that remain before anything is allocated. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "core/Ref.h"

namespace gameplay {

class Font;
class Stream;

// A u32 byte length, then the bytes. A short read (or a length beyond the
// end of the stream) is fatal.
std::string readString(Stream* stream);

class Bundle : public Ref {
public:
    static constexpr unsigned int TYPE_FONT = 128;

    struct Reference {
        std::string id;
        unsigned int type;
        unsigned int offset;
    };

    // The open bundle of exactly this path with one more reference, a newly
    // opened one, or null after a warning. The caller owns one reference.
    static Bundle* create(const char* path);

    // Null past the end.
    const char* getObjectId(unsigned int index) const;
    unsigned int getObjectCount() const { return static_cast<unsigned int>(_references.size()); }
    Reference* findReference(const char* id);

    // Positions the stream at the object; a missing object, another type or
    // a failed seek is fatal.
    Reference* seekTo(const char* id, unsigned int type);

    // The font at its first size, the other sizes attached to it; the caller
    // owns one reference. Malformed data is fatal.
    Font* loadFont(const char* id);

    const char* getPath() const { return _path.c_str(); }
    unsigned char getVersionMajor() const { return _version[0]; }
    unsigned char getVersionMinor() const { return _version[1]; }

private:
    Bundle(const char* path, Stream* stream);
    ~Bundle() override;
    Bundle(const Bundle&) = delete;
    Bundle& operator=(const Bundle&) = delete;

    // Bytes from the stream position to its end.
    size_t remaining() const;
    bool versionAtLeast(unsigned char minor) const { return _version[1] >= minor; }

    unsigned char _version[2];
    std::string _path;
    std::vector<Reference> _references;
    Stream* _stream;
};

}  // namespace gameplay
