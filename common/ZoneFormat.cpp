/*
 * Reads and writes the binary zone file: a sequence of chunks, each a little-endian 32-bit tag and
 * body size followed by the body. readZoneBinary loads the whole file into memory and hands the
 * bytes to the caller's parser. That parser can walk the chunks with forEachZoneChunk and decode
 * each zone chunk with parseZoneChunk. Decoded records point into that buffer, so they are valid
 * only during the parse callback. Writing mirrors this: beginZoneChunk leaves a zero size field,
 * the caller appends frame records, and finishZoneChunk writes the real size into it.
 */
#include "ZoneFormat.h"

#include <cerrno>
#include <climits>
#include <cstdio>

#include "File.h"
#include "FilesTogether.h"
#include "Log.h"

namespace {

uint32_t readU32(const unsigned char* p)
{
    // Little-endian: the bytes 01 02 00 00 read as 0x201, which is 513.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A cursor that never moves past its end.
class ByteCursor {
public:
    ByteCursor(const unsigned char* data, size_t size) : data(data), size(size) {}
    // offset never passes size, so this cannot wrap below zero.
    size_t remaining() const { return size - offset; }
    bool u32(uint32_t& value)
    {
        if (remaining() < 4)
            return false;
        value = readU32(data + offset);
        offset += 4;
        return true;
    }
    bool bytes(size_t count, const unsigned char*& start)
    {
        // Comparing against what is left, rather than adding count to offset, keeps a huge count
        // from wrapping around.
        if (remaining() < count)
            return false;
        start = data + offset;
        offset += count;
        return true;
    }

private:
    const unsigned char* data;
    size_t size;
    size_t offset = 0;
};

void putU32(char* p, uint32_t value)
{
    p[0] = char(value & 0xFF);
    p[1] = char((value >> 8) & 0xFF);
    p[2] = char((value >> 16) & 0xFF);
    p[3] = char((value >> 24) & 0xFF);
}

}  // namespace

std::string zoneBasePath(const std::string& videoPath)
{
    return File::getFolder(videoPath) + File::getFileName(videoPath);
}

std::string zoneXmlPath(const std::string& basePath) { return basePath + "-ZoneInfo.xml"; }
std::string zoneBinaryPath(const std::string& basePath) { return basePath + "-ZoneInfo.bin"; }
std::vector<std::string> zoneFilePaths(const std::string& basePath)
{
    return {zoneXmlPath(basePath), zoneBinaryPath(basePath)};
}

ZonePoint ZoneFrameRecord::point(uint32_t index) const
{
    // Point i starts i * kPointSize bytes in, x then y, each read as a signed 32-bit value.
    const unsigned char* p = pointData + size_t(index) * kPointSize;
    return {int32_t(readU32(p)), int32_t(readU32(p + 4))};
}

bool readZoneBinary(const std::string& basePath,
                    const std::function<bool(const unsigned char* data, size_t size)>& parse)
{
    // The trainer reads without the pair's lock: a save may rename the file
    // named here between the look and the open.
    std::string path;
    os::FileKind found = os::FileKind::File;
    std::FILE* file = openRegularFileTogether(zoneFilePaths(basePath), 1, path, found);
    if (!file) {
        // A log line is written only when something other than a regular file stands at the path;
        // otherwise a failed open returns false quietly.
        if (found != os::FileKind::File)
            Log::error("Unable to load zone binary %s (%s)", path.c_str(), describeFileError(errno, found).c_str());
        return false;
    }
    os::FileStamp stamp;
    std::vector<unsigned char> data;
    // Empty files and files over INT_MAX bytes are refused before any allocation.
    bool ok = os::stampOf(file, stamp) && stamp.size >= 1 && stamp.size <= INT_MAX;
    if (ok) {
        data.resize(size_t(stamp.size));
        // A short read fails the whole load.
        ok = std::fread(data.data(), 1, data.size(), file) == data.size();
    }
    std::fclose(file);
    if (!ok) {
        Log::error("Unable to load zone binary %s", path.c_str());
        return false;
    }
    if (!parse(data.data(), data.size())) {
        Log::error("Unable to read zone binary %s", path.c_str());
        return false;
    }
    return true;
}

bool forEachZoneChunk(const unsigned char* data, size_t size,
                      const std::function<bool(const unsigned char* body, size_t bodySize)>& onZoneChunk)
{
    ByteCursor cursor(data, size);
    // The chunks must end exactly at the end of the data. A trailing head shorter than 8 bytes, or
    // a body longer than what is left, fails the whole file. Chunks with other tags are skipped.
    while (cursor.remaining() > 0) {
        uint32_t tag = 0, bodySize = 0;
        const unsigned char* body = nullptr;
        if (!cursor.u32(tag) || !cursor.u32(bodySize) || !cursor.bytes(bodySize, body))
            return false;
        if (tag == kZoneChunkTag && !onZoneChunk(body, bodySize))
            return false;
    }
    return true;
}

bool parseZoneChunk(const unsigned char* body, size_t bodySize, ZoneChunk& out)
{
    ByteCursor cursor(body, bodySize);
    uint32_t nameLength = 0, frameCount = 0;
    const unsigned char* name = nullptr;
    if (!cursor.u32(nameLength) || !cursor.bytes(nameLength, name) || !cursor.u32(frameCount))
        return false;
    // Every record takes at least its 8-byte head: a larger count cannot be
    // true, and is refused before anything is reserved for it.
    if (frameCount > cursor.remaining() / kFrameRecordHeaderSize)
        return false;

    out.name.clear();
    for (uint32_t i = 0; i < nameLength; ++i)
        if (name[i] != 0)
            out.name += char(name[i]);

    out.records.clear();
    out.records.reserve(frameCount);
    for (uint32_t i = 0; i < frameCount; ++i) {
        uint32_t recordSize = 0, active = 0;
        if (!cursor.u32(recordSize) || !cursor.u32(active) || recordSize < kFrameRecordHeaderSize)
            return false;
        ZoneFrameRecord record;
        record.size = recordSize;
        // Only exactly 1 counts as active; any other value reads as inactive.
        record.active = active == 1;
        // Bytes past the last whole point are not counted as a point, yet the cursor still steps
        // over the full recordSize.
        record.pointCount = (recordSize - kFrameRecordHeaderSize) / kPointSize;
        const unsigned char* rest = nullptr;
        if (!cursor.bytes(recordSize - kFrameRecordHeaderSize, rest))
            return false;
        record.pointData = rest;
        out.records.push_back(record);
    }
    return true;
}

void appendU32(std::string& out, uint32_t value)
{
    char bytes[4];
    putU32(bytes, value);
    out.append(bytes, 4);
}

size_t beginZoneChunk(std::string& out, const std::string& name, uint32_t frameCount)
{
    appendU32(out, kZoneChunkTag);
    // The offset of the size field, kept so finishZoneChunk can fill it in later.
    const size_t sizeField = out.size();
    appendU32(out, 0);
    // The stored length counts the NUL that follows the name, matching what parseZoneChunk reads.
    appendU32(out, uint32_t(name.size() + 1));
    out += name;
    out += '\0';
    appendU32(out, frameCount);
    return sizeField;
}

bool zoneChunkFits(uint64_t nameLength, uint64_t recordBytes)
{
    // The body: name length field, name and its NUL, frame count, records.
    return nameLength <= UINT32_MAX && recordBytes <= UINT32_MAX && 4 + nameLength + 1 + 4 + recordBytes <= UINT32_MAX;
}

bool finishZoneChunk(std::string& out, size_t sizeField)
{
    // The body is everything after the size field. For name "A" and no frames begun on an empty
    // string: sizeField is 4, out has 18 bytes, and the body is 18 - 4 - 4 = 10 bytes.
    const size_t bodySize = out.size() - sizeField - 4;
    if (bodySize > UINT32_MAX)
        return false;
    putU32(out.data() + sizeField, uint32_t(bodySize));
    return true;
}

void appendFrameRecordHeader(std::string& out, size_t pointCount, bool active)
{
    // The stored size includes this 8-byte head, as parseZoneChunk expects when it subtracts
    // kFrameRecordHeaderSize.
    appendU32(out, uint32_t(kFrameRecordHeaderSize + kPointSize * pointCount));
    appendU32(out, active ? 1 : 0);
}
