// Render state, materials and mesh batches, watched through a recorder of
// the GL state calls they make.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "graphics/Effect.h"
#include "graphics/FrameBuffer.h"
#include "GlCallRecorder.h"
#include "GraphicsTestSupport.h"
#include "graphics/Material.h"
#include "graphics/MaterialParameter.h"
#include "graphics/MeshBatch.h"
#include "graphics/Pass.h"
#include "graphics/RenderState.h"
#include "graphics/Technique.h"
#include "graphics/Texture.h"
#include "graphics/VertexAttributeBinding.h"
#include "support/GlContext.h"

using namespace gameplay;
using gfxtest::engineMessage;
using testing::ElementsAre;

namespace {

// Vertex shader with a position and a texture coordinate attribute, in the same order as kFormat's
// two elements; it passes the coordinate through so the fragment shader can sample u_texture with
// it.
const char* const kVertex =
    "attribute vec3 a_position;\nattribute vec2 a_texCoord;\nvarying vec2 v_texCoord;\n"
    "void main() { v_texCoord = a_texCoord; gl_Position = vec4(a_position, 1.0); }\n";
// One sampler uniform, u_texture, which material() fills; a material that never sets it triggers
// the "value not set" warning tested below.
const char* const kFragment =
    "uniform sampler2D u_texture;\nvarying vec2 v_texCoord;\n"
    "void main() { gl_FragColor = texture2D(u_texture, v_texCoord); }\n";

// Five floats per vertex, three of position and two of texture coordinate, which is why each quad
// is 20 floats and add() is passed 20 for four vertices.
const VertexFormat::Element kElements[] = {{VertexFormat::POSITION, 3}, {VertexFormat::TEXCOORD0, 2}};
const VertexFormat kFormat(kElements, 2);
// Indices of one quad drawn as a four-vertex strip; add() shifts them by the vertices already in
// the batch, as the degenerate-pair test shows with 4 to 7 for the second quad.
const unsigned short kQuad[4] = {0, 1, 2, 3};

// Four vertices of a quad: x, y, z, s, t each.
std::vector<float> quad(float x)
{
    // Positions (x,0), (x,1), (x+1,0), (x+1,1) at z 0 with coordinates (0,0), (0,1), (1,0), (1,1);
    // x shifts each quad, so quads added one after another can be told apart in the batch's vertex
    // buffer.
    return {x, 0, 0, 0, 0, x, 1, 0, 0, 1, x + 1, 0, 0, 1, 0, x + 1, 1, 0, 1, 1};
}

class RenderStateTest : public testing::Test {
protected:
    RenderStateTest()
    {
        // Render state is set up before the effect and texture are made, and the destructor
        // finalizes it only after releasing both.
        RenderState::initialize();
        effect = Effect::createFromSource(kVertex, kFragment);
        const unsigned char pixel[4] = {255, 255, 255, 255};
        // A 1 x 1 opaque white texture, enough to bind and sample.
        texture = Texture::create(GL_RGBA, 1, 1, pixel);
    }
    ~RenderStateTest() override
    {
        texture->release();
        effect->release();
        RenderState::finalize();
    }

    // A material on the test effect whose texture parameter is set.
    Material* material(bool blended)
    {
        // The caller owns the returned reference; batchOf passes it to a batch and releases it
        // there.
        Material* m = Material::create(effect);
        if (blended) {
            // Blend state goes on the material's own state block, so every pass under it sees it
            // unless a lower block sets it, as LowerLevelsOfTheChainWin shows for depth.
            m->getStateBlock()->setBlend(true);
            m->getStateBlock()->setBlendSrc(GL_SRC_ALPHA);
            m->getStateBlock()->setBlendDst(GL_ONE_MINUS_SRC_ALPHA);
        }
        // The creation reference is dropped right after the value is set, so from here on the
        // sampler's lifetime follows the parameter.
        Texture::Sampler* sampler = Texture::Sampler::create(texture);
        m->getParameter("u_texture")->setValue(sampler);
        sampler->release();
        return m;
    }

    MeshBatch* batchOf(Material* m, unsigned int quads)
    {
        // An indexed strip batch with capacity 16 that may grow by 16; the caller's reference to
        // the material is released straight after, leaving deletion of the batch as the only
        // cleanup the tests do.
        MeshBatch* batch = MeshBatch::create(kFormat, GL_TRIANGLE_STRIP, m, true, 16, 16);
        m->release();
        // start() empties the batch; each add() between it and finish() appends one quad's 20
        // floats and 4 indices.
        batch->start();
        for (unsigned int i = 0; i < quads; ++i)
            batch->add(quad(float(i)).data(), 20, 4, kQuad, 4);
        batch->finish();
        return batch;
    }

    // Members are built before the constructor body and destroyed after the destructor body, so
    // the context outlives every GL object made and released there.
    GlContext gl;
    gfxtest::ScratchFolder folder;
    Effect* effect = nullptr;
    Texture* texture = nullptr;
};

}  // namespace

TEST_F(RenderStateTest, SecondDrawWithTheSameStateSendsNoStateCalls)
{
    // One blended quad.
    MeshBatch* batch = batchOf(material(true), 1);
    // The recorder collects GL calls as strings from here on; take() returns those since the last
    // take, so each check sees only the calls of one draw.
    gfxtest::GlCallRecorder recorder;
    batch->draw();
    const std::vector<std::string> first = recorder.take();
    // The first draw also sends other calls, such as the texture bind, so these two are searched
    // for rather than matched as the whole list.
    EXPECT_NE(std::find(first.begin(), first.end(), "glEnable(GL_BLEND)"), first.end());
    EXPECT_NE(std::find(first.begin(), first.end(), "glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)"), first.end());

    // Everything is now in GL as recorded, so the second draw sends only the draw call: 4 indices
    // for one quad.
    batch->draw();
    EXPECT_THAT(recorder.take(), ElementsAre("glDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_SHORT)"));
    delete batch;
}

TEST_F(RenderStateTest, StatesNobodyOverridesAreRestored)
{
    MeshBatch* blended = batchOf(material(true), 1);
    MeshBatch* plain = batchOf(material(false), 1);
    gfxtest::GlCallRecorder recorder;

    // Blend is at its default for the plain batch, so only the texture bind, not yet recorded as
    // bound, and the draw go out.
    plain->draw();
    EXPECT_THAT(recorder.take(), ElementsAre("glBindTexture(GL_TEXTURE_2D, " + std::to_string(texture->getHandle()) + ")",
                                             "glDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_SHORT)"));
    // The texture is now recorded as bound, so only the blend state differs.
    blended->draw();
    EXPECT_THAT(recorder.take(), ElementsAre("glEnable(GL_BLEND)", "glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA)",
                                             "glDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_SHORT)"));
    // glIsEnabled reads the real GL state, not just what the recorder saw.
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    // The plain batch sets no blend state, yet the blending left on by the previous draw is turned
    // off and the function put back to GL_ONE, GL_ZERO, the values the override-bit test treats as
    // defaults.
    plain->draw();
    EXPECT_THAT(recorder.take(), ElementsAre("glDisable(GL_BLEND)", "glBlendFunc(GL_ONE, GL_ZERO)",
                                             "glDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_SHORT)"));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    // Once restored, nothing differs and only the draw is sent.
    plain->draw();
    EXPECT_THAT(recorder.take(), ElementsAre("glDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_SHORT)"));
    delete blended;
    delete plain;
}

TEST_F(RenderStateTest, LowerLevelsOfTheChainWin)
{
    Material* m = material(false);
    // Depth test and depth function are set on the material's block.
    m->getStateBlock()->setDepthTest(true);
    m->getStateBlock()->setDepthFunction(GL_LESS + 1);  // GL_EQUAL
    Pass* pass = m->getTechnique()->getPass(0);
    // The pass's block sets only the depth function.
    pass->getStateBlock()->setDepthFunction(GL_LEQUAL);
    MeshBatch* batch = batchOf(m, 1);
    gfxtest::GlCallRecorder recorder;
    batch->draw();
    // Only calls mentioning depth are kept, dropping texture binds and the draw.
    std::vector<std::string> depth;
    for (const std::string& call : recorder.take())
        if (call.find("Depth") != std::string::npos || call.find("DEPTH") != std::string::npos)
            depth.push_back(call);
    // The material's block is applied before the pass's, so GL ends with the pass's GL_LEQUAL; the
    // depth test enable comes from the material alone, since the pass does not set it.
    EXPECT_THAT(depth, ElementsAre("glEnable(GL_DEPTH_TEST)", "glDepthFunc(514)", "glDepthFunc(GL_LEQUAL)"));
    delete batch;
}

TEST_F(RenderStateTest, OverrideBitsFollowTheDefaults)
{
    RenderState::StateBlock* block = RenderState::StateBlock::create();
    // Values equal to the defaults set no bit: GL_ONE and GL_ZERO for blend source and
    // destination, GL_LESS for the depth function.
    block->setBlendSrc(GL_ONE);
    block->setBlendDst(GL_ZERO);
    EXPECT_EQ(block->getOverrideBits(), 0u);
    // A non-default blend source sets 0x02 and going back to GL_ONE clears it, so the bits follow
    // the current value, not whether a setter was ever called.
    block->setBlendSrc(GL_SRC_ALPHA);
    EXPECT_EQ(block->getOverrideBits(), 0x02u);
    block->setBlendSrc(GL_ONE);
    EXPECT_EQ(block->getOverrideBits(), 0u);
    block->setDepthFunction(GL_LESS);
    EXPECT_EQ(block->getOverrideBits(), 0u);
    block->setDepthFunction(GL_LEQUAL);
    EXPECT_EQ(block->getOverrideBits(), 0x20u);
    // Enabling blend and depth test adds 0x09 on top of the depth function's 0x20; disabling both
    // removes exactly those bits.
    block->setBlend(true);
    block->setDepthTest(true);
    EXPECT_EQ(block->getOverrideBits(), 0x29u);
    block->setBlend(false);
    block->setDepthTest(false);
    EXPECT_EQ(block->getOverrideBits(), 0x20u);
    block->release();
}

TEST_F(RenderStateTest, ParameterProblemsAreWarnedOncePerParameter)
{
    Material* m = material(false);
    // u_missing names no uniform of the effect, yet getParameter still returns a parameter and the
    // float is accepted.
    m->getParameter("u_missing")->setValue(2.0f);
    m->getParameter("u_texture");  // the same parameter as before, still set
    // The same name gives the same object, so a warning remembered by the parameter carries from
    // one draw to the next.
    EXPECT_EQ(m->getParameter("u_missing"), m->getParameter("u_missing"));
    MeshBatch* batch = batchOf(m, 1);
    // Everything written to stderr until GetCapturedStderr is collected; three draws must produce
    // exactly one warning line.
    testing::internal::CaptureStderr();
    batch->draw();
    batch->draw();
    batch->draw();
    const std::string log = testing::internal::GetCapturedStderr();
    const std::string warning =
        "gameplay::MaterialParameter::bind -- Material parameter for uniform 'u_missing' not found in effect: ''.\n";
    EXPECT_EQ(log, warning);
    delete batch;

    // A fresh material whose u_texture parameter is created but never given a value; its reference
    // goes to the batch through batchOf.
    Material* unset = Material::create(effect);
    unset->getParameter("u_texture");
    MeshBatch* second = batchOf(unset, 1);
    testing::internal::CaptureStderr();
    // Two draws, again a single warning.
    second->draw();
    second->draw();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "gameplay::MaterialParameter::bind -- Material parameter value not set for: 'u_texture' in effect: ''.\n");
    delete second;
}

TEST_F(RenderStateTest, SamplerArrayParameterKeepsItsOwnArray)
{
    const char* fragment = "uniform sampler2D u_textures[2];\nvarying vec2 v_texCoord;\n"
                           "void main() { gl_FragColor = texture2D(u_textures[0], v_texCoord)"
                           " + texture2D(u_textures[1], v_texCoord); }\n";
    Effect* arrayEffect = Effect::createFromSource(kVertex, fragment);
    const unsigned char pixel[4] = {1, 2, 3, 4};
    Texture* other = Texture::create(GL_RGBA, 1, 1, pixel);
    // The array is on the heap so it can be deleted right after setValue; first and second keep
    // the pointers for the count checks.
    auto* samplers = new Texture::Sampler*[2]{Texture::Sampler::create(texture), Texture::Sampler::create(other)};
    Texture::Sampler* first = samplers[0];
    Texture::Sampler* second = samplers[1];

    Material* m = Material::create(arrayEffect);
    // With a count, setValue keeps its own copy of the pointers and a reference to each sampler: 2
    // is the creation reference plus the parameter's.
    m->getParameter("u_textures")->setValue(samplers, 2);
    delete[] samplers;  // the caller's array goes; the parameter must not need it
    EXPECT_EQ(first->getRefCount(), 2u);
    MeshBatch* batch = batchOf(m, 1);
    // Element 1 of the array must end up bound on texture unit 1.
    batch->draw();

    GLint bound = 0;
    glActiveTexture(GL_TEXTURE1);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), other->getHandle());
    // Unit 0 is made active again with a raw GL call, as the query above changed it.
    glActiveTexture(GL_TEXTURE0);

    // Replacing the array with a float drops the parameter's references, bringing each count back
    // to 1, so the releases below free the samplers.
    batch->getMaterial()->getParameter("u_textures")->setValue(1.0f);
    EXPECT_EQ(first->getRefCount(), 1u);
    EXPECT_EQ(second->getRefCount(), 1u);
    first->release();
    second->release();
    other->release();
    delete batch;
    arrayEffect->release();
}

TEST_F(RenderStateTest, EachTextureUnitKeepsItsOwnRecordOfWhatIsBound)
{
    const char* fragment = "uniform sampler2D u_first;\nuniform sampler2D u_second;\nvarying vec2 v_texCoord;\n"
                           "void main() { gl_FragColor = texture2D(u_first, v_texCoord)"
                           " + texture2D(u_second, v_texCoord); }\n";
    Effect* twoUnits = Effect::createFromSource(kVertex, fragment);
    const unsigned char pixel[4] = {1, 2, 3, 4};
    Texture* other = Texture::create(GL_RGBA, 1, 1, pixel);
    Texture::Sampler* x = Texture::Sampler::create(texture);
    Texture::Sampler* y = Texture::Sampler::create(other);
    Material* m = Material::create(twoUnits);
    MeshBatch* batch = batchOf(m, 1);
    // Switches units with raw GL calls and reports what GL has bound on that unit.
    const auto boundOn = [](unsigned int unit) {
        GLint bound = 0;
        glActiveTexture(GL_TEXTURE0 + unit);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        return static_cast<GLuint>(bound);
    };
    // A uniform's index is taken as its texture unit here; the two samplers sit on different
    // units.
    const unsigned int first = twoUnits->getUniform("u_first")->getIndex();
    const unsigned int second = twoUnits->getUniform("u_second")->getIndex();

    m->getParameter("u_first")->setValue(x);
    m->getParameter("u_second")->setValue(y);
    batch->draw();
    EXPECT_EQ(boundOn(first), texture->getHandle());
    EXPECT_EQ(boundOn(second), other->getHandle());

    // Swapped: the texture last bound on the other unit must still be bound
    // on this one.
    m->getParameter("u_first")->setValue(y);
    m->getParameter("u_second")->setValue(x);
    // boundOn left GL on another unit behind Texture's back; the unit is set back through
    // Texture::activateUnit before drawing and once more before cleanup.
    Texture::activateUnit(0);
    batch->draw();
    // Each unit must receive the texture last bound on the other; a single record shared by all
    // units would see the handle as already bound and skip one of the binds.
    EXPECT_EQ(boundOn(first), other->getHandle());
    EXPECT_EQ(boundOn(second), texture->getHandle());
    Texture::activateUnit(0);

    delete batch;
    x->release();
    y->release();
    other->release();
    twoUnits->release();
}

TEST_F(RenderStateTest, SamplerSendsOnlyWhatChanged)
{
    Texture::Sampler* sampler = Texture::Sampler::create(texture);
    // Records that nothing is bound to GL_TEXTURE_2D, so the first bind must send glBindTexture.
    Texture::noteBinding(GL_TEXTURE_2D, 0);
    // Only the minifying filter and the S wrap differ from the texture's recorded parameters;
    // magnifying GL_LINEAR and T GL_REPEAT already match, so just two glTexParameteri calls are
    // expected.
    sampler->setFilterMode(GL_NEAREST, GL_LINEAR);
    sampler->setWrapMode(GL_CLAMP_TO_EDGE, GL_REPEAT);
    gfxtest::GlCallRecorder recorder;
    sampler->bind();
    const std::string handle = std::to_string(texture->getHandle());
    EXPECT_THAT(recorder.take(), ElementsAre("glBindTexture(GL_TEXTURE_2D, " + handle + ")",
                                             "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST)",
                                             "glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE)"));
    // Nothing changed since, so a second bind sends nothing.
    sampler->bind();
    EXPECT_TRUE(recorder.take().empty());
    sampler->release();
}

TEST_F(RenderStateTest, IndexedStripsAreJoinedByADegeneratePair)
{
    MeshBatch* batch = batchOf(material(false), 2);
    // Two quads of four vertices each, copied unchanged.
    EXPECT_EQ(batch->getVertexCount(), 8u);
    const std::vector<unsigned short> indices(batch->getIndices(), batch->getIndices() + batch->getIndexCount());
    // The second quad's 0 to 3 become 4 to 7, and the last index of the first strip (3) and the
    // first of the second (4) are repeated between them, giving zero-area triangles: 4 + 2 + 4 =
    // 10 indices.
    EXPECT_THAT(indices, ElementsAre(0, 1, 2, 3, 3, 4, 4, 5, 6, 7));
    const std::vector<float> second = quad(1);
    // Floats 20 to 39 are the second quad's four vertices of five floats each.
    EXPECT_EQ(std::vector<float>(reinterpret_cast<const float*>(batch->getVertices()) + 20,
                                 reinterpret_cast<const float*>(batch->getVertices()) + 40),
              second);
    gfxtest::GlCallRecorder recorder;
    batch->draw();
    // All 10 indices go out in one draw call.
    EXPECT_THAT(recorder.take(), testing::Contains("glDrawElements(GL_TRIANGLE_STRIP, 10, GL_UNSIGNED_SHORT)"));

    // Started again, the batch is empty and draws nothing.
    batch->start();
    batch->finish();
    batch->draw();
    EXPECT_TRUE(recorder.take().empty());
    delete batch;
}

TEST_F(RenderStateTest, GrowingKeepsContentsAndRepointsTheAttributes)
{
    Material* m = material(false);
    // Capacity 2, growth 3; a strip's vertex capacity is its capacity plus two, so 2 gives 4, room
    // for one quad.
    MeshBatch* batch = MeshBatch::create(kFormat, GL_TRIANGLE_STRIP, m, true, 2, 3);
    m->release();
    EXPECT_EQ(batch->getVertexCapacity(), 4u);
    batch->start();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(batch->add(quad(float(i)).data(), 20, 4, kQuad, 4));
    EXPECT_EQ(batch->getCapacity(), 14u);  // 2, then 2 + 3 + 3 + 3 + 3 for 12 vertices and 14 indices
    // The first quad's data must survive every reallocation.
    EXPECT_EQ(std::vector<float>(reinterpret_cast<const float*>(batch->getVertices()),
                                 reinterpret_cast<const float*>(batch->getVertices()) + 20),
              quad(0));
    Pass* pass = m->getTechnique()->getPass(0);
    const GLint position = effect->getVertexAttribute("a_position");
    // The pass's attribute binding must point at the batch's current vertex buffer, not the one it
    // had before growing.
    EXPECT_EQ(pass->getVertexAttributeBinding()->getAttribute(position).pointer, batch->getVertices());
    delete batch;
}

TEST_F(RenderStateTest, FullBatchThatMayNotGrowRefusesAndStaysAsItWas)
{
    Material* m = material(false);
    // Growth 0: the batch may never grow.
    MeshBatch* batch = MeshBatch::create(kFormat, GL_TRIANGLE_STRIP, m, true, 2, 0);
    m->release();
    batch->start();
    ASSERT_TRUE(batch->add(quad(0).data(), 20, 4, kQuad, 4));
    // A second quad needs 8 vertices and only 4 fit; add returns false and counts and capacity
    // stay as after the first quad.
    EXPECT_FALSE(batch->add(quad(1).data(), 20, 4, kQuad, 4));
    EXPECT_EQ(batch->getVertexCount(), 4u);
    EXPECT_EQ(batch->getIndexCount(), 4u);
    EXPECT_EQ(batch->getCapacity(), 2u);
    delete batch;
}

TEST_F(RenderStateTest, IndexedBatchesHoldAtMost65535Vertices)
{
    Material* m = material(false);
    MeshBatch* strip = MeshBatch::create(kFormat, GL_TRIANGLE_STRIP, m, true, 1, 0);
    // For a strip the capacity plus two gives 65535, the most an unsigned short index can name;
    // 65534 would need 65536 indices, so resize prints the message and exits with code 255.
    EXPECT_TRUE(strip->resize(65533));
    EXPECT_EQ(strip->getVertexCapacity(), 65535u);
    EXPECT_EXIT(strip->resize(65534), testing::ExitedWithCode(255),
                engineMessage("gameplay::MeshBatch::resize",
                              "Index capacity is greater than the maximum unsigned short value (65536 > 65535)."));
    // Points need no extra two, so 65535 is the limit itself.
    MeshBatch* points = MeshBatch::create(kFormat, GL_POINTS, m, true, 65535, 0);
    EXPECT_EQ(points->getVertexCapacity(), 65535u);
    EXPECT_EXIT(points->resize(65536), testing::ExitedWithCode(255), "65536 > 65535");
    // Not indexed, the limit does not apply.
    MeshBatch* lines = MeshBatch::create(kFormat, GL_LINES, m, false, 40000, 0);
    EXPECT_EQ(lines->getVertexCapacity(), 80000u);

    EXPECT_EXIT(strip->resize(0), testing::ExitedWithCode(255),
                engineMessage("gameplay::MeshBatch::resize", "Invalid resize capacity (0)."));
    // GL_QUADS, value 7, is refused while the batch is being created, the message coming from
    // resize.
    EXPECT_EXIT(MeshBatch::create(kFormat, GL_QUADS, m, false, 4, 0), testing::ExitedWithCode(255),
                engineMessage("gameplay::MeshBatch::resize", "Unsupported primitive type for mesh batch (7)."));
    m->release();
    delete strip;
    delete points;
    delete lines;
}

TEST_F(RenderStateTest, DefaultFrameBufferWrapsTheWindowsOwn)
{
    // No default frame buffer exists before initialize.
    EXPECT_EQ(FrameBuffer::getDefault(), nullptr);
    FrameBuffer::initialize();
    ASSERT_NE(FrameBuffer::getDefault(), nullptr);
    EXPECT_EQ(FrameBuffer::getCurrent(), FrameBuffer::getDefault());
    // Handle 0 is GL's framebuffer for the window itself.
    EXPECT_EQ(FrameBuffer::getDefault()->getHandle(), 0u);
    EXPECT_GE(FrameBuffer::getMaxRenderTargets(), 1u);
    FrameBuffer::finalize();
    // finalize removes the default again.
    EXPECT_EQ(FrameBuffer::getDefault(), nullptr);
}
