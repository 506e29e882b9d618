// Effects: the cache key, the defines block, "#include" expansion, the
// ".err" dump of a failed compile, uniform and attribute tables, and the
// vertex attribute bindings made from them.
#include <gtest/gtest.h>

#include "graphics/Effect.h"
#include "game/GameLink.h"
#include "GraphicsTestSupport.h"
#include "core/Properties.h"
#include "graphics/VertexAttributeBinding.h"
#include "graphics/VertexFormat.h"
#include "support/GlContext.h"

using gameplay::Effect;
using gameplay::Uniform;
using gameplay::VertexFormat;
using gfxtest::engineMessage;
using gfxtest::engineMessageWith;

namespace {

// The smallest pair of shaders that link; reused by most tests below.
const char* const kVertex = "attribute vec4 a_position;\nvoid main() { gl_Position = a_position; }\n";
const char* const kFragment = "void main() { gl_FragColor = vec4(1.0); }\n";

// Every shader text handed to GL, the parts joined.
std::vector<std::string> sources;
// Filled from the hook in the fixture; recordShaderSource forwards each call to it so compiling
// still happens.
PFNGLSHADERSOURCEPROC realShaderSource = nullptr;
// Joins the parts as GL reads them: a null lengths array or a negative length means the part is
// null-terminated.
void GLAPIENTRY recordShaderSource(GLuint shader, GLsizei count, const GLchar* const* parts, const GLint* lengths)
{
    std::string text;
    for (GLsizei i = 0; i < count; ++i)
        text += lengths && lengths[i] >= 0 ? std::string(parts[i], lengths[i]) : std::string(parts[i]);
    sources.push_back(text);
    realShaderSource(shader, count, parts, lengths);
}

// Owned by the fixture, which deletes it in its destructor; currentConfig hands it to the engine
// through GameLink.
gameplay::Properties* config = nullptr;
gameplay::Properties* currentConfig()
{
    return config;
}

// gl is declared first, so the context is built before hook reads __glewShaderSource; folder gives
// each test its own files.
class EffectTest : public testing::Test {
protected:
    // Replaces the shader-source entry point with recordShaderSource for the test's lifetime.
    EffectTest() : hook(__glewShaderSource, &recordShaderSource)
    {
        realShaderSource = hook.original();
        // sources is global, so it is emptied for every test.
        sources.clear();
    }
    ~EffectTest() override
    {
        // The link is removed before the config is deleted, so the engine can no longer reach a
        // freed Properties.
        gameplay::GameLink::install(nullptr, nullptr);
        delete config;
        config = nullptr;
    }

    // Writes and parses game.config, then installs the link; a failing ASSERT_NE returns only from
    // configure, not from the test.
    void configure(const std::string& text)
    {
        folder.write("game.config", text);
        config = gameplay::Properties::create("game.config");
        ASSERT_NE(config, nullptr);
        gameplay::GameLink::install(&currentConfig, nullptr);
    }

    GlContext gl;
    gfxtest::ScratchFolder folder;
    gfxtest::GlHook<PFNGLSHADERSOURCEPROC> hook;
};

}  // namespace

// The cache key is the two paths and the defines joined by ';', so no defines and empty defines
// share "a;b;" while "X" gives "a;b;X".
TEST_F(EffectTest, FileEffectsAreSharedByPathsAndDefines)
{
    folder.write("a", kVertex);
    folder.write("b", kFragment);
    Effect* plain = Effect::createFromFile("a", "b");
    Effect* again = Effect::createFromFile("a", "b");
    Effect* emptyDefines = Effect::createFromFile("a", "b", "");
    Effect* withX = Effect::createFromFile("a", "b", "X");
    EXPECT_EQ(plain, again);
    EXPECT_EQ(plain, emptyDefines);
    EXPECT_NE(plain, withX);
    // Three handles to one effect: three references.
    EXPECT_EQ(plain->getRefCount(), 3u);
    EXPECT_STREQ(plain->getId(), "a;b;");
    EXPECT_STREQ(withX->getId(), "a;b;X");
    // Each program sends one vertex and one fragment text to GL.
    EXPECT_EQ(sources.size(), 4u);  // two programs compiled, not four

    Effect* fromSource = Effect::createFromSource(kVertex, kFragment);
    // Effects from strings have an empty id and are never shared, so the same texts make two
    // programs.
    EXPECT_STREQ(fromSource->getId(), "");
    Effect* otherSource = Effect::createFromSource(kVertex, kFragment);
    EXPECT_NE(fromSource, otherSource);
    fromSource->release();
    otherSource->release();

    withX->release();
    plain->release();
    again->release();
    emptyDefines->release();
    // Destroyed, it left the cache: the files are compiled again.
    Effect* reloaded = Effect::createFromFile("a", "b");
    EXPECT_EQ(reloaded->getRefCount(), 1u);
    // Traced: 4 from the file effects, 2 each for the two source effects, and 2 for the recompiled
    // file pair make 10.
    EXPECT_EQ(sources.size(), 10u);
    reloaded->release();
}

TEST_F(EffectTest, ConfiguredDefinesComeFirstThenTheEffectsThenTheShader)
{
    // The config's "A;B" is split on ';' into one #define each.
    configure("graphics\n{\n    shaderDefines = A;B\n}\n");
    folder.write("v.vert", kVertex);
    folder.write("f.frag", kFragment);
    // "SCALE 2" keeps its space, giving "#define SCALE 2"; config defines precede the effect's.
    Effect* effect = Effect::createFromFile("v.vert", "f.frag", "C;SCALE 2");
    ASSERT_EQ(sources.size(), 2u);
    const std::string block = "#define A\n#define B\n#define C\n#define SCALE 2\n";
    // Each file text follows the block and a blank line and gains a trailing newline.
    EXPECT_EQ(sources[0], block + "\n" + kVertex + "\n");
    EXPECT_EQ(sources[1], block + "\n" + kFragment + "\n");
    effect->release();

    // The same block precedes sources given as strings, which are not
    // expanded or extended.
    sources.clear();
    Effect* fromSource = Effect::createFromSource(kVertex, kFragment, "C");
    // Source strings get the same block and blank line but no trailing newline.
    EXPECT_EQ(sources[0], "#define A\n#define B\n#define C\n\n" + std::string(kVertex));
    fromSource->release();
}

TEST_F(EffectTest, ValuedDefineReachesTheShader)
{
    // Would not link if SCALE were not defined before the text.
    const char* fragment = "void main() { gl_FragColor = vec4(SCALE); }\n";
    // With SCALE defined as 0.5, vec4(SCALE) compiles and the program links, so it is nonzero.
    Effect* effect = Effect::createFromSource(kVertex, fragment, "SCALE 0.5");
    EXPECT_NE(effect->getProgram(), 0u);
    effect->release();
    // sources[0] is the vertex text; it must begin with the define and the blank line.
    EXPECT_EQ(sources[0].rfind("#define SCALE 0.5\n\n", 0), 0u);
}

TEST_F(EffectTest, IncludesResolveAgainstTheIncludingFile)
{
    // more.glsl is named from lib/common.glsl, so it must resolve in lib/, not beside main.vert.
    folder.write("res/shaders/lib/more.glsl", "float more() { return 1.0; }\n");
    folder.write("res/shaders/lib/common.glsl", "#include \"more.glsl\"\nfloat twice() { return 2.0 * more(); }\n");
    folder.write("res/shaders/main.vert",
                 "#include \"lib/common.glsl\"\n"
                 "attribute vec4 a_position;\nvoid main() { gl_Position = a_position * twice(); }\n");
    folder.write("res/shaders/main.frag", kFragment);
    Effect* effect = Effect::createFromFile("res/shaders/main.vert", "res/shaders/main.frag");
    // Each include is replaced by the included text plus an extra newline; the leading "\n" below
    // is the empty defines block's separator.
    const std::string expanded = "float more() { return 1.0; }\n\nfloat twice() { return 2.0 * more(); }\n\n"
                                 "attribute vec4 a_position;\nvoid main() { gl_Position = a_position * twice(); }\n";
    EXPECT_EQ(sources[0], "\n" + expanded + "\n");
    effect->release();
}

TEST_F(EffectTest, BrokenIncludesAreFatal)
{
    struct Case {
        const char* name;
        const char* text;
        std::string message;
    };
    // Three cycles: a file including itself, two including each other, and a self-include spelt
    // with "./".
    folder.write("s/self.glsl", "#include \"self.glsl\"\n");
    folder.write("s/ping.glsl", "#include \"pong.glsl\"\n");
    folder.write("s/pong.glsl", "#include \"ping.glsl\"\n");
    folder.write("s/deep.glsl", "#include \"./deep.glsl\"\n");
    const std::vector<Case> cases = {
        {"no_quote", "#include <lib.glsl>\n", engineMessage("gameplay::replaceIncludes",
                                                            "Compile failed for shader 's/no_quote' missing leading \".")},
        {"one_quote", "#include \"lib.glsl\n", engineMessage("gameplay::replaceIncludes",
                                                             "Compile failed for shader 's/one_quote' missing trailing \".")},
        {"no_file", "#include \"absent.glsl\"\n",
         engineMessage("gameplay::replaceIncludes", "Compile failed for shader 's/no_file' invalid filepath.")},
        // Cycles end with a message instead of exhausting the stack.
        {"self", "#include \"self.glsl\"\n", engineMessageWith("gameplay::replaceIncludes", "cycle through 's/self.glsl'")},
        {"indirect", "#include \"ping.glsl\"\n",
         engineMessageWith("gameplay::replaceIncludes", "cycle through 's/ping.glsl'")},
        {"respelled", "#include \"deep.glsl\"\n", engineMessageWith("gameplay::replaceIncludes", "cycle through")},
    };
    folder.write("f.frag", kFragment);
    // Each case runs in its own death-test child, so every fatal exit is checked separately.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string("s/") + c.name;
        folder.write(path, c.text);
        EXPECT_EXIT(Effect::createFromFile(path.c_str(), "f.frag"), testing::ExitedWithCode(255), c.message);
    }
}

TEST_F(EffectTest, FailedCompileLeavesTheExpandedTextInAnErrFile)
{
    // The err file must show neither FROM_CONFIG nor X, only the text with includes expanded.
    configure("graphics\n{\n    shaderDefines = FROM_CONFIG\n}\n");
    folder.write("res/shaders/lib/broken.glsl", "this is not glsl;\n");
    folder.write("res/shaders/bad.vert", "#include \"lib/broken.glsl\"\nvoid main() {}\n");
    folder.write("res/shaders/good.frag", kFragment);
    EXPECT_EXIT(Effect::createFromFile("res/shaders/bad.vert", "res/shaders/good.frag", "X"),
                testing::ExitedWithCode(255),
                engineMessageWith("gameplay::Effect::createFromSource",
                                  "Compile failed for vertex shader 'res/shaders/bad.vert' with error '"));
    // Includes replaced, no defines block.
    EXPECT_EQ(folder.read("res/shaders/bad.vert.err"), "this is not glsl;\n\nvoid main() {}\n\n");

    folder.write("res/shaders/good.vert", kVertex);
    folder.write("res/shaders/bad.frag", "void main() { nonsense }\n");
    // A failed fragment shader names its path in parentheses, unlike the quoted form for vertex
    // shaders.
    EXPECT_EXIT(Effect::createFromFile("res/shaders/good.vert", "res/shaders/bad.frag"), testing::ExitedWithCode(255),
                engineMessageWith("gameplay::Effect::createFromSource",
                                  "Compile failed for fragment shader (res/shaders/bad.frag): "));
    EXPECT_EQ(folder.read("res/shaders/bad.frag.err"), "void main() { nonsense }\n\n");
    // Only the shader that failed leaves an err file.
    EXPECT_FALSE(folder.exists("res/shaders/good.vert.err"));
}

TEST_F(EffectTest, FailedSourceCompileNamesTheSourceAndWritesNoFile)
{
    // From a string, the message quotes the source text where a path would go.
    EXPECT_EXIT(Effect::createFromSource("void main() { oops }", kFragment), testing::ExitedWithCode(255),
                engineMessageWith("gameplay::Effect::createFromSource",
                                  "Compile failed for vertex shader 'void main() { oops }' with error '"));
    // Nothing is written for a source compile, so the folder stays empty.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    EXPECT_EXIT(Effect::createFromSource(kVertex, "varying vec4 missing;\nvoid main() { gl_FragColor = missing; }\n"
                                                  "float main2;\nvoid main() {}\n"),
                testing::ExitedWithCode(255),
                engineMessageWith("gameplay::Effect::createFromSource", "Compile failed for fragment shader ("));
}

TEST_F(EffectTest, UniformTablesNameArraysBareAndNumberSamplerUnits)
{
    const char* fragment =
        "uniform sampler2D u_single;\nuniform sampler2D u_many[4];\nuniform vec4 u_colors[5];\n"
        "void main() {\n"
        "  vec4 c = texture2D(u_single, vec2(0.0)) + u_colors[0] + u_colors[4];\n"
        "  for (int i = 0; i < 4; ++i) c += texture2D(u_many[i], vec2(0.0));\n"
        "  gl_FragColor = c;\n}\n";
    Effect* effect = Effect::createFromSource(kVertex, fragment);

    Uniform* colors = effect->getUniform("u_colors");
    ASSERT_NE(colors, nullptr);
    EXPECT_EQ(colors->getType(), static_cast<GLenum>(GL_FLOAT_VEC4));
    // Counted before the element lookup, which adds an entry.
    const unsigned int count = effect->getUniformCount();

    // Asking for one element of an array makes a new Uniform with its own location; asking again
    // returns the same one, and the count grows by one.
    Uniform* third = effect->getUniform("u_colors[3]");
    ASSERT_NE(third, nullptr);
    EXPECT_STREQ(third->getName(), "u_colors[3]");
    EXPECT_EQ(third->getType(), static_cast<GLenum>(GL_FLOAT_VEC4));
    EXPECT_EQ(third->getLocation(), glGetUniformLocation(effect->getProgram(), "u_colors[3]"));
    EXPECT_NE(third->getLocation(), colors->getLocation());
    EXPECT_EQ(effect->getUniform("u_colors[3]"), third);
    EXPECT_EQ(effect->getUniformCount(), count + 1);
    // An index past the array's 5 elements and an unknown name both give null.
    EXPECT_EQ(effect->getUniform("u_colors[9]"), nullptr);
    EXPECT_EQ(effect->getUniform("u_absent"), nullptr);

    // Units in GL's enumeration order: the single one and the four of the
    // array share no unit.
    const unsigned int single = effect->getUniform("u_single")->getIndex();
    const unsigned int many = effect->getUniform("u_many")->getIndex();
    // Traced: if u_single comes first it takes unit 0 and the array units 1 to 4; if the array
    // comes first it takes 0 to 3 and u_single gets 4.
    EXPECT_TRUE((single == 0 && many == 1) || (many == 0 && single == 4)) << single << " " << many;
    // A non-sampler uniform gets index 0 here.
    EXPECT_EQ(colors->getIndex(), 0u);

    // By index: name order, null past the end.
    EXPECT_STREQ(effect->getUniform(0u)->getName(), "u_colors");
    EXPECT_EQ(effect->getUniform(effect->getUniformCount()), nullptr);
    effect->release();
}

TEST_F(EffectTest, VertexBindingPointsOnlyTheAttributesTheEffectHas)
{
    // Traced: 3 + 4 + 2 floats are 9 floats of 4 bytes, a 36-byte vertex.
    const VertexFormat::Element elements[] = {{VertexFormat::POSITION, 3},
                                              {VertexFormat::COLOR, 4},
                                              {VertexFormat::TEXCOORD0, 2}};
    const VertexFormat format(elements, 3);
    EXPECT_EQ(format.getVertexSize(), 36u);
    EXPECT_EQ(format.getElementCount(), 3u);

    const char* vertex = "attribute vec3 a_position;\nattribute vec2 a_texCoord;\nvarying vec2 v;\n"
                         "void main() { v = a_texCoord; gl_Position = vec4(a_position, 1.0); }\n";
    const char* fragment = "varying vec2 v;\nvoid main() { gl_FragColor = vec4(v, 0.0, 1.0); }\n";
    Effect* effect = Effect::createFromSource(vertex, fragment);
    // An attribute the program lacks reports -1.
    EXPECT_EQ(effect->getVertexAttribute("a_color"), -1);

    // Room for two 36-byte vertices.
    unsigned char vertices[36 * 2];
    auto* binding = gameplay::VertexAttributeBinding::create(format, vertices, effect);
    // The binding holds its own reference to the effect until released.
    EXPECT_EQ(effect->getRefCount(), 2u);
    GLint slots = 0;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &slots);
    int enabled = 0;
    for (GLint slot = 0; slot < slots; ++slot)
        enabled += binding->getAttribute(slot).enabled;
    // Only position and texture coordinate are enabled; the colour element has no matching
    // attribute.
    EXPECT_EQ(enabled, 2);
    const auto& position = binding->getAttribute(effect->getVertexAttribute("a_position"));
    const auto& texCoord = binding->getAttribute(effect->getVertexAttribute("a_texCoord"));
    EXPECT_EQ(position.pointer, vertices);
    EXPECT_EQ(position.size, 3);
    EXPECT_EQ(position.stride, 36);
    // Traced: the texture coordinate starts after 12 bytes of position and 16 of colour, at 28.
    EXPECT_EQ(texCoord.pointer, vertices + 28);
    EXPECT_EQ(texCoord.size, 2);
    EXPECT_EQ(texCoord.stride, 36);
    binding->release();
    EXPECT_EQ(effect->getRefCount(), 1u);
    effect->release();

    // The first texture coordinate also binds to "a_texCoord0".
    const char* numbered = "attribute vec4 a_position;\nattribute vec2 a_texCoord0;\nvarying vec2 v;\n"
                           "void main() { v = a_texCoord0; gl_Position = a_position; }\n";
    Effect* second = Effect::createFromSource(numbered, fragment);
    auto* secondBinding = gameplay::VertexAttributeBinding::create(format, vertices, second);
    EXPECT_EQ(secondBinding->getAttribute(second->getVertexAttribute("a_texCoord0")).pointer, vertices + 28);
    secondBinding->release();
    second->release();
}

TEST_F(EffectTest, SamplerArraysBindAtMost32Units)
{
    // The array has 4 elements, but 40 samplers are passed below to exceed the 32-unit limit.
    const char* fragment = "uniform sampler2D u_many[4];\nvoid main() { gl_FragColor = texture2D(u_many[0], vec2(0.0))"
                           " + texture2D(u_many[3], vec2(0.0)); }\n";
    Effect* effect = Effect::createFromSource(kVertex, fragment);
    const unsigned char pixel[4] = {1, 2, 3, 4};
    gameplay::Texture* texture = gameplay::Texture::create(GL_RGBA, 1, 1, pixel);
    std::vector<gameplay::Texture::Sampler*> samplers(40);
    for (auto*& sampler : samplers)
        sampler = gameplay::Texture::Sampler::create(texture);

    effect->bind();
    testing::internal::CaptureStderr();
    // A warning names the array and the limit, and only the first 32 samplers get units.
    effect->setValue(effect->getUniform("u_many"), samplers.data(), 40);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("gameplay::Effect::setValue -- Sampler array 'u_many' has 40 samplers; only the first 32 are "
                       "bound."),
              std::string::npos)
        << log;
    GLint bound = 0;
    // Unit 31 holding the texture shows the 32nd sampler was bound.
    glActiveTexture(GL_TEXTURE31);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), texture->getHandle());
    // Makes unit 0 active again after the check.
    gameplay::Texture::activateUnit(0);

    for (auto* sampler : samplers)
        sampler->release();
    texture->release();
    effect->release();
}
