/*
 * Makes GL texture objects from PNG images, DDS and PVR files (both header layouts) or raw pixels.
 * Textures loaded from files are cached by path and shared by reference counting. A table records
 * which texture the engine last bound on each unit. Each loader binds its new object, uploads the
 * data and then calls restoreBinding, so the unit goes back to what was recorded. A Sampler keeps
 * its own wrap and filter settings for one texture. On bind it sends only the settings that differ
 * from those last sent for that texture, whose fields are shared by every sampler over it.
 */
#include "graphics/Texture.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "core/Base.h"
#include "core/FileSystem.h"
#include "graphics/Image.h"

namespace gameplay {

namespace {

// Textures by path, in insertion order; a texture removes itself when it
// is destroyed, so the list holds no references. Never destroyed: after a
// fatal end a program's holders release their textures in the exit
// handlers, later than a static here would go.
std::vector<Texture*>& cache()
{
    static std::vector<Texture*>* textures = new std::vector<Texture*>();
    return *textures;
}

// What the engine last bound on each texture unit, so binds and restores
// can be skipped or undone. A unit beyond the table has no record: binds
// there are always sent.
constexpr unsigned int kUnits = 32;
// One spare slot past the table takes the notes for any unit from kUnits up, because activeUnit is
// clamped to kUnits; isRecordedBound and restoreBinding never trust that slot.
GLuint boundHandles[kUnits + 1] = {};
GLenum boundTypes[kUnits + 1] = {};
// Set only by activateUnit; units the engine changes without it are not tracked here.
unsigned int activeUnit = 0;

bool isRecordedBound(GLenum type, GLuint handle)
{
    // True only for a unit inside the table whose record matches both the target and the name, so
    // that Sampler::bind may skip the bind.
    return activeUnit < kUnits && boundHandles[activeUnit] == handle && boundTypes[activeUnit] == type;
}

uint32_t word(const unsigned char* bytes, size_t offset)
{
    uint32_t value;
    std::memcpy(&value, bytes + offset, 4);
    return value;  // every file format here is little-endian, as is the machine
}

// Bytes from the stream's position to its end.
uint64_t bytesLeft(Stream* stream)
{
    const long at = stream->position();
    const uint64_t length = stream->length();
    // A failed position (negative) or one past the end counts as nothing left, so every size check
    // against it fails instead of wrapping around.
    return at < 0 || static_cast<uint64_t>(at) > length ? 0 : length - static_cast<uint64_t>(at);
}

// GLsizei is a signed int: anything larger than that cannot be handed to GL.
bool fitsGL(uint64_t value)
{
    return value <= static_cast<uint64_t>(INT32_MAX);
}

unsigned int bytesPerPixel(GLenum format)
{
    // Only uncompressed formats have a size here; 0 marks any other format, which the cube map
    // path of create treats as unknown.
    switch (format) {
    case GL_RGB: return 3;
    case GL_RGBA: return 4;
    case GL_ALPHA:
    case GL_LUMINANCE: return 1;
    case GL_LUMINANCE_ALPHA: return 2;
    default: return 0;
    }
}

uint64_t pvrtcLevelSize(uint64_t width, uint64_t height, bool twoBits)
{
    // A 2-bit level counts blocks of 8 by 4 pixels and a 4-bit level blocks of 4 by 4, with at
    // least 2 blocks each way and 8 bytes a block. A 256 by 256 level is 32768 bytes at 4 bits and
    // 16384 bytes at 2 bits; a 1 by 1 level is still 32 bytes.
    return twoBits ? std::max<uint64_t>(2, width / 8) * std::max<uint64_t>(2, height / 4) * 32 * 2 / 8
                   : std::max<uint64_t>(2, width / 4) * std::max<uint64_t>(2, height / 4) * 16 * 4 / 8;
}

bool isTwoBitPVRTC(GLenum format)
{
    return format == GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG || format == GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG;
}

// Sum of the PVRTC level sizes over `levels` levels, or UINT64_MAX as soon
// as it passes `limit` (a header may claim billions of levels).
uint64_t pvrtcDataSize(uint64_t width, uint64_t height, uint64_t levels, uint64_t faces, bool twoBits,
                       uint64_t limit)
{
    uint64_t total = 0;
    for (uint64_t level = 0; level < levels; ++level) {
        total += pvrtcLevelSize(width, height, twoBits) * faces;
        if (total > limit)
            return UINT64_MAX;
        // Each smaller level halves both sides but never goes below 1, as the uploads do when they
        // walk the same levels.
        width = std::max<uint64_t>(1, width / 2);
        height = std::max<uint64_t>(1, height / 2);
    }
    return total;
}

// GL's six cube faces; this order indexes the DDS face bits, the default PVR face order and the
// "XxYyZz" letters.
const GLenum kCubeFaces[6] = {GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
                              GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
                              GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z};

}  // namespace

// The recorded filters and wraps start at GL's own defaults for a new texture object, so a
// Sampler::bind sends only real changes; creators then overwrite the min filter they actually set.
Texture::Texture()
    : _handle(0), _format(0), _type(GL_TEXTURE_2D), _width(0), _height(0), _mipmapped(false), _cached(false),
      _compressed(false), _wrapS(GL_REPEAT), _wrapT(GL_REPEAT), _wrapR(GL_REPEAT),
      _minFilter(GL_NEAREST_MIPMAP_LINEAR), _magFilter(GL_LINEAR)
{
}

Texture::~Texture()
{
    if (_handle) {
        glDeleteTextures(1, &_handle);
        // GL unbinds a deleted texture from every unit; a new texture may get
        // the same name, so no record may claim it is still bound.
        for (unsigned int unit = 0; unit < kUnits; ++unit)
            if (boundHandles[unit] == _handle)
                boundHandles[unit] = 0;
    }
    // Only textures from create(path) are in the cache; textures made from images or pixels are
    // not.
    if (_cached) {
        auto& textures = cache();
        textures.erase(std::remove(textures.begin(), textures.end(), this), textures.end());
    }
}

void Texture::bindRecorded(GLenum type, GLuint handle)
{
    // Binds and notes on the active unit, so later skips and restores see this binding.
    glBindTexture(type, handle);
    noteBinding(type, handle);
}

void Texture::restoreBinding()
{
    // When nothing was recorded, the type is 0 and 2D name 0 is bound; on units beyond the table
    // nothing is done.
    if (activeUnit < kUnits)
        glBindTexture(boundTypes[activeUnit] ? boundTypes[activeUnit] : GL_TEXTURE_2D, boundHandles[activeUnit]);
}

void Texture::bind()
{
    // Always sent, even when the record says it is already bound; only Sampler::bind skips.
    bindRecorded(_type, _handle);
}

void Texture::noteBinding(GLenum type, GLuint handle)
{
    // For an unrecorded unit this lands in the spare slot and is never read back.
    boundTypes[activeUnit] = type;
    boundHandles[activeUnit] = handle;
}

void Texture::activateUnit(unsigned int unit)
{
    glActiveTexture(GL_TEXTURE0 + unit);
    // Units past the table all share the spare index kUnits.
    activeUnit = unit < kUnits ? unit : kUnits;
}

void Texture::generateMipmaps()
{
    // Binds without a note, because restoreBinding right after puts the recorded texture back on
    // the unit.
    glBindTexture(_type, _handle);
    glHint(GL_GENERATE_MIPMAP_HINT, GL_NICEST);
    glGenerateMipmap(_type);
    _mipmapped = true;
    restoreBinding();
}

GLuint Texture::newTextureObject(GLenum type, GLenum minFilter)
{
    // Leaves the new object bound but not noted; each caller uploads to it and then calls
    // restoreBinding.
    GLuint handle = 0;
    glGenTextures(1, &handle);
    glBindTexture(type, handle);
    // Rows are read tightly packed, so an RGB row 3 pixels wide is taken as 9 bytes instead of
    // being padded to 12.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(type, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
    return handle;
}

Texture* Texture::wrap(GLuint handle, GLenum format, GLenum type, unsigned int width, unsigned int height,
                       GLenum minFilter, bool compressed, bool mipmapped)
{
    // The texture now owns the handle and deletes it in its destructor.
    Texture* texture = new Texture();
    texture->_handle = handle;
    texture->_format = format;
    texture->_type = type;
    texture->_width = width;
    texture->_height = height;
    texture->_minFilter = minFilter;
    texture->_compressed = compressed;
    texture->_mipmapped = mipmapped;
    return texture;
}

Texture* Texture::create(const char* path, bool generateMipmaps)
{
    // A linear search on the path exactly as given, not as resolved; a hit gains mipmaps if asked
    // and one more reference.
    for (Texture* texture : cache()) {
        if (texture->_path == path) {
            if (generateMipmaps && !texture->_mipmapped)
                texture->generateMipmaps();
            texture->addRef();
            return texture;
        }
    }

    // A missing or unreadable file is the caller's to handle: warn, give null.
    if (!FileSystem::fileExists(path)) {
        ENGINE_WARN("Failed to open texture file '%s'.", path);
        return nullptr;
    }

    Texture* texture = nullptr;
    const std::string resolved = FileSystem::resolvePath(path);
    // The extension keeps its dot, so only four-character ones like ".png" or ".DDS" (compared
    // without case) are tried; "a.jpeg" or a path with no dot falls through to the fatal error
    // below.
    const size_t dot = resolved.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : resolved.substr(dot);
    if (extension.size() == 4) {
        const auto is = [&](const char* other) { return strcasecmp(extension.c_str(), other) == 0; };
        if (is(".png")) {
            Image* image = Image::create(path);
            // A failed decode gives null, like a missing file; the fatal error below is reached
            // only by an extension that names no loader.
            if (!image)
                return nullptr;
            texture = create(image, generateMipmaps);
            // The pixels were uploaded to GL, so the image is released.
            image->release();
        } else if (is(".pvr")) {
            texture = createCompressedPVRTC(path);
            if (!texture)
                return nullptr;
        } else if (is(".dds")) {
            texture = createCompressedDDS(path);
            if (!texture)
                return nullptr;
        }
    }
    if (!texture)
        ENGINE_FATAL("Failed to load texture from file '%s'.", path);

    // Stored exactly as the lookup above compares it.
    texture->_path = path;
    texture->_cached = true;
    cache().push_back(texture);
    return texture;
}

Texture* Texture::create(Image* image, bool generateMipmaps)
{
    // Only RGB and RGBA images are supported; any other format is fatal.
    switch (image->getFormat()) {
    case Image::RGB:
        return create(GL_RGB, image->getWidth(), image->getHeight(), image->getData(), generateMipmaps);
    case Image::RGBA:
        return create(GL_RGBA, image->getWidth(), image->getHeight(), image->getData(), generateMipmaps);
    }
    ENGINE_FATAL("Unsupported image format (%d).", static_cast<int>(image->getFormat()));
}

Texture* Texture::create(GLenum format, unsigned int width, unsigned int height, const unsigned char* data,
                         bool generateMipmaps, GLenum type)
{
    // With mipmaps the GL default min filter is kept; without them linear filtering, since a
    // mipmap filter on a texture with one level would sample nothing.
    const GLenum minFilter = generateMipmaps ? GL_NEAREST_MIPMAP_LINEAR : GL_LINEAR;
    const GLuint handle = newTextureObject(type, minFilter);

    if (type == GL_TEXTURE_CUBE_MAP) {
        // Cube data is six faces back to back; a 64 by 64 RGBA face is 16384 bytes, so face 2
        // starts at byte 32768.
        const uint64_t faceBytes = uint64_t(width) * height * bytesPerPixel(format);
        // Only data in an unknown format is fatal, because then the face offsets cannot be found;
        // with no data each face is only allocated.
        if (data && faceBytes == 0 && bytesPerPixel(format) == 0) {
            glDeleteTextures(1, &handle);
            restoreBinding();
            ENGINE_FATAL("Failed to determine texture size because format is UNKNOWN.");
        }
        for (unsigned int face = 0; face < 6; ++face) {
            glTexImage2D(kCubeFaces[face], 0, format, width, height, 0, format, GL_UNSIGNED_BYTE,
                         data ? data + face * faceBytes : nullptr);
        }
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0, format, GL_UNSIGNED_BYTE, data);
    }

    // Created as not mipmapped; generateMipmaps sets the flag once the levels exist.
    Texture* texture = wrap(handle, format, type, width, height, minFilter, false, false);
    if (generateMipmaps)
        texture->generateMipmaps();

    restoreBinding();
    return texture;
}

Texture* Texture::createCompressedDDS(const char* path)
{
    // The unique_ptr frees the stream on every way out, including the early fatal errors.
    std::unique_ptr<Stream> stream(FileSystem::open(path, FileSystem::READ));
    if (!stream || !stream->canRead()) {
        ENGINE_WARN("Failed to open file '%s'.", path);
        return nullptr;
    }

    char magic[4];
    // Four magic bytes, then the 124-byte header that the offsets below index into.
    if (stream->read(magic, 1, 4) != 4 || std::memcmp(magic, "DDS ", 4) != 0)
        ENGINE_FATAL("Failed to read DDS file '%s': invalid DDS magic number.", path);
    unsigned char header[124];
    if (stream->read(header, 1, sizeof(header)) != sizeof(header))
        ENGINE_FATAL("Failed to read header for DDS file '%s'.", path);

    const uint32_t flags = word(header, 4);
    const uint64_t height = word(header, 8);
    const uint64_t width = word(header, 12);
    // Writers that set the mipmap flag with a count of 0 mean the one level.
    const uint64_t levels = (flags & 0x20000) ? std::max<uint32_t>(1, word(header, 24)) : 1;
    const uint32_t formatFlags = word(header, 76);
    const uint32_t fourCC = word(header, 80);
    const uint32_t bitCount = word(header, 84);
    const uint32_t masks[4] = {word(header, 88), word(header, 92), word(header, 96), word(header, 100)};
    const uint32_t caps2 = word(header, 108);

    GLenum type = GL_TEXTURE_2D;
    std::vector<GLenum> faces;
    // When the cube bit is set, each of the six bits above it selects one face in kCubeFaces
    // order, and data is expected only for the faces it selects.
    if (caps2 & 0x200) {
        type = GL_TEXTURE_CUBE_MAP;
        for (unsigned int i = 0; i < 6; ++i)
            if (caps2 & (0x400u << i))
                faces.push_back(kCubeFaces[i]);
    } else {
        if (caps2 & 0x200000)
            ENGINE_FATAL("Failed to create texture from DDS file '%s': volume textures are unsupported.", path);
        faces.push_back(GL_TEXTURE_2D);
    }

    struct Level {
        GLenum face;
        GLint level;
        GLsizei width;
        GLsizei height;
        uint64_t offset;
        uint64_t size;
    };
    std::vector<Level> uploads;
    const uint64_t available = bytesLeft(stream.get());
    uint64_t total = 0;

    // Compressed data is chosen by its four-character code; otherwise by its bit count and channel
    // masks.
    const bool compressed = (formatFlags & 0x4) != 0;
    GLenum format = 0;
    unsigned int blockBytes = 0;
    int redIndex = -1, greenIndex = -1, blueIndex = -1;
    if (compressed) {
        switch (fourCC) {
        case 0x31545844: format = GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, blockBytes = 8; break;   // "DXT1"
        case 0x33545844: format = GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, blockBytes = 16; break;  // "DXT3"
        case 0x35545844: format = GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, blockBytes = 16; break;  // "DXT5"
        case 0x20435441: format = GL_ATC_RGB_AMD, blockBytes = 8; break;                     // "ATC "
        case 0x41435441: format = GL_ATC_RGBA_EXPLICIT_ALPHA_AMD, blockBytes = 16; break;    // "ATCA"
        case 0x49435441: format = GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD, blockBytes = 16; break; // "ATCI"
        case 0x31435445: format = GL_ETC1_RGB8_OES, blockBytes = 8; break;                   // "ETC1"
        default:
            ENGINE_FATAL("Unsupported compressed texture format (%d) for DDS file '%s'.", static_cast<int>(fourCC),
                     path);
        }
    } else {
        if (!(formatFlags & 0x40))
            ENGINE_FATAL("Failed to create texture from DDS file '%s': unsupported flags (%d).", path,
                     static_cast<int>(formatFlags));
        // A mask that covers exactly one byte gives that byte's place in the pixel; any other mask
        // gives -1.
        const auto byteIndex = [](uint32_t mask) {
            switch (mask) {
            case 0xFF: return 0;
            case 0xFF00: return 1;
            case 0xFF0000: return 2;
            case 0xFF000000: return 3;
            default: return -1;
            }
        };
        redIndex = byteIndex(masks[0]);
        greenIndex = byteIndex(masks[1]);
        blueIndex = byteIndex(masks[2]);
        // 24-bit data is reordered through the indices, so each must name
        // one of the three bytes of the pixel, and no two the same one.
        const bool rgb24 = bitCount == 24 && redIndex >= 0 && redIndex < 3 && greenIndex >= 0 && greenIndex < 3 &&
                           blueIndex >= 0 && blueIndex < 3 && redIndex != greenIndex && redIndex != blueIndex &&
                           greenIndex != blueIndex;
        // For 32 bits green must sit in byte 1, with red and blue in bytes 0 and 2 either way
        // round; byte 3 is left as it is.
        const bool rgba32 = bitCount == 32 && greenIndex == 1 &&
                            ((redIndex == 0 && blueIndex == 2) || (redIndex == 2 && blueIndex == 0));
        if (!rgb24 && !rgba32)
            ENGINE_FATAL("Failed to create texture from uncompressed DDS file '%s': Unsupported color format (must be "
                     "one of R8G8B8, A8R8G8B8, A8B8G8R8, X8R8G8B8, X8B8G8R8.",
                     path);
        format = rgb24 ? GL_RGB : GL_RGBA;
    }

    // Every level of every face, sized in 64 bits and checked against what
    // the file still holds before anything is allocated.
    const char* shortData = compressed ? "Failed to load dds compressed texture bytes for texture: %s"
                                       : "Failed to load bytes for RGB dds texture: %s";
    // 32-bit sizes halve to 1 within 33 levels; a larger count is no real
    // file, and would only make the list of uploads huge.
    if (levels > 33)
        ENGINE_FATAL(shortData, path);
    // A cube map that lists none of its faces holds no picture at all.
    if (faces.empty())
        ENGINE_FATAL(shortData, path);
    for (GLenum face : faces) {
        uint64_t w = width, h = height;
        for (uint64_t level = 0; level < levels; ++level) {
            // Compressed levels are counted in 4 by 4 blocks, rounded up: a DXT1 level of 10 by 6
            // takes 3 by 2 blocks of 8 bytes, which is 48 bytes. A 24-bit level of the same size
            // is 180 bytes.
            const uint64_t size = compressed ? std::max<uint64_t>(1, (w + 3) / 4) *
                                                   std::max<uint64_t>(1, (h + 3) / 4) * blockBytes
                                             : w * (bitCount / 8) * h;
            // total never passes available, because every earlier size was checked the same way,
            // so the subtraction cannot wrap around.
            if (!fitsGL(w) || !fitsGL(h) || !fitsGL(size) || size > available - total)
                ENGINE_FATAL(shortData, path);
            // Offsets run face by face, with all levels of one face before the next face, in the
            // same order as the bytes are read.
            uploads.push_back({face, static_cast<GLint>(level), static_cast<GLsizei>(w), static_cast<GLsizei>(h),
                               total, size});
            total += size;
            w = std::max<uint64_t>(1, w / 2);
            h = std::max<uint64_t>(1, h / 2);
        }
    }
    // One buffer holds every level of every face and is read in a single call.
    std::vector<GLubyte> data(total);
    if (total && stream->read(data.data(), 1, total) != total)
        ENGINE_FATAL(shortData, path);
    stream->close();

    // Pixels are put in R, G, B order when they are not already; for BGR the indices are 2, 1, 0,
    // so the bytes B, G, R become R, G, B, and with a stride of 4 the alpha byte stays put.
    if (!compressed && !(redIndex == 0 && greenIndex == 1 && blueIndex == 2)) {
        const size_t stride = bitCount / 8;
        const unsigned char order[3] = {static_cast<unsigned char>(redIndex), static_cast<unsigned char>(greenIndex),
                                        static_cast<unsigned char>(blueIndex)};
        for (size_t at = 0; at + stride <= data.size(); at += stride) {
            const unsigned char pixel[3] = {data[at], data[at + 1], data[at + 2]};
            for (int c = 0; c < 3; ++c)
                data[at + c] = pixel[order[c]];
        }
    }

    // A mipmap min filter only when the file has more than one level.
    const GLenum minFilter = levels >= 2 ? GL_NEAREST_MIPMAP_LINEAR : GL_LINEAR;
    const GLuint handle = newTextureObject(type, minFilter);
    for (const Level& level : uploads) {
        if (compressed)
            glCompressedTexImage2D(level.face, level.level, format, level.width, level.height, 0,
                                   static_cast<GLsizei>(level.size), data.data() + level.offset);
        else
            glTexImage2D(level.face, level.level, format, level.width, level.height, 0, format, GL_UNSIGNED_BYTE,
                         data.data() + level.offset);
    }

    // The sizes were checked by fitsGL above, so the narrowing casts keep their values.
    Texture* texture = wrap(handle, format, type, static_cast<unsigned int>(width), static_cast<unsigned int>(height),
                            minFilter, compressed, levels >= 2);
    restoreBinding();
    return texture;
}

Texture* Texture::createCompressedPVRTC(const char* path)
{
    std::unique_ptr<Stream> stream(FileSystem::open(path, FileSystem::READ));
    if (!stream || !stream->canRead()) {
        ENGINE_WARN("Failed to load file '%s'.", path);
        return nullptr;
    }

    uint32_t version = 0;
    // The first word only chooses the reader; the stream is sent back to the start because each
    // reader reads the whole header itself.
    if (stream->read(&version, 4, 1) != 1)
        ENGINE_FATAL("Failed to read PVR version.");
    if (!stream->seek(0, SEEK_SET))
        ENGINE_FATAL("Failed to seek backwards to beginning of file after reading PVR version.");

    GLsizei width = 0, height = 0;
    GLenum format = 0;
    unsigned int levels = 0, faceCount = 0;
    GLenum faces[6];
    size_t dataSize = 0;
    // One exact version word selects the newer layout; any other value goes to the legacy reader,
    // which checks its own tag in the header.
    GLubyte* data = version == 0x03525650
                        ? readCompressedPVRTC(path, stream.get(), &width, &height, &format, &levels, &faceCount,
                                              faces, &dataSize)
                        : readCompressedPVRTCLegacy(path, stream.get(), &width, &height, &format, &levels,
                                                    &faceCount, faces, &dataSize);
    if (!data)
        ENGINE_FATAL("Failed to read texture data from PVR file '%s'.", path);
    stream->close();

    const bool twoBits = isTwoBitPVRTC(format);
    // Two or more faces make a cube map, and one face a 2D texture.
    const GLenum type = faceCount >= 2 ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    const GLenum minFilter = levels >= 2 ? GL_NEAREST_MIPMAP_LINEAR : GL_LINEAR;
    const GLuint handle = newTextureObject(type, minFilter);

    // The readers checked that every level of every face lies inside the data.
    const GLubyte* at = data;
    GLsizei w = width, h = height;
    // Level by level, with all faces of each level in turn, the same order and sizes that
    // pvrtcDataSize summed while checking the data.
    for (unsigned int level = 0; level < levels; ++level) {
        // Level 0 was checked to fit in a GLsizei, and each smaller level is no larger, so the
        // cast keeps its value.
        const GLsizei size = static_cast<GLsizei>(pvrtcLevelSize(w, h, twoBits));
        for (unsigned int face = 0; face < faceCount; ++face) {
            glCompressedTexImage2D(type == GL_TEXTURE_CUBE_MAP ? faces[face] : GL_TEXTURE_2D, level, format, w, h, 0,
                                   size, at);
            at += size;
        }
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
    }
    // The readers allocate with new[], and GL has the data once the uploads return.
    delete[] data;

    Texture* texture = wrap(handle, format, type, static_cast<unsigned int>(width), static_cast<unsigned int>(height),
                            minFilter, true, levels >= 2);
    restoreBinding();
    return texture;
}

GLubyte* Texture::readCompressedPVRTC(const char* path, Stream* stream, GLsizei* width, GLsizei* height,
                                      GLenum* format, unsigned int* levels, unsigned int* faceCount, GLenum* faces,
                                      size_t* dataSize)
{
    unsigned char header[52];
    if (stream->read(header, 1, sizeof(header)) != sizeof(header))
        ENGINE_FATAL("Failed to read PVR header data for file '%s'.", path);

    const uint32_t formatHigh = word(header, 12);
    if (formatHigh != 0)
        ENGINE_FATAL("Unsupported pixel format in PVR file '%s'. (MSB == %d != 0)", path, static_cast<int>(formatHigh));
    const uint32_t formatLow = word(header, 8);
    switch (formatLow) {
    case 0: *format = GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG; break;
    case 1: *format = GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG; break;
    case 2: *format = GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG; break;
    case 3: *format = GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG; break;
    default:
        ENGINE_FATAL("Unsupported pixel format value (%d) in PVR file '%s'.", static_cast<int>(formatLow), path);
    }

    const uint64_t h = word(header, 24);
    const uint64_t w = word(header, 28);
    *faceCount = std::min<uint32_t>(word(header, 40), 6);
    *levels = word(header, 44);
    const uint32_t metadataSize = word(header, 48);
    // The GL order is the default; a face-order metadata entry may replace it.
    std::copy(kCubeFaces, kCubeFaces + 6, faces);

    // Metadata is skipped whole for a 2D texture; for a cube it is walked as 12-byte entry headers
    // (a tag, a key and a size), each followed by size bytes.
    if (*faceCount < 2) {
        if (metadataSize > bytesLeft(stream) || !stream->seek(metadataSize, SEEK_CUR))
            ENGINE_FATAL("Failed to seek past header meta data in PVR file '%s'.", path);
    } else {
        uint64_t left = metadataSize;
        while (left > 0) {
            unsigned char block[12];
            // Checked before subtracting, so left cannot wrap below zero.
            if (left < sizeof(block) || stream->read(block, 1, sizeof(block)) != sizeof(block))
                ENGINE_FATAL("Failed to read PVR metadata header data for file '%s'.", path);
            left -= sizeof(block);
            const uint32_t key = word(block, 4);
            const uint32_t size = word(block, 8);
            // A face-order entry holds six letters, each naming the face for that position; for
            // example 'y', at index 3 in "XxYyZz", gives GL_TEXTURE_CUBE_MAP_NEGATIVE_Y.
            if (std::memcmp(block, "PVR\3", 4) == 0 && key == 2 && size == 6) {
                char order[6];
                if (left < 6 || stream->read(order, 1, 6) != 6)
                    ENGINE_FATAL("Failed to read cubemap face order meta data for file '%s'.", path);
                for (int i = 0; i < 6; ++i) {
                    const char* const letters = "XxYyZz";
                    // strchr also finds a zero byte as the string's terminator, which is why a
                    // zero letter is refused separately.
                    const char* letter = std::strchr(letters, order[i]);
                    // A letter outside the six names no face GL knows.
                    if (!order[i] || !letter)
                        ENGINE_FATAL("Failed to read cubemap face order meta data for file '%s'.", path);
                    faces[i] = kCubeFaces[letter - letters];
                }
            } else if (size > left || size > bytesLeft(stream) || !stream->seek(size, SEEK_CUR)) {
                ENGINE_FATAL("Failed to seek to next meta data header in PVR file '%s'.", path);
            }
            // For the face-order entry this takes off the six bytes that were just read, which
            // left was checked to hold.
            left -= size;
        }
    }

    // A file of no faces has nothing to upload, and its levels, of no
    // size, would never add up to the end of the file.
    if (*faceCount == 0)
        return nullptr;
    // Sized in 64 bits against what the file holds before allocating.
    const uint64_t available = bytesLeft(stream);
    // Passing the bytes left as the limit makes any sum too large come back as UINT64_MAX, which
    // the check below then refuses.
    const uint64_t size = pvrtcDataSize(w, h, *levels, *faceCount, isTwoBitPVRTC(*format), available);
    // When level 0 fits a GLsizei, every smaller level does too, and the uploader relies on that.
    if (size > available || !fitsGL(w) || !fitsGL(h) || !fitsGL(pvrtcLevelSize(w, h, isTwoBitPVRTC(*format))))
        return nullptr;
    // At least one byte, so a file of zero levels still returns a non-null buffer and is not taken
    // as a read failure.
    GLubyte* data = new GLubyte[size ? size : 1];
    if (stream->read(data, 1, size) != size) {
        delete[] data;
        return nullptr;
    }
    *width = static_cast<GLsizei>(w);
    *height = static_cast<GLsizei>(h);
    *dataSize = size;
    return data;
}

GLubyte* Texture::readCompressedPVRTCLegacy(const char* path, Stream* stream, GLsizei* width, GLsizei* height,
                                            GLenum* format, unsigned int* levels, unsigned int* faceCount,
                                            GLenum* faces, size_t* dataSize)
{
    unsigned char header[52];
    if (stream->read(header, 1, sizeof(header)) != sizeof(header))
        ENGINE_FATAL("Failed to read file header for pvrtc file '%s'.", path);
    if (std::memcmp(header + 44, "PVR!", 4) != 0)
        ENGINE_FATAL("Failed to load pvrtc file '%s': invalid header.", path);

    const uint64_t h = word(header, 4);
    const uint64_t w = word(header, 8);
    // The header stores the count of levels after the first, so 0 means a single level.
    const uint64_t levelCount = uint64_t(word(header, 12)) + 1;
    const uint32_t flags = word(header, 16);
    const uint64_t size = word(header, 20);
    const uint32_t bits = word(header, 24);
    const uint32_t alphaMask = word(header, 40);
    const uint32_t surfaces = word(header, 48);

    // 4 or 2 bits per pixel, with a non-zero alpha mask choosing the RGBA variant; any other value
    // is fatal.
    if (bits == 4)
        *format = alphaMask ? GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG : GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG;
    else if (bits == 2)
        *format = alphaMask ? GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG : GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG;
    else
        ENGINE_FATAL("Failed to load pvrtc file '%s': invalid pvrtc compressed texture format flags.", path);

    if (flags & 0x4000)
        ENGINE_FATAL("Failed to load pvrtc file '%s': volume texture is not supported.", path);
    *faceCount = (flags & 0x1000) ? std::min<uint32_t>(surfaces, 6) : 1;
    std::copy(kCubeFaces, kCubeFaces + 6, faces);

    // The header's data size is what is read; every level the uploads will
    // walk must lie inside it, and it must lie inside the file. A cube of
    // no faces is no texture.
    const uint64_t needed =
        *faceCount ? pvrtcDataSize(w, h, levelCount, *faceCount, bits == 2, size) : UINT64_MAX;
    // The header's data size must fit in the file and must cover every level that will be
    // uploaded; any bytes past the needed ones are read but never uploaded.
    if (size > bytesLeft(stream) || needed > size || !fitsGL(w) || !fitsGL(h) ||
        !fitsGL(pvrtcLevelSize(w, h, bits == 2)))
        ENGINE_FATAL("Failed to load texture data for pvrtc file '%s'.", path);
    GLubyte* data = new GLubyte[size ? size : 1];
    if (stream->read(data, 1, size) != size) {
        delete[] data;
        ENGINE_FATAL("Failed to load texture data for pvrtc file '%s'.", path);
    }
    *width = static_cast<GLsizei>(w);
    *height = static_cast<GLsizei>(h);
    *levels = static_cast<unsigned int>(levelCount);
    *dataSize = size;
    return data;
}

// ---- Sampler --------------------------------------------------------------

Texture::Sampler::Sampler(Texture* texture)
    : _texture(texture), _wrapS(GL_REPEAT), _wrapT(GL_REPEAT), _wrapR(GL_REPEAT), _minFilter(texture->_minFilter),
      _magFilter(texture->_magFilter)
{
    // The sampler holds a reference to the texture until it is destroyed. It starts with the
    // texture's current filters and GL's default wraps.
    _texture->addRef();
}

Texture::Sampler::~Sampler()
{
    _texture->release();
}

Texture::Sampler* Texture::Sampler::create(Texture* texture)
{
    return new Sampler(texture);
}

void Texture::Sampler::setWrapMode(GLenum wrapS, GLenum wrapT, GLenum wrapR)
{
    // Only stored here; the new wraps reach GL at the next bind.
    _wrapS = wrapS;
    _wrapT = wrapT;
    _wrapR = wrapR;
}

void Texture::Sampler::setFilterMode(GLenum minificationFilter, GLenum magnificationFilter)
{
    // Only stored here; the new filters reach GL at the next bind.
    _minFilter = minificationFilter;
    _magFilter = magnificationFilter;
}

void Texture::Sampler::bind()
{
    Texture* t = _texture;
    // The bind itself is skipped when the record shows this texture is already bound on the active
    // unit.
    if (!isRecordedBound(t->_type, t->_handle))
        bindRecorded(t->_type, t->_handle);

    // Compares with what was last sent for the texture and updates it, so samplers with the same
    // settings send nothing, while samplers with different settings resend their own on each bind.
    const auto apply = [t](GLenum name, GLenum wanted, GLenum& current) {
        if (wanted != current) {
            current = wanted;
            glTexParameteri(t->_type, name, static_cast<GLint>(wanted));
        }
    };
    apply(GL_TEXTURE_MIN_FILTER, _minFilter, t->_minFilter);
    apply(GL_TEXTURE_MAG_FILTER, _magFilter, t->_magFilter);
    apply(GL_TEXTURE_WRAP_S, _wrapS, t->_wrapS);
    apply(GL_TEXTURE_WRAP_T, _wrapT, t->_wrapT);
    // The R wrap applies only to cube maps, so it is sent only for them.
    if (t->_type == GL_TEXTURE_CUBE_MAP)
        apply(GL_TEXTURE_WRAP_R, _wrapR, t->_wrapR);
}

}  // namespace gameplay
