// A linked GLSL program with tables of its active attributes and uniforms.
// Effects come from shader files (cached by both paths and the defines;
// "#include" expanded; a failing compile leaves the expanded text in
// "<shader>.err") or from source strings. Every source is preceded by a
// "#define" block from the configuration's graphics "shaderDefines" and
// the effect's own defines. Main thread only (GL).
#pragma once

#include <map>
#include <string>

#include "graphics/OpenGL.h"
#include "core/Ref.h"
#include "graphics/Texture.h"

namespace gameplay {

class Effect;
class Matrix;
class Vector2;
class Vector3;
class Vector4;

class Uniform {
public:
    const char* getName() const { return _name.c_str(); }
    GLenum getType() const { return _type; }
    GLint getLocation() const { return _location; }
    // The first texture unit of a sampler uniform; 0 for others.
    unsigned int getIndex() const { return _index; }
    Effect* getEffect() const { return _effect; }

private:
    friend class Effect;
    Uniform() : _location(-1), _type(0), _index(0), _effect(nullptr) {}

    std::string _name;
    GLint _location;
    GLenum _type;
    unsigned int _index;
    Effect* _effect;
};

class Effect : public Ref {
public:
    // The cached effect for these paths and defines with one more
    // reference, or a new one. Unreadable shaders and failed compiles or
    // links are fatal. Defines are ";"-separated ("A;B;NAME VALUE").
    static Effect* createFromFile(const char* vshPath, const char* fshPath, const char* defines = nullptr);
    // Not cached, no includes, no ".err" file.
    static Effect* createFromSource(const char* vshSource, const char* fshSource, const char* defines = nullptr);

    const char* getId() const { return _id.c_str(); }
    GLuint getProgram() const { return _program; }

    // -1 when the effect has no active attribute of that name.
    GLint getVertexAttribute(const char* name) const;

    // The uniform of that name; an element of an array uniform ("name[2]")
    // is made and kept on first request; null when there is none.
    Uniform* getUniform(const char* name) const;
    // In name order; null past the end.
    Uniform* getUniform(unsigned int index) const;
    unsigned int getUniformCount() const { return static_cast<unsigned int>(_uniforms.size()); }

    void setValue(Uniform* uniform, float value);
    void setValue(Uniform* uniform, const float* values, unsigned int count = 1);
    void setValue(Uniform* uniform, int value);
    void setValue(Uniform* uniform, const int* values, unsigned int count = 1);
    void setValue(Uniform* uniform, const Matrix& value);
    void setValue(Uniform* uniform, const Matrix* values, unsigned int count = 1);
    void setValue(Uniform* uniform, const Vector2* values, unsigned int count = 1);
    void setValue(Uniform* uniform, const Vector3& value);
    void setValue(Uniform* uniform, const Vector3* values, unsigned int count = 1);
    void setValue(Uniform* uniform, const Vector4* values, unsigned int count = 1);
    // Activates the uniform's texture unit, binds the sampler there.
    void setValue(Uniform* uniform, Texture::Sampler* sampler);
    // Units index .. index + count - 1; at most 32 samplers (more are
    // dropped with a warning).
    void setValue(Uniform* uniform, Texture::Sampler* const* values, unsigned int count);

    // Makes the program current.
    void bind();

    // The effect last bound, or null.
    static Effect* getCurrentEffect();

private:
    explicit Effect(GLuint program);
    ~Effect() override;
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    static Effect* createFromSource(const char* vshPath, const char* vshSource, const char* fshPath,
                                    const char* fshSource, const char* defines);

    GLuint _program;
    std::string _id;
    std::map<std::string, GLint> _vertexAttributes;
    mutable std::map<std::string, Uniform*> _uniforms;
};

}  // namespace gameplay
