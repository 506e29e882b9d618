/*
 * Builds the shared UI fixture. It copies the four shipped shaders from the source tree's data
 * folder into the scratch folder, points the engine's viewport callback at a rectangle the size of
 * the context, and sets up render state. The destructor tears these down in reverse order.
 */
#include "UiTestSupport.h"

#include <fstream>
#include <iterator>

#include "game/GameLink.h"
#include "graphics/RenderState.h"

namespace uitest {

namespace {

// One viewport serves the whole process, and each fixture overwrites it. currentViewport is a
// plain function so that it can be handed to GameLink::install.
gameplay::Rectangle viewport;

gameplay::Rectangle currentViewport()
{
    return viewport;
}

}  // namespace

std::string dejaVuPath()
{
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

std::string fontBundle(const fontbundle::Options& options, fontbundle::Layout* layout)
{
    return fontbundle::build(dejaVuPath(), options, layout);
}

std::string dataFile(const std::string& relative)
{
    // An unreadable or absent file yields an empty string rather than an error.
    std::ifstream in(std::string(TREMAVEN_SOURCE_DIR) + "/data/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

UiFixture::UiFixture(int width, int height) : gl(width, height)
{
    for (const char* shader : {"font.vert", "font.frag", "sprite.vert", "sprite.frag"})
        folder.write(std::string("res/shaders/") + shader, dataFile(std::string("res/shaders/") + shader));
    viewport = gameplay::Rectangle(0, 0, static_cast<float>(width), static_cast<float>(height));
    gameplay::GameLink::install(nullptr, &currentViewport);
    gameplay::RenderState::initialize();
}

UiFixture::~UiFixture()
{
    gameplay::RenderState::finalize();
    gameplay::GameLink::install(nullptr, nullptr);
}

}  // namespace uitest
