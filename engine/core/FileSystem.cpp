/*
 * Wraps a C FILE in a stream and keeps a process-wide resource path and alias table in
 * function-local statics. A path is resolved in three steps: an "@name" alias is replaced by its
 * loaded value, an absolute result is kept as is, and any other result gets the resource path
 * prepended. The result is then opened as a binary stream. Aliases must be loaded before
 * resolvePath can find them.
 */
#include "core/FileSystem.h"

#include <map>

#include "core/Base.h"
#include "core/Properties.h"
#include "os/os.h"

namespace gameplay {

namespace {

// Prepended verbatim with no separator added, so "res" and "a.png" give "resa.png".
std::string& resourcePath()
{
    static std::string path = "./";
    return path;
}

// Maps an alias name without its '@' to a path; a later load overwrites the same name, and no
// entry is removed.
std::map<std::string, std::string>& aliases()
{
    static std::map<std::string, std::string> table;
    return table;
}

// The path must be non-null. An empty string is relative, and path[1] is read only after a letter,
// as in "C:".
bool isAbsolutePath(const char* path)
{
    if (path[0] == '/' || path[0] == '\\')
        return true;
    const char first = path[0];
    return ((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z')) && path[1] == ':';
}

}  // namespace

// ---- FileStream ------------------------------------------------------------

FileStream::FileStream(std::FILE* file) : _file(file), _canRead(false), _canWrite(false) {}

FileStream::~FileStream()
{
    if (_file)
        close();
}

FileStream* FileStream::create(const char* filePath, const char* mode)
{
    if (!filePath || !mode)
        return nullptr;
    std::FILE* file = os::openFile(filePath, mode);
    if (!file)
        return nullptr;
    FileStream* stream = new FileStream(file);
    // The flags come only from the letters 'r' and 'w', so "wb" gives a write-only stream.
    stream->_canRead = std::strchr(mode, 'r') != nullptr;
    stream->_canWrite = std::strchr(mode, 'w') != nullptr;
    return stream;
}

bool FileStream::canRead() { return _file && _canRead; }

bool FileStream::canWrite() { return _file && _canWrite; }

bool FileStream::canSeek() { return _file != nullptr; }

void FileStream::close()
{
    if (_file)
        std::fclose(_file);
    // Nulled so later calls see a closed stream and the destructor does not close the file again.
    _file = nullptr;
}

size_t FileStream::read(void* ptr, size_t size, size_t count)
{
    if (!_file)
        return 0;
    return std::fread(ptr, size, count, _file);
}

char* FileStream::readLine(char* str, int capacity)
{
    // fgets stores at most capacity-1 characters and returns null at end of file.
    if (!_file || capacity <= 0)
        return nullptr;
    return std::fgets(str, capacity, _file);
}

size_t FileStream::write(const void* ptr, size_t size, size_t count)
{
    if (!_file)
        return 0;
    return std::fwrite(ptr, size, count, _file);
}

bool FileStream::eof()
{
    if (!_file)
        return true;
    // A read that failed stopped short of the end, wherever the position
    // stands: a file whose length the system does not give counts 0.
    if (std::ferror(_file))
        return false;
    if (std::feof(_file))
        return true;
    // feof is set only after a read passes the end, so an exact read up to the last byte is caught
    // by comparing position with length.
    return position() >= static_cast<long int>(length());
}

size_t FileStream::length()
{
    if (!canSeek())
        return 0;
    const long int here = position();
    long int end = 0;
    if (seek(0, SEEK_END))
        end = position();
    seek(here, SEEK_SET);
    // A failed seek leaves end at 0, and a failed ftell (-1) also gives 0.
    return end < 0 ? 0 : static_cast<size_t>(end);
}

long int FileStream::position()
{
    if (!_file)
        return -1;
    return std::ftell(_file);
}

bool FileStream::seek(long int offset, int origin)
{
    if (!_file)
        return false;
    return std::fseek(_file, offset, origin) == 0;
}

bool FileStream::rewind()
{
    if (!canSeek())
        return false;
    std::rewind(_file);
    return true;
}

// ---- FileSystem ------------------------------------------------------------

const char* FileSystem::getResourcePath() { return resourcePath().c_str(); }

// A null path is stored as "", so relative paths then go unprefixed.
void FileSystem::setResourcePath(const char* path) { resourcePath() = path ? path : ""; }

void FileSystem::loadResourceAliases(Properties* properties)
{
    if (!properties)
        return;
    // Rewinding lets every call walk all properties from the start.
    properties->rewind();
    while (const char* name = properties->getNextProperty()) {
        // The value at the iterator, so that a repeated name takes its own
        // (later) value rather than the first one's.
        const char* value = properties->getString(nullptr);
        aliases()[name] = value ? value : "";
    }
}

const char* FileSystem::resolvePath(const char* path)
{
    // Only "@" followed by a name is looked up; an unknown alias returns the path unchanged, '@'
    // included.
    if (path && path[0] == '@' && path[1] != '\0') {
        const auto& table = aliases();
        const auto found = table.find(path + 1);
        if (found != table.end())
            return found->second.c_str();
    }
    return path;
}

void FileSystem::getFullPath(const char* path, std::string* fullPath)
{
    if (!fullPath)
        return;
    // A null path becomes "", which yields the resource path itself.
    const char* resolved = resolvePath(path ? path : "");
    if (isAbsolutePath(resolved))
        *fullPath = resolved;
    else
        *fullPath = resourcePath() + resolved;
}

bool FileSystem::fileExists(const char* path)
{
    if (!path)
        return false;
    std::string fullPath;
    getFullPath(path, &fullPath);
    return os::isFile(fullPath);
}

std::string FileSystem::whyUnreadable(const char* path)
{
    std::string fullPath;
    getFullPath(path, &fullPath);
    return os::whyUnreadable(fullPath);
}

Stream* FileSystem::open(const char* path, unsigned int mode)
{
    if (!path)
        return nullptr;
    std::string fullPath;
    getFullPath(path, &fullPath);
    // Any mode with the WRITE bit opens "wb", which truncates the file.
    return FileStream::create(fullPath.c_str(), (mode & WRITE) ? "wb" : "rb");
}

char* FileSystem::readAll(const char* path, int* length)
{
    Stream* stream = open(path, READ);
    // ENGINE_FATAL ends the process, so readAll never returns null.
    if (!stream)
        ENGINE_FATAL("Failed to load file: %s", path ? path : "");

    const size_t size = stream->length();
    // One extra byte holds the terminator; an empty file gives a one-byte buffer holding "\0".
    char* buffer = new char[size + 1];
    const size_t read = stream->read(buffer, 1, size);
    if (read != size) {
        delete[] buffer;
        delete stream;
        ENGINE_FATAL("Failed to read complete contents of file '%s' (amount read vs. file size: %u < %u).",
                 path, static_cast<unsigned int>(read), static_cast<unsigned int>(size));
    }
    buffer[size] = '\0';
    // The size is narrowed to int for the caller.
    if (length)
        *length = static_cast<int>(size);
    delete stream;
    return buffer;
}

std::string FileSystem::getDirectoryName(const char* path)
{
    if (!path || !*path)
        return {};
    const std::string text = path;
    // The folder keeps its trailing slash with backslashes turned to '/', so "a\\b\\c.txt" gives
    // "a/b/". A plain "name" gives "".
    const size_t slash = text.find_last_of("/\\");
    std::string folder;
    if (slash != std::string::npos)
        folder = text.substr(0, slash + 1);
    else if (isAbsolutePath(path) && path[0] != '/' && path[0] != '\\')
        folder = text.substr(0, 2);  // "C:name": the drive alone
    for (char& c : folder)
        if (c == '\\')
            c = '/';
    return folder;
}

}  // namespace gameplay
