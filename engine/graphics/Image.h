// A decoded PNG image: 8-bit RGB or RGBA pixels, rows stored bottom row
// first and tightly packed, ready for a GL upload. Decoded with libpng.
#pragma once

#include "core/Ref.h"

namespace gameplay {

class Image : public Ref {
public:
    enum Format { RGB = 0, RGBA = 1 };

    // Decodes the PNG at the path (through FileSystem). A missing or
    // unreadable file is a warning and null; a file that is not a valid
    // PNG, or whose header promises more pixels than its data can hold, is
    // a fatal error. The caller owns the one reference.
    static Image* create(const char* path);

    unsigned char* getData() const { return _data; }
    Format getFormat() const { return _format; }
    unsigned int getWidth() const { return _width; }
    unsigned int getHeight() const { return _height; }

private:
    Image();
    ~Image() override;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    unsigned char* _data;
    Format _format;
    unsigned int _width;
    unsigned int _height;
};

}  // namespace gameplay
