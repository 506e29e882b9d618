/*
 * Stands in for the GL and GLEW calls that the UI fuzz targets reach, so textures, shaders and
 * buffers can be made with no context. Texture uploads fold every byte they are given into a
 * volatile sink, and the span read follows the unpack alignment that glPixelStorei last set. One
 * shared counter hands out names for textures, buffers, shaders and programs. Shader and program
 * queries report success and describe the three attributes in kAttributes and the three uniforms
 * in kUniforms. installUiGlStandIn must run before the engine's first call through a GLEW pointer.
 */
#include "UiGlStandIn.h"

#include <cstdio>
#include <cstring>

#include "FuzzSupport.h"
#include "graphics/OpenGL.h"

namespace {

// Starts at 4, GL's default, so uploads made before any glPixelStorei pad their rows as a real
// context would.
GLint unpackAlignment = 4;
// Starts at 1 because 0 is GL's "no object" name; deletes do nothing, so names are never reused.
GLuint nextName = 1;
// Volatile, so the compiler cannot drop the XOR loop in readAll as having no effect.
volatile unsigned char sink;

void readAll(const void* data, size_t size)
{
    // A null pointer is skipped because GL allows one to allocate storage without uploading
    // anything.
    if (!data)
        return;
    const auto* bytes = static_cast<const unsigned char*>(data);
    unsigned char sum = 0;
    for (size_t i = 0; i < size; ++i)
        sum ^= bytes[i];
    sink = sum;
}

// Any format not listed counts as one byte per pixel.
size_t pixelSize(GLenum format)
{
    switch (format) {
    case GL_RGB: return 3;
    case GL_RGBA: return 4;
    case GL_LUMINANCE_ALPHA: return 2;
    default: return 1;
    }
}

void GLAPIENTRY compressedUpload(GLenum, GLint, GLenum, GLsizei, GLsizei, GLint, GLsizei size, const void* data)
{
    // Only the size argument decides how much is read; zero or negative sizes read nothing.
    if (size > 0)
        readAll(data, size_t(size));
}

GLuint GLAPIENTRY newName() { return nextName++; }
GLuint GLAPIENTRY newShader(GLenum) { return nextName++; }
void GLAPIENTRY none1(GLuint) {}
void GLAPIENTRY noneEnum(GLenum) {}
void GLAPIENTRY none2(GLuint, GLuint) {}
void GLAPIENTRY source(GLuint, GLsizei, const GLchar* const*, const GLint*) {}
void GLAPIENTRY shaderParameter(GLuint, GLenum name, GLint* value)
{
    *value = name == GL_COMPILE_STATUS ? GL_TRUE : 0;
}
// What the engine's sprite and font shaders declare.
const char* const kAttributes[] = {"a_position", "a_texCoord", "a_color"};
const struct {
    const char* name;
    GLenum type;
} kUniforms[] = {{"u_texture", GL_SAMPLER_2D}, {"u_projectionMatrix", GL_FLOAT_MAT4}, {"u_cutoff", GL_FLOAT_VEC2}};

// The counts of 3 match the two tables above. A maximum length of 32 fits the longest name,
// "u_projectionMatrix" (18 characters plus the terminator).
void GLAPIENTRY programParameter(GLuint, GLenum name, GLint* value)
{
    switch (name) {
    case GL_LINK_STATUS:
        *value = GL_TRUE;
        break;
    case GL_ACTIVE_ATTRIBUTES:
        *value = 3;
        break;
    case GL_ACTIVE_UNIFORMS:
        *value = 3;
        break;
    case GL_ACTIVE_ATTRIBUTE_MAX_LENGTH:
    case GL_ACTIVE_UNIFORM_MAX_LENGTH:
        *value = 32;
        break;
    default:
        *value = 0;
        break;
    }
}
void GLAPIENTRY activeAttribute(GLuint, GLuint index, GLsizei capacity, GLsizei*, GLint* size, GLenum* type,
                                GLchar* name)
{
    *size = 1;
    *type = GL_FLOAT_VEC4;
    // Taking the index modulo 3 keeps any index inside the table, and snprintf cuts the name to
    // the caller's capacity.
    std::snprintf(name, static_cast<size_t>(capacity), "%s", kAttributes[index % 3]);
}
void GLAPIENTRY activeUniform(GLuint, GLuint index, GLsizei capacity, GLsizei*, GLint* size, GLenum* type,
                              GLchar* name)
{
    *size = 1;
    *type = kUniforms[index % 3].type;
    std::snprintf(name, static_cast<size_t>(capacity), "%s", kUniforms[index % 3].name);
}
// Locations are the table positions 0 to 2, and any other name gets -1.
GLint GLAPIENTRY attributeLocation(GLuint, const GLchar* name)
{
    for (GLint i = 0; i < 3; ++i)
        if (std::strcmp(name, kAttributes[i]) == 0)
            return i;
    return -1;
}
void GLAPIENTRY infoLog(GLuint, GLsizei, GLsizei* length, GLchar* log)
{
    if (length)
        *length = 0;
    if (log)
        *log = '\0';
}
// Every uniform lookup reports that the uniform was not found.
GLint GLAPIENTRY location(GLuint, const GLchar*) { return -1; }
void GLAPIENTRY genBuffers(GLsizei n, GLuint* names)
{
    for (GLsizei i = 0; i < n; ++i)
        names[i] = nextName++;
}
void GLAPIENTRY deleteNames(GLsizei, const GLuint*) {}
void GLAPIENTRY bufferData(GLenum, GLsizeiptr, const void*, GLenum) {}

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
// Only the texture-size and vertex-attribute limits are answered; every other query reads as 0.
void GLAPIENTRY glGetIntegerv(GLenum name, GLint* value)
{
    *value = name == GL_MAX_TEXTURE_SIZE ? 4096 : name == GL_MAX_VERTEX_ATTRIBS ? 16 : 0;
}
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
    // Rows are padded up to the alignment, but the last row is not. For example, width 5 RGB at
    // alignment 4 gives a row of 15 and a stride of 16, so height 3 reads 16*2+15 = 47 bytes.
    const size_t stride = (row + align - 1) / align * align;
    readAll(data, stride * size_t(height - 1) + row);
}
}

namespace fuzz {

// The texture calls are exported directly above; this function sets only the GLEW pointers listed,
// and any others keep their previous value.
void installUiGlStandIn()
{
    __glewActiveTexture = noneEnum;
    __glewGenerateMipmap = noneEnum;
    __glewCompressedTexImage2D = compressedUpload;
    __glewCreateShader = newShader;
    __glewShaderSource = source;
    __glewCompileShader = none1;
    __glewGetShaderiv = shaderParameter;
    __glewGetShaderInfoLog = infoLog;
    __glewDeleteShader = none1;
    __glewCreateProgram = newName;
    __glewAttachShader = none2;
    __glewLinkProgram = none1;
    __glewGetProgramiv = programParameter;
    __glewGetProgramInfoLog = infoLog;
    __glewDeleteProgram = none1;
    __glewUseProgram = none1;
    __glewGetAttribLocation = attributeLocation;
    __glewGetActiveAttrib = activeAttribute;
    __glewGetActiveUniform = activeUniform;
    __glewGetUniformLocation = location;
    __glewGenBuffers = genBuffers;
    __glewDeleteBuffers = deleteNames;
    __glewBindBuffer = [](GLenum, GLuint) {};
    __glewBufferData = bufferData;
    // An empty main is enough here because compiling and linking always succeed.
    for (const char* shader : {"font.vert", "font.frag", "sprite.vert", "sprite.frag"})
        writeFile(std::string("res/shaders/") + shader, "void main() {}\n");
}

}  // namespace fuzz
