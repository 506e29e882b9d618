/*
 * Builds GL shader programs from source text or files and wraps each one as an Effect that records
 * the program's active attributes and uniforms. Effects built from files are shared through a
 * cache keyed by both paths and the defines; each hit adds a reference, and an effect removes its
 * own key when it is destroyed. Every source gets a "#define" block from the configuration and the
 * caller, and file sources also have their "#include" directives expanded. Compile and link
 * failures are fatal. The setValue calls act on whatever program GL is currently using, so bind
 * the effect first.
 */
#include "graphics/Effect.h"

#include <algorithm>
#include <memory>

#include "core/Base.h"
#include "core/FileSystem.h"
#include "game/GameLink.h"
#include "math/Matrix.h"
#include "core/Properties.h"
#include "math/Vector2.h"
#include "math/Vector3.h"
#include "math/Vector4.h"

namespace gameplay {

namespace {

// Effects by "vertex;fragment;defines"; each removes its own entry, also
// one a program's holder releases in the exit handlers after a fatal end,
// so the map is never destroyed.
std::map<std::string, Effect*>& cache()
{
    static std::map<std::string, Effect*>* effects = new std::map<std::string, Effect*>();
    return *effects;
}

// The effect last bound through bind; the destructor clears it, and unbinds GL, when that effect
// is destroyed.
Effect* currentEffect = nullptr;

// The system's words for a shader file that cannot be read, said with the
// fatal error that names it.
std::string whyUnreadable(const char* path)
{
    const std::string why = FileSystem::whyUnreadable(path);
    // An empty reason from the file system falls back to a generic phrase.
    return std::string(path) + ": " + (why.empty() ? "it cannot be read" : why);
}

// Deeper than this an "#include" chain is taken for a cycle spelled with
// different paths ("a" -> "./a" -> "././a" ...).
constexpr size_t kMaxIncludeDepth = 32;

// Joins the configured "graphics" shaderDefines and the caller's defines with ';', configured
// first, then puts each ';'-separated entry on its own "#define" line. For example, "A;B 2" with
// nothing configured gives "#define A\n#define B 2\n". When both are empty the block is empty.
std::string definesBlock(const char* defines)
{
    std::string list;
    if (Properties* config = GameLink::getConfig()) {
        if (Properties* graphics = config->getNamespace("graphics", true, true)) {
            const char* configured = graphics->getString("shaderDefines", nullptr);
            if (configured && *configured)
                list = configured;
        }
    }
    if (defines && *defines) {
        if (!list.empty())
            list += ';';
        list += defines;
    }
    if (list.empty())
        return std::string();
    std::string block = "#define ";
    for (char c : list) {
        if (c == ';')
            block += "\n#define ";
        else
            block += c;
    }
    block += '\n';
    return block;
}

// Sizes the buffer from the log length the driver reports, using 4096 when it reports none, and
// forces a terminator into the last byte.
std::string infoLog(GLuint object, bool program)
{
    GLint length = 0;
    if (program)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0)
        length = 4096;
    std::vector<char> log(static_cast<size_t>(length), '\0');
    if (program)
        glGetProgramInfoLog(object, length, nullptr, log.data());
    else
        glGetShaderInfoLog(object, length, nullptr, log.data());
    log.back() = '\0';
    return log.data();
}

void writeErrorFile(const char* shaderPath, const std::string& text)
{
    // Writes the expanded text that failed to compile next to the shader as "<path>.err"; when the
    // file cannot be opened for writing, nothing is written.
    const std::string path = std::string(shaderPath) + ".err";
    std::unique_ptr<Stream> stream(FileSystem::open(path.c_str(), FileSystem::WRITE));
    if (stream && stream->canWrite())
        stream->write(text.c_str(), 1, text.size());
}

}  // namespace

// Appends `source` to `out` with every "#include "file"" replaced by the
// file's own expanded text; paths are relative to the including file.
// `chain` holds the files being expanded, so a cycle is reported, not
// followed until the stack runs out.
static void replaceIncludes(const char* filepath, const std::string& source, std::string& out,
                            std::vector<std::string>& chain)
{
    // The including file's directory with its trailing slash, or empty when the path has no slash,
    // so "shaders/a.vert" resolves "b.h" to "shaders/b.h".
    const std::string directory = [&] {
        const std::string path = filepath;
        const size_t slash = path.rfind('/');
        return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    }();

    size_t position = 0;
    while (position < source.size()) {
        const size_t directive = source.find("#include", position == 0 ? 0 : position + 1);
        if (directive == std::string::npos) {
            out.append(source, position, std::string::npos);
            return;
        }
        out.append(source, position, directive - position);
        const size_t open = source.find('"', directive + 8);
        if (open == std::string::npos)
            ENGINE_FATAL("Compile failed for shader '%s' missing leading \".", filepath);
        const size_t close = source.find('"', open + 1);
        if (close == std::string::npos)
            ENGINE_FATAL("Compile failed for shader '%s' missing trailing \".", filepath);

        // The quoted text is appended to the directory without normalising the path, which is why
        // the depth limit backs up the chain check.
        const std::string includePath = directory + source.substr(open + 1, close - open - 1);
        if (std::find(chain.begin(), chain.end(), includePath) != chain.end() || chain.size() >= kMaxIncludeDepth)
            ENGINE_FATAL("Compile failed for shader '%s': \"#include\" cycle through '%s'.", filepath,
                     includePath.c_str());
        if (!FileSystem::fileExists(includePath.c_str()))
            ENGINE_FATAL("Compile failed for shader '%s' invalid filepath.", filepath);
        int length = 0;
        std::unique_ptr<char[]> included(FileSystem::readAll(includePath.c_str(), &length));
        // A file stays on the chain only while its own text is expanded, so the same file may be
        // included twice in a row but not from inside itself.
        chain.push_back(includePath);
        replaceIncludes(includePath.c_str(), std::string(included.get(), static_cast<size_t>(length)), out, chain);
        chain.pop_back();
        // Scanning resumes after the closing quote; anything after it on the directive's line is
        // kept in the output.
        position = close + 1;
    }
}

Effect::Effect(GLuint program) : _program(program) {}

Effect::~Effect()
{
    // Only effects built from files carry an id, and the cache entry is erased only while it still
    // points at this object.
    if (!_id.empty()) {
        auto found = cache().find(_id);
        if (found != cache().end() && found->second == this)
            cache().erase(found);
    }
    for (auto& entry : _uniforms)
        delete entry.second;
    if (_program) {
        // Unbinds first when this is the current program, so getCurrentEffect never hands out a
        // deleted effect.
        if (currentEffect == this) {
            glUseProgram(0);
            currentEffect = nullptr;
        }
        glDeleteProgram(_program);
    }
}

Effect* Effect::createFromFile(const char* vshPath, const char* fshPath, const char* defines)
{
    // Null defines give the same key as empty defines.
    std::string key = std::string(vshPath) + ';' + fshPath + ';';
    if (defines)
        key += defines;
    auto found = cache().find(key);
    if (found != cache().end()) {
        // A hit returns the shared effect with one more reference; the configuration is not read
        // again, so a changed shaderDefines setting does not reach effects already cached.
        found->second->addRef();
        return found->second;
    }

    if (!FileSystem::fileExists(vshPath)) {
        const FatalContext why(whyUnreadable(vshPath));
        ENGINE_FATAL("Failed to read vertex shader from file '%s'.", vshPath);
    }
    std::unique_ptr<char[]> vshSource(FileSystem::readAll(vshPath));
    if (!FileSystem::fileExists(fshPath)) {
        const FatalContext why(whyUnreadable(fshPath));
        ENGINE_FATAL("Failed to read fragment shader from file '%s'.", fshPath);
    }
    std::unique_ptr<char[]> fshSource(FileSystem::readAll(fshPath));

    Effect* effect = createFromSource(vshPath, vshSource.get(), fshPath, fshSource.get(), defines);
    if (!effect)
        ENGINE_FATAL("Failed to create effect from shaders '%s', '%s'.", vshPath, fshPath);
    // The id is set only here, so effects made directly from source are never cached.
    effect->_id = key;
    cache()[key] = effect;
    return effect;
}

Effect* Effect::createFromSource(const char* vshSource, const char* fshSource, const char* defines)
{
    return createFromSource(nullptr, vshSource, nullptr, fshSource, defines);
}

Effect* Effect::createFromSource(const char* vshPath, const char* vshSource, const char* fshPath,
                                 const char* fshSource, const char* defines)
{
    const std::string block = definesBlock(defines);

    const auto shaderText = [](const char* path, const char* source) {
        // Without a path the source is used as it is, so includes are expanded only for shaders
        // read from files.
        if (!path)
            return std::string(source);
        std::string text;
        std::vector<std::string> chain{path};
        replaceIncludes(path, source, text, chain);
        if (*source)
            text += '\n';
        return text;
    };
    GLuint shaders[2] = {0, 0};
    const GLenum kinds[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
    const char* paths[2] = {vshPath, fshPath};
    const char* sources[2] = {vshSource, fshSource};
    for (int i = 0; i < 2; ++i) {
        const std::string text = shaderText(paths[i], sources[i]);
        // Each stage gets the defines block, a newline and its text, so the block is the same for
        // both stages.
        const GLchar* parts[3] = {block.c_str(), "\n", text.c_str()};
        shaders[i] = glCreateShader(kinds[i]);
        glShaderSource(shaders[i], 3, parts, nullptr);
        glCompileShader(shaders[i]);
        GLint ok = GL_FALSE;
        glGetShaderiv(shaders[i], GL_COMPILE_STATUS, &ok);
        if (ok == GL_TRUE)
            continue;
        const std::string log = infoLog(shaders[i], false);
        // An inline source has no path, so no error file is written and its whole text appears in
        // the message in place of a path.
        if (paths[i])
            writeErrorFile(paths[i], text);
        if (i == 0)
            ENGINE_FATAL("Compile failed for vertex shader '%s' with error '%s'.", paths[i] ? paths[i] : text.c_str(),
                     log.c_str());
        ENGINE_FATAL("Compile failed for fragment shader (%s): %s", paths[i] ? paths[i] : text.c_str(), log.c_str());
    }
    const GLuint vertexShader = shaders[0];
    const GLuint fragmentShader = shaders[1];

    const GLuint program = glCreateProgram();
    glAttachShader(program, vertexShader);
    glAttachShader(program, fragmentShader);
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    // The shaders can be deleted once the program has linked; GL keeps them while they remain
    // attached to the program.
    glDeleteShader(vertexShader);
    glDeleteShader(fragmentShader);
    if (linked != GL_TRUE) {
        const std::string log = infoLog(program, true);
        glDeleteProgram(program);
        ENGINE_FATAL("Linking program failed (%s,%s): %s", vshPath ? vshPath : "NULL", fshPath ? fshPath : "NULL",
                 log.c_str());
    }

    Effect* effect = new Effect(program);

    // Records each active attribute's location by name; a program with no attributes leaves the
    // map empty.
    GLint count = 0, maxLength = 0;
    glGetProgramiv(program, GL_ACTIVE_ATTRIBUTES, &count);
    glGetProgramiv(program, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &maxLength);
    if (count >= 1 && maxLength >= 1) {
        std::vector<GLchar> name(static_cast<size_t>(maxLength) + 1);
        for (GLint i = 0; i < count; ++i) {
            GLint size = 0;
            GLenum type = 0;
            glGetActiveAttrib(program, i, maxLength, nullptr, &size, &type, name.data());
            name[maxLength] = '\0';
            effect->_vertexAttributes[name.data()] = glGetAttribLocation(program, name.data());
        }
    }

    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength);
    if (count >= 1 && maxLength >= 1) {
        std::vector<GLchar> name(static_cast<size_t>(maxLength) + 1);
        unsigned int samplerIndex = 0;
        for (GLint i = 0; i < count; ++i) {
            GLint size = 0;
            GLenum type = 0;
            glGetActiveUniform(program, i, maxLength, nullptr, &size, &type, name.data());
            name[maxLength] = '\0';
            // Array uniforms report names such as "lights[0]"; cutting at the last '[' stores them
            // as "lights".
            if (maxLength >= 4) {
                if (char* bracket = std::strrchr(name.data(), '['))
                    *bracket = '\0';
            }
            Uniform* uniform = new Uniform();
            uniform->_name = name.data();
            uniform->_location = glGetUniformLocation(program, name.data());
            uniform->_type = type;
            uniform->_effect = effect;
            // Samplers take consecutive texture units in uniform order. A sampler2D followed by a
            // samplerCube[3] get units 0 and 1 to 3, so the next sampler starts at unit 4.
            if (type == GL_SAMPLER_2D || type == GL_SAMPLER_CUBE) {
                uniform->_index = samplerIndex;
                samplerIndex += static_cast<unsigned int>(size);
            }
            // When a name repeats, the earlier uniform is deleted and replaced.
            delete effect->_uniforms[uniform->_name];
            effect->_uniforms[uniform->_name] = uniform;
        }
    }
    return effect;
}

GLint Effect::getVertexAttribute(const char* name) const
{
    auto found = _vertexAttributes.find(name);
    // Gives -1 for a name the program does not use, the same value GL gives for an unknown
    // attribute.
    return found == _vertexAttributes.end() ? -1 : found->second;
}

Uniform* Effect::getUniform(const char* name) const
{
    auto found = _uniforms.find(name);
    if (found != _uniforms.end())
        return found->second;

    // A name missing from the map, such as "lights[2]", is looked up in GL. When its base array is
    // known, it is stored as a new uniform with the array's type and is found in the map on later
    // calls.
    const GLint location = glGetUniformLocation(_program, name);
    if (location < 0)
        return nullptr;
    const std::string full = name;
    // The base name is the text before the first '['.
    auto array = _uniforms.find(full.substr(0, full.find('[')));
    if (array == _uniforms.end())
        return nullptr;
    Uniform* element = new Uniform();
    element->_name = full;
    element->_location = location;
    element->_type = array->second->_type;
    element->_effect = const_cast<Effect*>(this);
    _uniforms[full] = element;
    return element;
}

Uniform* Effect::getUniform(unsigned int index) const
{
    // Steps through the map to the entry at that index, so the cost grows with the index.
    if (index >= _uniforms.size())
        return nullptr;
    auto it = _uniforms.begin();
    std::advance(it, index);
    return it->second;
}

void Effect::setValue(Uniform* uniform, float value)
{
    glUniform1f(uniform->_location, value);
}

void Effect::setValue(Uniform* uniform, const float* values, unsigned int count)
{
    glUniform1fv(uniform->_location, static_cast<GLsizei>(count), values);
}

void Effect::setValue(Uniform* uniform, int value)
{
    glUniform1i(uniform->_location, value);
}

void Effect::setValue(Uniform* uniform, const int* values, unsigned int count)
{
    glUniform1iv(uniform->_location, static_cast<GLsizei>(count), values);
}

void Effect::setValue(Uniform* uniform, const Matrix& value)
{
    glUniformMatrix4fv(uniform->_location, 1, GL_FALSE, value.m);
}

void Effect::setValue(Uniform* uniform, const Matrix* values, unsigned int count)
{
    // The array is passed starting at its first element, so it must hold count contiguous
    // matrices.
    glUniformMatrix4fv(uniform->_location, static_cast<GLsizei>(count), GL_FALSE, values[0].m);
}

void Effect::setValue(Uniform* uniform, const Vector2* values, unsigned int count)
{
    glUniform2fv(uniform->_location, static_cast<GLsizei>(count), &values[0].x);
}

void Effect::setValue(Uniform* uniform, const Vector3& value)
{
    glUniform3f(uniform->_location, value.x, value.y, value.z);
}

void Effect::setValue(Uniform* uniform, const Vector3* values, unsigned int count)
{
    glUniform3fv(uniform->_location, static_cast<GLsizei>(count), &values[0].x);
}

void Effect::setValue(Uniform* uniform, const Vector4* values, unsigned int count)
{
    glUniform4fv(uniform->_location, static_cast<GLsizei>(count), &values[0].x);
}

void Effect::setValue(Uniform* uniform, Texture::Sampler* sampler)
{
    // Binds the sampler on the unit given to this uniform when the program was read, then points
    // the uniform at that unit.
    Texture::activateUnit(uniform->_index);
    sampler->bind();
    glUniform1i(uniform->_location, static_cast<GLint>(uniform->_index));
}

void Effect::setValue(Uniform* uniform, Texture::Sampler* const* values, unsigned int count)
{
    // At most 32 units are bound, which keeps the fixed-size unit array in range; any samplers
    // beyond that are dropped with a warning.
    constexpr unsigned int kMaxUnits = 32;
    if (count > kMaxUnits) {
        ENGINE_WARN("Sampler array '%s' has %u samplers; only the first %u are bound.", uniform->getName(), count,
                kMaxUnits);
        count = kMaxUnits;
    }
    GLint units[kMaxUnits];
    for (unsigned int i = 0; i < count; ++i) {
        Texture::activateUnit(uniform->_index + i);
        // A null entry leaves its unit's texture as it was, but its unit number is still sent.
        if (values[i])
            values[i]->bind();
        units[i] = static_cast<GLint>(uniform->_index + i);
    }
    glUniform1iv(uniform->_location, static_cast<GLsizei>(count), units);
}

void Effect::bind()
{
    glUseProgram(_program);
    // Recording the effect lets its destructor tell whether it is the program GL is using.
    currentEffect = this;
}

Effect* Effect::getCurrentEffect()
{
    return currentEffect;
}

}  // namespace gameplay
