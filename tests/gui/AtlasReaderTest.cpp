// The texture-atlas reader without GL: what makes an atlas and what fails it.
#include <gtest/gtest.h>

#include "GUIGraphic.h"
#include "ScopedXMLDocument.h"

namespace {

// When the text fails to parse, readAtlas returns this value-initialised: ok false, image and
// sprites empty.
struct Read {
    bool ok;
    std::string image;
    std::map<std::string, gameplay::Rectangle> sprites;
};

Read readAtlas(const std::string& xml)
{
    Read read{};
    ScopedXMLDocument document;
    // An unparsable document returns before the reader is called, so ok stays false.
    if (!document.parse(xml.data(), xml.size()))
        return read;
    read.ok = GUIGraphic::readAtlas(*document.get(), read.image, read.sprites);
    return read;
}

}  // namespace

// The atlas element name is case-sensitive. A lowercase textureatlas is not found, and a capital
// Sprite child is skipped rather than failing the read. One sprite missing n or h, an x that is
// not a number, or an absent or empty imagePath fails the whole atlas.
TEST(AtlasReader, ReadsNamedRectanglesAndRefusesIncompleteOnes)
{
    struct Case {
        const char* what;
        std::string xml;
        bool ok;
        size_t sprites;
    };
    const std::string sprite = "<sprite n=\"A\" x=\"1\" y=\"2\" w=\"3\" h=\"4\"/>";
    const Case cases[] = {
        {"plain", "<TextureAtlas imagePath=\"a.png\">" + sprite + "</TextureAtlas>", true, 1},
        {"after a declaration and a comment",
         "<?xml version=\"1.0\"?><!-- atlas --><TextureAtlas imagePath=\"a.png\">" + sprite + "</TextureAtlas>", true,
         1},
        {"after another element", "<Other/><TextureAtlas imagePath=\"a.png\">" + sprite + "</TextureAtlas>", true, 1},
        {"no sprites", "<TextureAtlas imagePath=\"a.png\"/>", true, 0},
        {"a capital Sprite is passed over",
         "<TextureAtlas imagePath=\"a.png\"><Sprite n=\"B\"/>" + sprite + "</TextureAtlas>", true, 1},
        {"a sprite without h", "<TextureAtlas imagePath=\"a.png\"><sprite n=\"B\" x=\"1\" y=\"2\" w=\"3\"/></TextureAtlas>",
         false, 0},
        {"a sprite without a name", "<TextureAtlas imagePath=\"a.png\"><sprite x=\"1\" y=\"2\" w=\"3\" h=\"4\"/></TextureAtlas>",
         false, 0},
        {"an x that is no number",
         "<TextureAtlas imagePath=\"a.png\"><sprite n=\"B\" x=\"left\" y=\"2\" w=\"3\" h=\"4\"/></TextureAtlas>", false,
         0},
        {"no imagePath", "<TextureAtlas>" + sprite + "</TextureAtlas>", false, 0},
        {"an empty imagePath", "<TextureAtlas imagePath=\"\">" + sprite + "</TextureAtlas>", false, 0},
        {"no atlas", "<textureatlas imagePath=\"a.png\">" + sprite + "</textureatlas>", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Read read = readAtlas(c.xml);
        EXPECT_EQ(read.ok, c.ok);
        // Image and sprite count are checked only on success, since a failed read promises nothing
        // about them.
        if (c.ok) {
            EXPECT_EQ(read.image, "a.png");
            EXPECT_EQ(read.sprites.size(), c.sprites);
        }
    }
}

TEST(AtlasReader, KeepsFractionsLeadingNumbersAndTheFirstOfTwoNames)
{
    // "1.5" stays a fraction, "2px" gives its leading 2, "3e1" reads as 30, and " 4" skips its
    // space. The second sprite named A does not replace the first, so the map keeps one entry with
    // the first one's values.
    const Read read = readAtlas("<TextureAtlas imagePath=\"b.png\">"
                                "<sprite n=\"A\" x=\"1.5\" y=\"2px\" w=\"3e1\" h=\" 4\"/>"
                                "<sprite n=\"A\" x=\"9\" y=\"9\" w=\"9\" h=\"9\"/>"
                                "</TextureAtlas>");
    ASSERT_TRUE(read.ok);
    ASSERT_EQ(read.sprites.size(), 1u);
    const gameplay::Rectangle& a = read.sprites.at("A");
    EXPECT_EQ(a.x, 1.5f);
    EXPECT_EQ(a.y, 2.0f);
    EXPECT_EQ(a.width, 30.0f);
    EXPECT_EQ(a.height, 4.0f);
}
