// A GL texture object made from a PNG image, raw pixels, or a compressed
// DDS or PVR file, with a process-wide cache by path so a file is loaded
// once however many users ask for it; and the sampler that binds a texture
// with its filter and wrap modes. The engine keeps a record of the texture
// it last bound on each texture unit so samplers skip redundant binds: code
// that binds a texture or switches units any other way must say so (bind,
// noteBinding, activateUnit). Main thread only (GL).
#pragma once

#include <string>

#include "graphics/OpenGL.h"
#include "core/Ref.h"

namespace gameplay {

class Image;
class Stream;

class Texture : public Ref {
public:
    class Sampler : public Ref {
    public:
        // Holds a reference to the texture; wrap GL_REPEAT, the texture's
        // filters.
        static Sampler* create(Texture* texture);

        void setWrapMode(GLenum wrapS, GLenum wrapT, GLenum wrapR = GL_REPEAT);
        void setFilterMode(GLenum minificationFilter, GLenum magnificationFilter);

        // Binds the texture unless it is bound already, then sends only the
        // filter and wrap values that differ from the texture's own.
        void bind();

        Texture* getTexture() const { return _texture; }

    private:
        explicit Sampler(Texture* texture);
        ~Sampler() override;
        Sampler(const Sampler&) = delete;
        Sampler& operator=(const Sampler&) = delete;

        Texture* _texture;
        GLenum _wrapS;
        GLenum _wrapT;
        GLenum _wrapR;
        GLenum _minFilter;
        GLenum _magFilter;
    };

    // The cached texture of that path (exact spelling) with one more
    // reference, or a new one loaded by extension (.png, .pvr, .dds, any
    // letter case). A missing or unreadable file is a warning and null;
    // any other failure is fatal. The caller owns one reference.
    static Texture* create(const char* path, bool generateMipmaps = false);

    // GL_RGB for RGB images, GL_RGBA for RGBA ones.
    static Texture* create(Image* image, bool generateMipmaps = false);

    // Uploads width x height pixels of `format` (GL_RGB, GL_RGBA, GL_ALPHA,
    // ...) as unsigned bytes; null data allocates without contents. A cube
    // map takes six faces (+X, -X, +Y, -Y, +Z, -Z) from consecutive blocks.
    static Texture* create(GLenum format, unsigned int width, unsigned int height, const unsigned char* data,
                           bool generateMipmaps = false, GLenum type = GL_TEXTURE_2D);

    // The file's own levels and faces; every size in the header is checked
    // against the file before anything is read or uploaded.
    static Texture* createCompressedDDS(const char* path);
    static Texture* createCompressedPVRTC(const char* path);

    const char* getPath() const { return _path.c_str(); }
    GLenum getFormat() const { return _format; }
    GLenum getType() const { return _type; }
    unsigned int getWidth() const { return _width; }
    unsigned int getHeight() const { return _height; }
    GLuint getHandle() const { return _handle; }
    bool isMipmapped() const { return _mipmapped; }
    bool isCompressed() const { return _compressed; }

    // Binds this texture to its target and records it as the bound one.
    void bind();

    // For code that calls glBindTexture itself (video frames, glyph
    // atlases): records what it bound on the active unit, so the next
    // sampler bind is not skipped on the strength of a stale record.
    static void noteBinding(GLenum type, GLuint handle);

    // glActiveTexture through the engine, which keeps one record per unit.
    // Code that switches units itself must switch back to unit 0, or come
    // through here.
    static void activateUnit(unsigned int unit);

private:
    Texture();
    ~Texture() override;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    void generateMipmaps();
    // A new GL texture object, bound for uploads, with its minification filter.
    static GLuint newTextureObject(GLenum type, GLenum minFilter);
    static Texture* wrap(GLuint handle, GLenum format, GLenum type, unsigned int width, unsigned int height,
                         GLenum minFilter, bool compressed, bool mipmapped);
    static void bindRecorded(GLenum type, GLuint handle);
    static void restoreBinding();
    static GLubyte* readCompressedPVRTC(const char* path, Stream* stream, GLsizei* width,
                                        GLsizei* height, GLenum* format, unsigned int* levels,
                                        unsigned int* faceCount, GLenum* faces, size_t* dataSize);
    static GLubyte* readCompressedPVRTCLegacy(const char* path, Stream* stream, GLsizei* width,
                                              GLsizei* height, GLenum* format, unsigned int* levels,
                                              unsigned int* faceCount, GLenum* faces, size_t* dataSize);

    std::string _path;
    GLuint _handle;
    GLenum _format;
    GLenum _type;
    unsigned int _width;
    unsigned int _height;
    bool _mipmapped;
    bool _cached;
    bool _compressed;
    GLenum _wrapS;
    GLenum _wrapT;
    GLenum _wrapR;
    GLenum _minFilter;
    GLenum _magFilter;
};

}  // namespace gameplay
