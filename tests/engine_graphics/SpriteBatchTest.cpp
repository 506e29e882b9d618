// Sprite batches, checked by reading back what they draw into a 64 x 64
// colour buffer: position, orientation, tint, blending, clipping, rotation.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "graphics/Effect.h"
#include "game/GameLink.h"
#include "GraphicsTestSupport.h"
#include "math/Rectangle.h"
#include "graphics/RenderState.h"
#include "graphics/SpriteBatch.h"
#include "graphics/Texture.h"
#include "math/Vector2.h"
#include "math/Vector4.h"
#include "support/GlContext.h"

using namespace gameplay;

namespace {

// Side of the square colour buffer the context is made with and the viewport reports.
constexpr int kSize = 64;

// Viewport handed to GameLink::install: the whole 64 x 64 buffer, so one unit of the batch's
// projection is one pixel, as the pixel checks assume.
Rectangle fullViewport()
{
    return Rectangle(0, 0, kSize, kSize);
}

// Counts glCreateProgram calls made through the hook; realCreateProgram must hold the real entry
// point before the hook replaces it, so each call still creates a program.
int programsCreated = 0;
PFNGLCREATEPROGRAMPROC realCreateProgram = nullptr;
GLuint GLAPIENTRY countCreateProgram()
{
    ++programsCreated;
    return realCreateProgram();
}

// Reads a shipped file from the source tree's data folder as raw bytes.
std::string sourceFile(const std::string& relative)
{
    std::ifstream in(std::string(TREMAVEN_SOURCE_DIR) + "/data/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Rgb {
    int r, g, b;
};

// Expected colours in 0 to 255 per channel.
constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255}, kBlack{0, 0, 0};

class SpriteBatchTest : public testing::Test {
protected:
    SpriteBatchTest() : gl(kSize, kSize)
    {
        // The shipped sprite shaders are copied into the scratch folder under the relative paths
        // the tests load them from.
        folder.write("res/shaders/sprite.vert", sourceFile("res/shaders/sprite.vert"));
        folder.write("res/shaders/sprite.frag", sourceFile("res/shaders/sprite.frag"));
        // Top row red, green; bottom row blue, white.
        folder.write("res/quad.png", gfxtest::makePng(2, 2, PNG_COLOR_TYPE_RGB, 8,
                                                      {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}));
        // The viewport provider is installed before any batch is made; the destructor removes it
        // last.
        GameLink::install(nullptr, &fullViewport);
        RenderState::initialize();
        texture = Texture::create("res/quad.png");
        // A black background, so untouched pixels read as kBlack.
        clear(0, 0, 0);
    }
    ~SpriteBatchTest() override
    {
        texture->release();
        RenderState::finalize();
        GameLink::install(nullptr, nullptr);
    }

    SpriteBatch* batch()
    {
        SpriteBatch* b = SpriteBatch::create(texture);
        // Nearest filtering keeps each texel a sharp block; linear filtering would mix
        // neighbouring texels near block edges and break the exact colour checks.
        b->getSampler()->setFilterMode(GL_NEAREST, GL_NEAREST);
        return b;
    }

    void clear(float r, float g, float b)
    {
        glClearColor(r, g, b, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // The colour at (x, y), counted from the top-left corner.
    void expectPixel(int x, int y, Rgb expected, int tolerance = 0)
    {
        // Pixels are read back once and reused; a test that draws again clears pixels first so the
        // next check reads fresh.
        if (pixels.empty())
            pixels = gl.readPixels();
        const unsigned char* p = GlContext::pixelAt(pixels, kSize, kSize, x, y);
        EXPECT_NEAR(p[0], expected.r, tolerance) << "red at " << x << "," << y;
        EXPECT_NEAR(p[1], expected.g, tolerance) << "green at " << x << "," << y;
        EXPECT_NEAR(p[2], expected.b, tolerance) << "blue at " << x << "," << y;
    }

    GlContext gl;
    gfxtest::ScratchFolder folder;
    Texture* texture = nullptr;
    std::vector<unsigned char> pixels;
};

}  // namespace

TEST_F(SpriteBatchTest, DrawsTheTextureWhereAskedTheRightWayUp)
{
    SpriteBatch* b = batch();
    b->start();
    EXPECT_TRUE(b->isStarted());
    // At (16, 8), 32 wide and high, sampling all 2 x 2 texels, so each texel covers 16 x 16
    // pixels: red at x 16 to 31, y 8 to 23, white at x 32 to 47, y 24 to 39.
    b->draw(Rectangle(16, 8, 32, 32), Rectangle(0, 0, 2, 2), Vector4(1, 1, 1, 1));
    b->finish();
    EXPECT_FALSE(b->isStarted());

    expectPixel(24, 16, kRed);
    expectPixel(40, 16, kGreen);
    expectPixel(24, 32, kBlue);
    expectPixel(40, 32, kWhite);
    // Its edges, inside and out.
    expectPixel(16, 8, kRed);
    expectPixel(47, 39, kWhite);
    expectPixel(15, 8, kBlack);
    expectPixel(16, 7, kBlack);
    expectPixel(48, 39, kBlack);
    expectPixel(47, 40, kBlack);
    delete b;
}

TEST_F(SpriteBatchTest, CentredQuadsAndPartsOfTheTexture)
{
    SpriteBatch* b = batch();
    b->start();
    // The green texel only, centred on (32, 32).
    b->draw(32, 32, 0, 16, 16, 0.5f, 1.0f, 1.0f, 0.5f, Vector4(1, 1, 1, 1), true);
    b->finish();
    // Centred on (32, 32) with size 16, the quad covers 24 to 39 on each axis, so 25 and 38 are
    // inside and 23 and 40 just outside; u 0.5 to 1 and v 1 to 0.5 pick the top right texel.
    expectPixel(25, 25, kGreen);
    expectPixel(38, 38, kGreen);
    expectPixel(23, 32, kBlack);
    expectPixel(40, 32, kBlack);
    delete b;
}

TEST_F(SpriteBatchTest, VertexColourTintsTheTexture)
{
    SpriteBatch* b = batch();
    b->start();
    b->draw(Rectangle(0, 0, 32, 32), Rectangle(1, 1, 1, 1), Vector4(1, 0.5f, 0.25f, 1));  // the white texel
    b->draw(Rectangle(32, 0, 32, 32), Rectangle(0, 0, 1, 1), Vector4(0.5f, 1, 1, 1));     // the red one
    b->finish();
    // White times (1, 0.5, 0.25) gives 255, 127.5, 63.75, read back as 128 and 64 within one step;
    // red times 0.5 gives 128, 0, 0.
    expectPixel(16, 16, {255, 128, 64}, 1);
    expectPixel(48, 16, {128, 0, 0}, 1);
    delete b;
}

TEST_F(SpriteBatchTest, BlendsBySourceAlphaUnlessTheStateBlockSaysOtherwise)
{
    clear(0, 0, 1);
    SpriteBatch* b = batch();
    b->start();
    b->draw(Rectangle(0, 0, 32, 32), Rectangle(1, 1, 1, 1), Vector4(1, 1, 1, 0.5f));
    b->finish();
    // Alpha 0.5 over blue with source-alpha blending: 0.5 × 255 + 0.5 × 0 = 128 for red and green,
    // 0.5 × 255 + 0.5 × 255 = 255 for blue.
    expectPixel(16, 16, {128, 128, 255}, 1);
    expectPixel(48, 48, kBlue);

    // With blending off in the batch's own state block, the same half-transparent white is written
    // as is.
    b->getStateBlock()->setBlend(false);
    pixels.clear();
    b->start();
    b->draw(Rectangle(0, 0, 32, 32), Rectangle(1, 1, 1, 1), Vector4(1, 1, 1, 0.5f));
    b->finish();
    expectPixel(16, 16, kWhite);
    delete b;
}

TEST_F(SpriteBatchTest, ClippedQuadKeepsItsInsidePartWithTheMatchingTexels)
{
    SpriteBatch* b = batch();
    b->start();
    // Right of x = 32 and above y = 24 stays: the top of the green texel.
    b->draw(16, 8, 32, 32, 0, 1, 1, 0, Vector4(1, 1, 1, 1), Rectangle(32, 0, 64, 24));
    // Wholly left of the clip: nothing.
    b->draw(0, 40, 8, 8, 0, 1, 1, 0, Vector4(1, 1, 1, 1), Rectangle(20, 0, 40, 64));
    b->finish();
    // Of the quad's x 16 to 47, y 8 to 39, the clip from x 32, 24 high, keeps x 32 to 47, y 8 to
    // 23; its corners stay green only if the texture coordinates were cut by the same amount.
    expectPixel(40, 16, kGreen);
    expectPixel(32, 8, kGreen);
    expectPixel(47, 23, kGreen);
    expectPixel(24, 16, kBlack);
    expectPixel(31, 16, kBlack);
    expectPixel(40, 24, kBlack);
    expectPixel(40, 32, kBlack);
    // The second quad, x 0 to 7, lies wholly left of the clip's x 20.
    expectPixel(4, 44, kBlack);
    delete b;
}

TEST_F(SpriteBatchTest, RotatedQuads)
{
    SpriteBatch* b = batch();
    const Vector2 centre(0.5f, 0.5f);
    b->start();
    // Angle 0 is the base quad with the t range the other way round.
    b->draw(0, 0, 0, 32, 32, 0, 0, 1, 1, Vector4(1, 1, 1, 1), centre, 0);
    // A quarter turn, clockwise on the y-down screen, about the centre.
    b->draw(32, 32, 0, 32, 32, 0, 0, 1, 1, Vector4(1, 1, 1, 1), centre, static_cast<float>(M_PI / 2));
    b->finish();
    expectPixel(8, 8, kRed);
    expectPixel(24, 8, kGreen);
    expectPixel(8, 24, kBlue);
    expectPixel(24, 24, kWhite);
    // Turned a quarter about its centre, the second quad's red texel moves from top left to top
    // right, green to bottom right, white to bottom left and blue to top left.
    expectPixel(56, 40, kRed);
    expectPixel(56, 56, kGreen);
    expectPixel(40, 56, kWhite);
    expectPixel(40, 40, kBlue);
    delete b;
}

TEST_F(SpriteBatchTest, FinishWithoutDrawsLeavesTheScreenAlone)
{
    SpriteBatch* b = batch();
    b->start();
    b->finish();
    // Reads straight from GL rather than through expectPixel's cache; every pixel's three channels
    // must sum to zero.
    const std::vector<unsigned char> before = gl.readPixels();
    for (size_t i = 0; i < before.size(); i += 4)
        ASSERT_EQ(before[i] + before[i + 1] + before[i + 2], 0) << "pixel " << i / 4;
    delete b;
}

TEST_F(SpriteBatchTest, BatchesWithoutAnEffectShareOneUntilTheLastGoes)
{
    // Saved before the hook swaps the entry point.
    realCreateProgram = __glewCreateProgram;
    gfxtest::GlHook hook(__glewCreateProgram, &countCreateProgram);
    SpriteBatch* first = batch();
    SpriteBatch* second = batch();
    // Two batches without an effect of their own create one program between them.
    EXPECT_EQ(programsCreated, 1);
    delete first;
    // The shared effect lives while second does, so third reuses it.
    SpriteBatch* third = batch();
    EXPECT_EQ(programsCreated, 1);
    delete second;
    delete third;
    // The last user went with third, so the shared effect was freed and fourth makes program 2.
    SpriteBatch* fourth = batch();
    EXPECT_EQ(programsCreated, 2);

    // A batch on its own effect leaves the shared one alone.
    Effect* own = Effect::createFromFile("res/shaders/sprite.vert", "res/shaders/sprite.frag", "OWN");
    SpriteBatch* custom = SpriteBatch::create(texture, own);
    own->release();
    delete custom;
    delete fourth;
    SpriteBatch* fifth = batch();
    // Program 3 belongs to the batch's own effect; deleting fourth freed the shared one again, so
    // fifth makes program 4.
    EXPECT_EQ(programsCreated, 4);
    delete fifth;
}

TEST_F(SpriteBatchTest, EffectWithoutATextureSamplerIsFatal)
{
    Effect* plain = Effect::createFromSource("attribute vec4 a_position;\nvoid main() { gl_Position = a_position; }\n",
                                             "void main() { gl_FragColor = vec4(1.0); }\n");
    EXPECT_EXIT(SpriteBatch::create(texture, plain), testing::ExitedWithCode(255),
                gfxtest::engineMessage("gameplay::SpriteBatch::create",
                                       "No uniform of type GL_SAMPLER_2D found in sprite effect."));
    plain->release();
}

TEST_F(SpriteBatchTest, ProjectionIsFixedAtCreationUntilReplaced)
{
    SpriteBatch* b = batch();
    // A later viewport does not move what the batch draws.
    GameLink::install(nullptr, [] { return Rectangle(0, 0, 16, 16); });
    b->start();
    b->draw(Rectangle(0, 0, 32, 32), Rectangle(0, 0, 1, 1), Vector4(1, 1, 1, 1));
    b->finish();
    // The batch still maps one unit to one pixel, so the 32-unit quad covers pixels 0 to 31.
    expectPixel(30, 30, kRed);
    expectPixel(34, 34, kBlack);

    Matrix projection;
    // 32 units over the 64-pixel buffer, with top 0 and bottom 32 keeping y downward, doubles
    // everything: the 16-unit quad again covers pixels 0 to 31.
    Matrix::createOrthographicOffCenter(0, 32, 32, 0, 0, 1, &projection);
    b->setProjectionMatrix(projection);
    clear(0, 0, 0);
    pixels.clear();
    b->start();
    b->draw(Rectangle(0, 0, 16, 16), Rectangle(0, 0, 1, 1), Vector4(1, 1, 1, 1));
    b->finish();
    expectPixel(30, 30, kRed);
    expectPixel(34, 34, kBlack);
    delete b;
}

TEST_F(SpriteBatchTest, ShippedShadersCompileAfterADefinesBlock)
{
    folder.write("res/shaders/font.vert", sourceFile("res/shaders/font.vert"));
    folder.write("res/shaders/font.frag", sourceFile("res/shaders/font.frag"));
    struct Case {
        const char* vertex;
        const char* fragment;
        const char* defines;
        std::vector<const char*> uniforms;
    };
    // Defines are separated by semicolons and may carry a value, as in "VALUE 2"; DISTANCE_FIELD
    // adds u_cutoff to the font shaders, and uniforms are compared in index order.
    const std::vector<Case> cases = {
        {"res/shaders/sprite.vert", "res/shaders/sprite.frag", "SOMETHING;VALUE 2", {"u_projectionMatrix", "u_texture"}},
        {"res/shaders/font.vert", "res/shaders/font.frag", nullptr, {"u_projectionMatrix", "u_texture"}},
        {"res/shaders/font.vert", "res/shaders/font.frag", "DISTANCE_FIELD", {"u_cutoff", "u_projectionMatrix", "u_texture"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fragment) + " " + (c.defines ? c.defines : ""));
        Effect* effect = Effect::createFromFile(c.vertex, c.fragment, c.defines);
        ASSERT_EQ(effect->getUniformCount(), c.uniforms.size());
        for (unsigned int i = 0; i < c.uniforms.size(); ++i)
            EXPECT_STREQ(effect->getUniform(i)->getName(), c.uniforms[i]);
        // Each of the three attributes must be found; -1 means the effect has no such active
        // attribute.
        for (const char* attribute : {"a_position", "a_texCoord", "a_color"})
            EXPECT_NE(effect->getVertexAttribute(attribute), -1) << attribute;
        effect->release();
    }
}
