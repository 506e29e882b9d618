// The zone files of a video, shared by the editor and the trainer:
//  - paths: base path (video folder + name without extension) + "-ZoneInfo"
//    + ".xml" or ".bin";
//  - the ".bin" layout, little-endian, no header: chunks {u32 tag, u32 size S,
//    S bytes}; a zone chunk (tag 0x5A4F4E45) holds {u32 L, L name bytes ending
//    in NUL, u32 F, F frame records}; a frame record is {u32 R = 8 + 8n,
//    u32 active (1 = active), n points of int32 x, y}.
// The reader checks every count, length and size against the bytes that
// remain before it allocates anything, so a damaged file is refused, never
// read past its end. Point values are handed over as stored; each program
// decides how to scale them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ZonePoint {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const ZonePoint&, const ZonePoint&) = default;
};

constexpr uint32_t kZoneChunkTag = 0x5A4F4E45;  // bytes "ENOZ"
constexpr uint32_t kFrameRecordHeaderSize = 8;
constexpr uint32_t kPointSize = 8;

// Video folder + video name without extension.
std::string zoneBasePath(const std::string& videoPath);
std::string zoneXmlPath(const std::string& basePath);
std::string zoneBinaryPath(const std::string& basePath);
// Both, in the order a save replaces them (writeFilesTogether); a reader
// takes the file it reads from filesTogetherToRead of these.
std::vector<std::string> zoneFilePaths(const std::string& basePath);

// One frame record inside a loaded ".bin" file (valid while the data lives).
struct ZoneFrameRecord {
    uint32_t size = kFrameRecordHeaderSize;  // R as stored; at least 8
    bool active = true;
    const unsigned char* pointData = nullptr;
    uint32_t pointCount = 0;  // (R - 8) / 8
    ZonePoint point(uint32_t index) const;
};

// The body of one zone chunk, checked and split up.
struct ZoneChunk {
    std::string name;  // the name field without its NUL bytes
    std::vector<ZoneFrameRecord> records;
};

// Reads the whole ".bin" file of a base path (the one a save cut short
// leaves in its place, while its record stands; resolved again when a save
// renames it away before the open) and hands it to `parse`.
// False without a message when there is no file; "Unable to load zone
// binary" when it is empty, cannot be read or is no regular file (never
// waited on); "Unable to read zone binary" when `parse` returns false.
bool readZoneBinary(const std::string& basePath,
                    const std::function<bool(const unsigned char* data, size_t size)>& parse);

// Walks the chunks of a ".bin" file and hands each zone chunk's body to
// `onZoneChunk`, skipping chunks of other tags. False when a chunk runs past
// the data or `onZoneChunk` returns false.
bool forEachZoneChunk(const unsigned char* data, size_t size,
                      const std::function<bool(const unsigned char* body, size_t bodySize)>& onZoneChunk);

// Splits a zone chunk's body. False when the name, the frame count or a
// record runs past the body, or a record is smaller than 8 bytes.
bool parseZoneChunk(const unsigned char* body, size_t bodySize, ZoneChunk& out);

// ---- writing -------------------------------------------------------------

void appendU32(std::string& out, uint32_t value);

// Starts a zone chunk (tag, size to be patched, name field, frame count);
// returns the position of the size field for finishZoneChunk.
size_t beginZoneChunk(std::string& out, const std::string& name, uint32_t frameCount);
// Whether a zone chunk with a name of `nameLength` bytes and frame records
// of `recordBytes` bytes in all fits the 32-bit chunk size.
bool zoneChunkFits(uint64_t nameLength, uint64_t recordBytes);

// Patches the chunk size; false when the chunk grew past what 32 bits hold.
bool finishZoneChunk(std::string& out, size_t sizeField);

// The 8-byte head of a frame record with `pointCount` points to follow.
void appendFrameRecordHeader(std::string& out, size_t pointCount, bool active);
