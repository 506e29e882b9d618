// A named block of memory shared with another process (POSIX shared memory
// under "/<name>"). The block outlives both processes until it is unlinked,
// as a named mapping does while either side has it open.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace os {

class SharedMemory {
public:
    // Opens the block `name` (a plain name, see isPlainName), or creates it
    // zero-filled with `size` bytes when it does not exist; `created` tells
    // which. A block that exists but is shorter than `size` is grown to it
    // (zero-filled), since touching a page past its end raises SIGBUS; when
    // it cannot be grown the block is refused. Empty on failure, with why in
    // `why` when given: the system's words, and whose block it is when
    // another user's block is closed to us.
    static std::unique_ptr<SharedMemory> openOrCreate(const std::string& name, size_t size, bool& created,
                                                      std::string* why = nullptr);

    // Removes the name (tests and tools); mappings in use stay valid.
    static bool unlink(const std::string& name);

    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    unsigned char* data() const { return bytes; }
    size_t size() const { return length; }

private:
    SharedMemory(unsigned char* bytes, size_t length) : bytes(bytes), length(length) {}
    unsigned char* bytes;
    size_t length;
};

}  // namespace os
