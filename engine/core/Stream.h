// An abstract byte stream: what the engine's loaders read resource files
// through. A stream is used by one thread at a time.
#pragma once

#include <cstddef>

namespace gameplay {

class Stream {
public:
    virtual ~Stream() {}
    virtual bool canRead() = 0;
    virtual bool canWrite() = 0;
    virtual bool canSeek() = 0;
    virtual void close() = 0;
    // Number of whole items read.
    virtual size_t read(void* ptr, size_t size, size_t count) = 0;
    // Reads up to capacity - 1 characters, stopping after a line feed;
    // returns the buffer, or null at the end of the stream or on an error.
    virtual char* readLine(char* str, int capacity) = 0;
    // Number of whole items written.
    virtual size_t write(const void* ptr, size_t size, size_t count) = 0;
    virtual bool eof() = 0;
    virtual size_t length() = 0;
    virtual long int position() = 0;
    // origin as for the C library: SEEK_SET, SEEK_CUR or SEEK_END.
    virtual bool seek(long int offset, int origin) = 0;
    virtual bool rewind() = 0;

protected:
    Stream() {}

private:
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
};

}  // namespace gameplay
