// make_test_video OUT.ogv [--size WxH] [--fps N[/D]] [--frames N]
//                 [--keyframe N] [--quality Q] [--audio CHANNELS] [--rate HZ]
//                 [--repeat FRAME:COUNT]...
// Writes an Ogg Theora clip with the frame number painted into every frame.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "TestVideo.h"

static int usage()
{
    std::fprintf(stderr,
                 "usage: make_test_video OUT.ogv [--size WxH] [--fps N[/D]] [--frames N]\n"
                 "       [--keyframe N] [--quality Q] [--audio CHANNELS] [--rate HZ]\n"
                 "       [--repeat FRAME:COUNT]...\n");
    return 2;
}

int main(int argc, char** argv)
{
    // The output path comes first and must not look like an option.
    if (argc < 2 || argv[1][0] == '-')
        return usage();
    testvideo::VideoSpec spec;
    // Every option takes the next argument as its value, so i steps by two each round.
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        // An option left without a value prints the usage.
        if (i + 1 >= argc)
            return usage();
        const char* value = argv[++i];
        if (option == "--size") {
            if (std::sscanf(value, "%dx%d", &spec.width, &spec.height) != 2)
                return usage();
        } else if (option == "--fps") {
            // The denominator may be left out: "25" matches one field and keeps the default 1,
            // while "30000/1001" sets both.
            if (std::sscanf(value, "%d/%d", &spec.fpsNumerator, &spec.fpsDenominator) < 1)
                return usage();
        } else if (option == "--frames") {
            // atoi reads text that is no number as 0; these values go to writeVideo unchecked.
            spec.frames = std::atoi(value);
        } else if (option == "--keyframe") {
            spec.keyframeInterval = std::atoi(value);
        } else if (option == "--quality") {
            spec.quality = std::atoi(value);
        } else if (option == "--audio") {
            spec.audioChannels = std::atoi(value);
        } else if (option == "--rate") {
            spec.audioRate = std::atoi(value);
        } else if (option == "--repeat") {
            int frame = 0, count = 0;
            if (std::sscanf(value, "%d:%d", &frame, &count) != 2)
                return usage();
            // Repeats add up in order: --repeat 5:2 --repeat 9:1 gives two repeats after source
            // frame 5 and one after frame 9.
            spec.repeats.emplace_back(frame, count);
        } else {
            return usage();
        }
    }
    testvideo::VideoInfo info;
    std::string error;
    if (!testvideo::writeVideo(argv[1], spec, &info, &error)) {
        std::fprintf(stderr, "make_test_video: %s\n", error.c_str());
        return 1;
    }
    // frameCount includes the repeats, so 30 frames with --repeat 5:2 report 32.
    std::printf("%s: %dx%d, %d frames, %zu keyframes\n", argv[1], spec.width, spec.height,
                info.frameCount, info.keyframes.size());
    return 0;
}
