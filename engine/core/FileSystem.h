// Where the engine finds its resource files: a resource path that relative
// paths are taken from, a table of "@name" aliases (the "aliases" namespace
// of the engine configuration), and file streams over platform/os, which
// keeps the Windows path rules (backslashes, case-insensitive fall-back).
// The resource path and the alias table belong to the main thread.
#pragma once

#include <cstdio>
#include <string>

#include "core/Stream.h"

namespace gameplay {

class Properties;

// A Stream over a C library FILE.
class FileStream : public Stream {
public:
    ~FileStream() override;

    // Opens the file with the C library mode string ("rb", "wb", ...).
    // Null when it cannot be opened (a folder never opens). Every 'r' in
    // the mode makes it readable, every 'w' writable. The caller owns it.
    static FileStream* create(const char* filePath, const char* mode);

    bool canRead() override;
    bool canWrite() override;
    bool canSeek() override;
    void close() override;
    size_t read(void* ptr, size_t size, size_t count) override;
    char* readLine(char* str, int capacity) override;
    size_t write(const void* ptr, size_t size, size_t count) override;
    // True when closed, at the C library's end-of-file mark, or positioned
    // at or past the length (before any read has hit the end); false once
    // a read has failed.
    bool eof() override;
    size_t length() override;
    long int position() override;
    bool seek(long int offset, int origin) override;
    bool rewind() override;

private:
    explicit FileStream(std::FILE* file);

    std::FILE* _file;
    bool _canRead;
    bool _canWrite;
};

class FileSystem {
public:
    enum StreamMode { READ = 1, WRITE = 2 };

    // The folder every relative resource path is read from; "./" at start.
    static const char* getResourcePath();
    // Null counts as "". Nothing is added between it and a path.
    static void setResourcePath(const char* path);

    // Every property of the namespace becomes an alias, in order (variable
    // references resolved); a later one of the same name wins.
    static void loadResourceAliases(Properties* aliases);

    // "@name" with a known alias gives the alias's path; anything else,
    // including an unknown alias and a lone "@", comes back unchanged. The
    // result lives until the alias is replaced or the argument goes away.
    static const char* resolvePath(const char* path);

    // The alias-resolved path, taken as is when it is absolute (a leading
    // "/" or "\\", or a drive letter and a colon), else below the resource
    // path.
    static void getFullPath(const char* path, std::string* fullPath);

    // True when the full path names an existing file (not a folder).
    static bool fileExists(const char* path);

    // Why the full path cannot be opened as a regular file for reading, in
    // the system's words; empty when it can.
    static std::string whyUnreadable(const char* path);

    // Opens the full path, "wb" when mode has WRITE, else "rb". Null when
    // it cannot be opened; nothing is reported. The caller owns the stream.
    static Stream* open(const char* path, unsigned int mode = READ);

    // The whole file, terminated by a 0 byte that is not counted in
    // *length. The caller frees it with delete[]. A file that cannot be
    // opened or read whole is a fatal error.
    static char* readAll(const char* path, int* length = nullptr);

    // The folder part of the path with "/" separators and its trailing "/"
    // (a drive letter kept); "" for a null, empty or bare file name.
    static std::string getDirectoryName(const char* path);

    FileSystem() = delete;
};

}  // namespace gameplay
