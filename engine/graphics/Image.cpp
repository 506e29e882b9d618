#include "graphics/Image.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <string>

#include "core/Base.h"
#include "core/FileSystem.h"

namespace gameplay {

namespace {

// libpng's words, kept for the fatal error's reason and never printed on
// stderr by libpng: its first few warnings (a file of bad chunks gives one
// per chunk, millions of them), how many more there were, and always the
// error that ended the decoding, last, where a log's bounded entry keeps it.
constexpr unsigned kKeptWarnings = 3;

struct PngWords {
    std::string warnings;
    unsigned kept = 0;
    unsigned long long more = 0;
    std::string error;

    std::string reason() const
    {
        std::string said = warnings;
        if (more > 0)
            said += (said.empty() ? "" : "; ") + std::to_string(more) + " more warnings";
        if (!error.empty())
            said += (said.empty() ? "" : "; ") + error;
        return said;
    }
};

void onPngWarning(png_structp png, png_const_charp message)
{
    PngWords& words = *static_cast<PngWords*>(png_get_error_ptr(png));
    if (words.kept == kKeptWarnings) {
        ++words.more;
        return;
    }
    words.warnings += (words.warnings.empty() ? "" : "; ");
    words.warnings += message ? message : "";
    ++words.kept;
}

[[noreturn]] void onPngError(png_structp png, png_const_charp message)
{
    static_cast<PngWords*>(png_get_error_ptr(png))->error = message ? message : "";
    png_longjmp(png, 1);
}

void readStream(png_structp png, png_bytep data, png_size_t length)
{
    Stream* stream = static_cast<Stream*>(png_get_io_ptr(png));
    if (stream->read(data, 1, length) == length)
        return;
    // the user is told what is wrong with the file, not only that a read
    // failed
    png_error(png, stream->eof() ? "Error reading PNG. The file is cut short." : "Error reading PNG.");
}

// Deflate never packs more than 1032 bytes into one, so a header asking
// for more raw bytes than that many times what is left of the file cannot
// be honest; refusing it keeps a tiny file from making us allocate
// gigabytes before libpng notices the data is short.
constexpr uint64_t kMaxDeflateRatio = 1032;

enum class Decode { Ok, NoReadStruct, NoInfoStruct, Failed, BadColorType };

struct Decoded {
    unsigned char* data = nullptr;
    png_bytep* rows = nullptr;
    unsigned int width = 0;
    unsigned int height = 0;
    int colorType = 0;
    PngWords said;  // what libpng said on the way
};

// Kept apart from Image::create so that nothing with a destructor lives in
// the frame libpng may jump back into; `out` holds what must be freed.
Decode decode(Stream* stream, Decoded* out)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &out->said, onPngError, onPngWarning);
    if (!png)
        return Decode::NoReadStruct;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return Decode::NoInfoStruct;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Decode::Failed;
    }

    png_set_read_fn(png, stream, readStream);
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);

    const uint64_t width = png_get_image_width(png, info);
    const uint64_t height = png_get_image_height(png, info);
    const uint64_t channels = png_get_channels(png, info);
    const uint64_t depth = png_get_bit_depth(png, info);
    const uint64_t rawRow = (width * channels * depth + 7) / 8 + 1;  // with the filter byte
    const long at = stream->position();
    const uint64_t left = at < 0 ? 0 : stream->length() - static_cast<uint64_t>(at);
    if (height * rawRow > (left + 1) * kMaxDeflateRatio)
        png_error(png, "image data too short for its header");

    // Strip 16-bit, unpack, expand palettes and grey, grey to RGB: what
    // the whole-image transforms 0x2015 ask for.
    png_set_strip_16(png);
    png_set_packing(png);
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    out->colorType = png_get_color_type(png, info);
    if (out->colorType != PNG_COLOR_TYPE_RGB && out->colorType != PNG_COLOR_TYPE_RGBA) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Decode::BadColorType;
    }
    const uint64_t rowBytes = png_get_rowbytes(png, info);
    if (rowBytes != width * (out->colorType == PNG_COLOR_TYPE_RGB ? 3 : 4) || height == 0 ||
        rowBytes * height > SIZE_MAX / 2)
        png_error(png, "unexpected row size");

    // Rows are decoded straight into place, the first one last, so the
    // buffer starts with the bottom row.
    out->data = new unsigned char[rowBytes * height];
    out->rows = new png_bytep[height];
    for (uint64_t y = 0; y < height; ++y)
        out->rows[y] = out->data + (height - 1 - y) * rowBytes;
    png_read_image(png, out->rows);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);

    out->width = static_cast<unsigned int>(width);
    out->height = static_cast<unsigned int>(height);
    return Decode::Ok;
}

}  // namespace

Image::Image() : _data(nullptr), _format(RGB), _width(0), _height(0) {}

Image::~Image()
{
    delete[] _data;
}

Image* Image::create(const char* path)
{
    Stream* stream = FileSystem::open(path, FileSystem::READ);
    if (!stream || !stream->canRead()) {
        delete stream;
        ENGINE_WARN("Failed to open image file '%s'.", path);
        return nullptr;
    }

    unsigned char signature[8];
    if (stream->read(signature, 1, 8) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
        delete stream;
        ENGINE_FATAL("Failed to load file '%s'; not a valid PNG.", path);
    }

    Decoded decoded;
    const Decode result = decode(stream, &decoded);
    delete[] decoded.rows;
    delete stream;
    switch (result) {
    case Decode::Ok:
        break;
    case Decode::NoReadStruct:
        ENGINE_FATAL("Failed to create PNG structure for reading PNG file '%s'.", path);
    case Decode::NoInfoStruct:
        ENGINE_FATAL("Failed to create PNG info structure for PNG file '%s'.", path);
    case Decode::Failed: {
        delete[] decoded.data;
        const FatalContext libpng("libpng: " + decoded.said.reason());
        ENGINE_FATAL("Failed to set up error handling for reading PNG file '%s'.", path);
    }
    case Decode::BadColorType:
        ENGINE_FATAL("Unsupported PNG color type (%d) for image file '%s'.", decoded.colorType, path);
    }

    Image* image = new Image();
    image->_data = decoded.data;
    image->_format = decoded.colorType == PNG_COLOR_TYPE_RGB ? RGB : RGBA;
    image->_width = decoded.width;
    image->_height = decoded.height;
    return image;
}

}  // namespace gameplay
