// make_font_bundle FONT.ttf OUT.gpb ID SIZE [SIZE...]
// A version 1.5 GPB font bundle with glyphs 32 to 126 at each pixel size.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>

#include "FontBundle.h"

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s FONT.ttf OUT.gpb ID SIZE [SIZE...]\n", argv[0]);
        return 2;
    }
    fontbundle::Options options;
    options.id = argv[3];
    // Drops the default sizes so only those given on the command line are built; "12 24" gives
    // exactly {12, 24}.
    options.sizes.clear();
    for (int i = 4; i < argc; ++i) {
        // strtol reads text that is no number as 0, which the range check rejects; trailing
        // characters are ignored, so "12px" counts as 12.
        const long size = std::strtol(argv[i], nullptr, 10);
        if (size <= 0 || size > 512) {
            std::fprintf(stderr, "bad size '%s'\n", argv[i]);
            return 2;
        }
        options.sizes.push_back(static_cast<unsigned int>(size));
    }
    try {
        const std::string bytes = fontbundle::build(argv[1], options);
        std::ofstream out(argv[2], std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // The stream's state also records a failed open or a short write, so this one check covers
        // all three.
        if (!out.flush()) {
            std::fprintf(stderr, "cannot write %s\n", argv[2]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
