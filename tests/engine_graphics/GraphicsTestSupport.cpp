/*
 * Implements the graphics test helpers. ScratchFolder builds a folder name from the running test's
 * suite and test names, wipes any earlier copy, creates it, and points the engine's resource path
 * at it. Its destructor resets that path and removes the folder. makePng encodes an image entirely
 * in memory, through a libpng write callback that appends to a string. The message helpers escape
 * text into regular expressions.
 */
#include "GraphicsTestSupport.h"
#include "support/RegexLiteral.h"

#include <png.h>

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "core/FileSystem.h"

namespace {

// libpng's write callback: the io pointer is the std::string that makePng passed to
// png_set_write_fn.
void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

}  // namespace

namespace gfxtest {

ScratchFolder::ScratchFolder()
{
    // Death tests re-run the test in a fresh process: the parent holds an X
    // connection and a GL context that a forked child must not share. Set
    // here rather than at static initialisation, which may run before
    // GoogleTest's own flags are constructed.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("scratch-") + info->test_suite_name() + "-" + info->name();
    // Parameterised test names contain '/'; replacing it keeps the name a single folder. Suite
    // "P/Img" with test "Decode/0" gives "scratch-P_Img-Decode_0".
    for (char& c : name)
        if (c == '/')
            c = '_';
    path_ = std::filesystem::absolute(name);
    // Clears anything left behind by an earlier run, so each test starts with an empty folder.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    gameplay::FileSystem::setResourcePath((path_.string() + "/").c_str());
}

ScratchFolder::~ScratchFolder()
{
    gameplay::FileSystem::setResourcePath("./");
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void ScratchFolder::write(const std::string& relative, const std::string& bytes) const
{
    const auto file = path_ / relative;
    // Creates any missing parent folders, so a nested path such as "res/a.png" can be written.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string ScratchFolder::read(const std::string& relative) const
{
    std::ifstream in(path_ / relative, std::ios::binary);
    // A missing file fails to open and yields an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool ScratchFolder::exists(const std::string& relative) const
{
    return std::filesystem::exists(path_ / relative);
}

std::string makePng(int width, int height, int colorType, int bitDepth, const std::vector<uint8_t>& samples,
                    const std::vector<uint8_t>& palette, const std::vector<uint8_t>& transparency, bool interlaced)
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng longjmps back to this point on any write error. The test is then marked failed and an
    // empty string is returned.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write the test image";
        return {};
    }
    png_set_write_fn(png, &out, appendBytes, nullptr);
    png_set_IHDR(png, info, width, height, bitDepth, colorType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> colors;
    // The palette is read in whole triples, and 1 or 2 trailing bytes are ignored: 7 bytes give 2
    // colours.
    for (size_t i = 0; i + 2 < palette.size(); i += 3)
        colors.push_back({palette[i], palette[i + 1], palette[i + 2]});
    if (!colors.empty())
        png_set_PLTE(png, info, colors.data(), static_cast<int>(colors.size()));
    if (!transparency.empty())
        png_set_tRNS(png, info, transparency.data(), static_cast<int>(transparency.size()), nullptr);
    png_write_info(png, info);

    // The row size comes from the header just written. Width 3 RGB at 8 bits gives 9 bytes; width
    // 4 at 2 bits gives 1. `samples` must hold height × rowBytes bytes.
    const size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<png_bytep> rows(height);
    for (int y = 0; y < height; ++y)
        rows[y] = const_cast<png_bytep>(samples.data() + y * rowBytes);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}


std::string engineMessage(const std::string& function, const std::string& text)
{
    // The whole text is escaped, so it matches literally, including the " -- " between function
    // and text.
    return regexLiteral(function + " -- " + text);
}

std::string engineMessageWith(const std::string& function, const std::string& part)
{
    // The ".*" lets any text stand between the separator and the given part.
    return regexLiteral(function + " -- ") + ".*" + regexLiteral(part);
}

}  // namespace gfxtest

