// PNG, DDS and PVR files through texture creation. GL is a stand-in defined
// here: each upload reads every byte it is handed (the size GL would read
// for the format and size given), so an over-read by the readers shows.
// Input: one byte choosing the file kind and mipmaps, then the file.
#include <cstdio>

#include "EngineFuzz.h"
#include "FuzzSupport.h"
#include "graphics/Image.h"
#include "graphics/OpenGL.h"
#include "graphics/Texture.h"

namespace {

GLint unpackAlignment = 4;
GLuint nextName = 1;
volatile unsigned char sink;

void readAll(const void* data, size_t size)
{
    if (!data)
        return;
    const auto* bytes = static_cast<const unsigned char*>(data);
    unsigned char sum = 0;
    for (size_t i = 0; i < size; ++i)
        sum ^= bytes[i];
    sink = sum;
}

size_t pixelSize(GLenum format)
{
    switch (format) {
    case GL_RGB: return 3;
    case GL_RGBA: return 4;
    case GL_LUMINANCE_ALPHA: return 2;
    default: return 1;
    }
}

void GLAPIENTRY standInActiveTexture(GLenum) {}
void GLAPIENTRY standInGenerateMipmap(GLenum) {}
void GLAPIENTRY standInCompressedTexImage2D(GLenum, GLint, GLenum, GLsizei, GLsizei, GLint, GLsizei size,
                                            const void* data)
{
    if (size > 0)
        readAll(data, size_t(size));
}

}  // namespace

extern "C" {
void GLAPIENTRY glGenTextures(GLsizei n, GLuint* names)
{
    for (GLsizei i = 0; i < n; ++i)
        names[i] = nextName++;
}
void GLAPIENTRY glDeleteTextures(GLsizei, const GLuint*) {}
void GLAPIENTRY glBindTexture(GLenum, GLuint) {}
void GLAPIENTRY glTexParameteri(GLenum, GLenum, GLint) {}
void GLAPIENTRY glHint(GLenum, GLenum) {}
void GLAPIENTRY glPixelStorei(GLenum name, GLint value)
{
    if (name == GL_UNPACK_ALIGNMENT)
        unpackAlignment = value;
}
void GLAPIENTRY glTexImage2D(GLenum, GLint, GLint, GLsizei width, GLsizei height, GLint, GLenum format, GLenum,
                             const void* data)
{
    if (width <= 0 || height <= 0)
        return;
    const size_t row = size_t(width) * pixelSize(format);
    const size_t align = size_t(unpackAlignment);
    const size_t stride = (row + align - 1) / align * align;
    readAll(data, stride * size_t(height - 1) + row);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    fuzz::enterWorkingFolder();
    fuzz::catchEngineFatal();
    __glewActiveTexture = standInActiveTexture;
    __glewGenerateMipmap = standInGenerateMipmap;
    __glewCompressedTexImage2D = standInCompressedTexImage2D;

    static const char* const names[] = {"input.png", "input.dds", "input.pvr", "input.png"};
    const char* name = names[data[0] & 3];
    const bool mipmaps = data[0] & 4;
    fuzz::writeFile(name, {reinterpret_cast<const char*>(data + 1), size - 1});
    try {
        if (gameplay::Texture* texture = gameplay::Texture::create(name, mipmaps))
            texture->release();
        if ((data[0] & 3) == 3) {
            if (gameplay::Image* image = gameplay::Image::create(name))
                image->release();
        }
    } catch (const fuzz::EngineFatal&) {
    }
    return 0;
}
