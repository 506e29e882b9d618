// Shared pieces of the graphics tests: a scratch folder per test that the
// engine reads its resources from, PNG files made with libpng, the engine's
// fatal-message text for death tests, and a way to watch a GL entry point
// that GLEW reaches through a pointer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace gfxtest {

// A folder named after the running test, made afresh below the working
// folder and set as the engine's resource path. The name is the same in a
// death test's child process, so what the child writes (".err" files) is
// found by the parent. Removed when the object goes.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    void write(const std::string& relative, const std::string& bytes) const;
    std::string read(const std::string& relative) const;
    bool exists(const std::string& relative) const;

private:
    std::filesystem::path path_;
};

// A PNG of the given colour type and bit depth from rows of raw samples,
// top row first, as the format stores them. `palette` holds RGB triples;
// `transparency` the alpha of each palette entry (tRNS).
std::string makePng(int width, int height, int colorType, int bitDepth, const std::vector<uint8_t>& samples,
                    const std::vector<uint8_t>& palette = {}, const std::vector<uint8_t>& transparency = {},
                    bool interlaced = false);

// The regular expression matching the engine's three-part message.
std::string engineMessage(const std::string& function, const std::string& text);
// The same for a message of which only a part is given.
std::string engineMessageWith(const std::string& function, const std::string& part);

// Replaces a GLEW function pointer for the life of the object.
template <class Pointer>
class GlHook {
public:
    GlHook(Pointer& slot, Pointer replacement) : slot_(slot), original_(slot) { slot_ = replacement; }
    ~GlHook() { slot_ = original_; }
    GlHook(const GlHook&) = delete;
    GlHook& operator=(const GlHook&) = delete;
    Pointer original() const { return original_; }

private:
    Pointer& slot_;
    Pointer original_;
};

}  // namespace gfxtest
