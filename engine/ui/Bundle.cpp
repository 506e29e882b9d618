/*
 * Reads a binary bundle file and creates fonts from it. create checks the nine-byte identifier and
 * requires version 1.2 or later. It then reads a table of references, each holding an id, a type
 * and a byte offset, and adds the bundle to a list of open bundles so that later calls for the
 * same path share it. A loader calls seekTo to check an object's id and type and to move the
 * stream to its offset, then reads the object's fields in file order. All integers are four bytes,
 * little-endian. Counts and lengths are checked against the bytes left in the file before anything
 * is allocated.
 */
#include "ui/Bundle.h"

#include <cstdint>

#include "core/Base.h"
#include "core/FileSystem.h"
#include "graphics/OpenGL.h"
#include "graphics/Texture.h"
#include "ui/Font.h"

namespace gameplay {

namespace {

const unsigned char kIdentifier[9] = {0xAB, 0x47, 0x50, 0x42, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};

// This holds the bundles create has opened. The destructor removes each one, so a path is shared
// only while its bundle exists.
std::vector<Bundle*> openBundles;

bool readU32(Stream* stream, unsigned int* value)
{
    unsigned char bytes[4];
    if (stream->read(bytes, 1, 4) != 4)
        return false;
    *value = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<unsigned int>(bytes[3]) << 24);
    return true;
}

bool readFloats(Stream* stream, float* values, unsigned int count)
{
    for (unsigned int i = 0; i < count; ++i) {
        unsigned int bits;
        if (!readU32(stream, &bits))
            return false;
        // The stored bits are copied into the float unchanged.
        std::memcpy(&values[i], &bits, sizeof(float));
    }
    return true;
}

size_t bytesLeft(Stream* stream)
{
    const long position = stream->position();
    const size_t length = stream->length();
    // A failed position (negative) or a position past the end counts as zero bytes left.
    return position < 0 || static_cast<size_t>(position) > length ? 0 : length - static_cast<size_t>(position);
}

// A string whose length does not exceed what is left; false otherwise.
bool tryReadString(Stream* stream, std::string* out, bool* lengthRead)
{
    unsigned int length;
    *lengthRead = readU32(stream, &length);
    if (!*lengthRead)
        return false;
    // The length is checked against the bytes left before any memory is reserved, so a corrupt
    // prefix cannot cause a huge allocation.
    if (length > bytesLeft(stream))
        return false;
    out->assign(length, '\0');
    // A length of zero gives an empty string and does not call read.
    return length == 0 || stream->read(&(*out)[0], 1, length) == length;
}

}  // namespace

std::string readString(Stream* stream)
{
    std::string value;
    bool lengthRead;
    if (!tryReadString(stream, &value, &lengthRead)) {
        if (!lengthRead)
            ENGINE_FATAL("Failed to read the length of a string from a bundle.");
        ENGINE_FATAL("Failed to read string from bundle.");
    }
    return value;
}

Bundle::Bundle(const char* path, Stream* stream) : _version{0, 0}, _path(path), _stream(stream)
{
}

Bundle::~Bundle()
{
    for (size_t i = 0; i < openBundles.size(); ++i) {
        if (openBundles[i] == this) {
            openBundles.erase(openBundles.begin() + static_cast<long>(i));
            break;
        }
    }
    // The bundle owns its stream and closes it here. This covers bundles that create gives up on
    // before adding them to openBundles.
    if (_stream) {
        _stream->close();
        delete _stream;
    }
}

size_t Bundle::remaining() const
{
    return bytesLeft(_stream);
}

Bundle* Bundle::create(const char* path)
{
    if (!path)
        return nullptr;
    for (Bundle* bundle : openBundles) {
        // Paths are compared exactly, so two spellings of the same file open two bundles.
        if (bundle->_path == path) {
            bundle->addRef();
            return bundle;
        }
    }

    Stream* stream = FileSystem::open(path);
    if (!stream) {
        ENGINE_WARN("Failed to open file '%s'.", path);
        return nullptr;
    }
    unsigned char identifier[9];
    if (stream->read(identifier, 1, 9) != 9 || std::memcmp(identifier, kIdentifier, 9) != 0) {
        stream->close();
        delete stream;
        ENGINE_WARN("Invalid GPB header for bundle '%s'.", path);
        return nullptr;
    }

    Bundle* bundle = new Bundle(path, stream);
    if (stream->read(bundle->_version, 1, 2) != 2) {
        ENGINE_WARN("Failed to read GPB version for bundle '%s'.", path);
        // release rather than delete is used on failure. The bundle is not yet in openBundles, and
        // its destructor closes the stream.
        bundle->release();
        return nullptr;
    }
    // Accepted versions are 1.2 and later 1.x, for example 1.5; 2.0 and 1.1 are rejected.
    if (bundle->_version[0] != 1 || bundle->_version[1] < 2) {
        ENGINE_WARN("Unsupported version (%d.%d) for bundle '%s' (expected %d.%d).", bundle->_version[0],
                    bundle->_version[1], path, 1, 2);
        bundle->release();
        return nullptr;
    }
    unsigned int count;
    // Each reference takes at least 12 bytes, so a count beyond that is a lie.
    if (!readU32(stream, &count) || count > bundle->remaining() / 12) {
        ENGINE_WARN("Failed to read ref table for bundle '%s'.", path);
        bundle->release();
        return nullptr;
    }
    bundle->_references.reserve(count);
    for (unsigned int i = 0; i < count; ++i) {
        Reference reference;
        bool lengthRead;
        // An empty id is rejected, so findReference never matches an empty name.
        if (!tryReadString(stream, &reference.id, &lengthRead) || reference.id.empty() ||
            !readU32(stream, &reference.type) || !readU32(stream, &reference.offset)) {
            ENGINE_WARN("Failed to read ref number %d for bundle '%s'.", static_cast<int>(i), path);
            bundle->release();
            return nullptr;
        }
        bundle->_references.push_back(reference);
    }
    openBundles.push_back(bundle);
    return bundle;
}

const char* Bundle::getObjectId(unsigned int index) const
{
    return index < _references.size() ? _references[index].id.c_str() : nullptr;
}

Bundle::Reference* Bundle::findReference(const char* id)
{
    if (!id)
        return nullptr;
    for (Reference& reference : _references) {
        // This is a linear search in table order; with duplicate ids the first entry wins.
        if (reference.id == id)
            return &reference;
    }
    return nullptr;
}

Bundle::Reference* Bundle::seekTo(const char* id, unsigned int type)
{
    Reference* reference = findReference(id);
    if (!reference)
        ENGINE_FATAL("No object with name '%s' in bundle '%s'.", id ? id : "", _path.c_str());
    if (reference->type != type)
        ENGINE_FATAL("Object '%s' in bundle '%s' has type %d (expected type %d).", id, _path.c_str(),
                     static_cast<int>(reference->type), static_cast<int>(type));
    // The offset is checked against the length before it is cast to long for seek.
    if (reference->offset > _stream->length() || !_stream->seek(static_cast<long>(reference->offset), SEEK_SET))
        ENGINE_FATAL("Failed to seek to object '%s' in bundle '%s'.", id, _path.c_str());
    return reference;
}

Font* Bundle::loadFont(const char* id)
{
    if (!seekTo(id, TYPE_FONT))
        ENGINE_FATAL("Failed to load ref for font '%s'.", id);

    std::string family;
    bool lengthRead;
    if (!tryReadString(_stream, &family, &lengthRead))
        ENGINE_FATAL("Failed to read font family for font '%s'.", id);
    unsigned int style;
    if (!readU32(_stream, &style))
        ENGINE_FATAL("Failed to read style for font '%s'.", id);
    // Bundles older than version 4 hold exactly one size and have no count field.
    unsigned int sizeCount = 1;
    if (versionAtLeast(4) && !readU32(_stream, &sizeCount))
        ENGINE_FATAL("Failed to read font size count for font '%s'.", id);

    GLint maxTextureSize = 0;
    // A value of 0 means the limit is unknown, and the size check below then skips the limit.
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);

    // Every size is read and checked before any texture or font is made.
    struct SizeRecord {
        unsigned int size;
        std::vector<Font::Glyph> glyphs;
        unsigned int width, height;
        std::vector<unsigned char> data;
        unsigned int format;
    };
    std::vector<SizeRecord> records;
    for (unsigned int s = 0; s < sizeCount; ++s) {
        SizeRecord record;
        unsigned int& size = record.size;
        if (!readU32(_stream, &size))
            ENGINE_FATAL("Failed to read size for font '%s'.", id);
        // A size of 0 would make every scale a division by zero.
        if (size == 0)
            ENGINE_FATAL("Invalid font size (must be greater than 0) for font '%s'.", id);
        std::string characterSet;
        if (!tryReadString(_stream, &characterSet, &lengthRead))
            ENGINE_FATAL("Failed to read character set for font '%s'.", id);
        unsigned int glyphCount;
        if (!readU32(_stream, &glyphCount))
            ENGINE_FATAL("Failed to read glyph count for font '%s'.", id);
        if (glyphCount == 0)
            ENGINE_FATAL("Invalid glyph count (must be greater than 0) for font '%s'.", id);
        // Version 5 glyphs have code, width, bearing and advance (16 bytes) plus four floats (16
        // bytes), making 32. Older glyphs lack bearing and advance, making 24.
        const size_t glyphBytes = versionAtLeast(5) ? 32 : 24;
        if (glyphCount > remaining() / glyphBytes)
            ENGINE_FATAL("Invalid glyph count (larger than the bundle) for font '%s'.", id);

        std::vector<Font::Glyph>& glyphs = record.glyphs;
        glyphs.resize(glyphCount);
        for (unsigned int i = 0; i < glyphCount; ++i) {
            Font::Glyph& glyph = glyphs[i];
            const int index = static_cast<int>(i);
            if (!readU32(_stream, &glyph.code))
                ENGINE_FATAL("Failed to read glyph #%d code for font '%s'.", index, id);
            if (!readU32(_stream, &glyph.width))
                ENGINE_FATAL("Failed to read glyph #%d width for font '%s'.", index, id);
            if (versionAtLeast(5)) {
                unsigned int bearing;
                if (!readU32(_stream, &bearing))
                    ENGINE_FATAL("Failed to read glyph #%d bearingX for font '%s'.", index, id);
                // The bearing is stored as unsigned bits and read as signed, so a negative bearing
                // survives the round trip.
                glyph.bearingX = static_cast<int>(bearing);
                if (!readU32(_stream, &glyph.advance))
                    ENGINE_FATAL("Failed to read glyph #%d advance for font '%s'.", index, id);
            } else {
                glyph.bearingX = 0;
                // Without stored metrics, the pen advances by the glyph's width and the glyph has
                // no offset.
                glyph.advance = glyph.width;
            }
            if (!readFloats(_stream, glyph.uvs, 4))
                ENGINE_FATAL("Failed to read glyph #%d uvs for font '%s'.", index, id);
        }

        unsigned int& width = record.width;
        unsigned int& height = record.height;
        unsigned int byteCount;
        if (!readU32(_stream, &width))
            ENGINE_FATAL("Failed to read texture width for font '%s'.", id);
        if (!readU32(_stream, &height))
            ENGINE_FATAL("Failed to read texture height for font '%s'.", id);
        if (!readU32(_stream, &byteCount))
            ENGINE_FATAL("Failed to read texture byte count for font '%s'.", id);
        // In 64 bits: a product that wraps 32 bits must not pass for a small one.
        const uint64_t pixels = static_cast<uint64_t>(width) * height;
        // For example, 65536 by 65536 wraps to 0 in 32 bits but is 2^32 here, which cannot equal
        // any four-byte byteCount. Each side must also fit within the GL limit when that limit is
        // known.
        if (pixels != byteCount || width == 0 || height == 0 || (maxTextureSize > 0 &&
            (width > static_cast<unsigned int>(maxTextureSize) || height > static_cast<unsigned int>(maxTextureSize))))
            ENGINE_FATAL("Invalid texture byte count for font '%s'.", id);
        if (byteCount > remaining())
            ENGINE_FATAL("Failed to read texture data for font '%s'.", id);
        record.data.resize(byteCount);
        if (_stream->read(record.data.data(), 1, byteCount) != byteCount)
            ENGINE_FATAL("Failed to read texture data for font '%s'.", id);

        record.format = Font::BITMAP;
        // Bundles older than version 3 have no format field and are taken as bitmap fonts.
        if (versionAtLeast(3) && !readU32(_stream, &record.format))
            ENGINE_FATAL("Failed to font format'%u'.", record.format);
        if (record.format != Font::BITMAP && record.format != Font::DISTANCE_FIELD)
            ENGINE_FATAL("Failed to font format'%u'.", record.format);
        records.push_back(std::move(record));
    }

    Font* first = nullptr;
    for (SizeRecord& record : records) {
        // The pixel data is one alpha byte per pixel, matching the width times height check above.
        Texture* texture = Texture::create(GL_ALPHA, record.width, record.height, record.data.data(), true);
        if (!texture)
            ENGINE_FATAL("Failed to create texture for font '%s'.", id);
        Font* font = Font::create(family.c_str(), 0, record.size, record.glyphs.data(),
                                  static_cast<int>(record.glyphs.size()), texture,
                                  static_cast<Font::Format>(record.format));
        texture->release();
        if (!font)
            ENGINE_FATAL("Failed to create texture for font '%s'.", id);
        // Each size's font records where it came from.
        font->_path = _path;
        font->_id = id;
        // The first size becomes the font that is returned, and every later size is appended to
        // its _sizes.
        if (!first)
            first = font;
        else
            first->_sizes.push_back(font);
    }
    return first;
}

}  // namespace gameplay
