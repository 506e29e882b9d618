// Writes the GUI's click sound: a 40 ms, 16-bit mono PCM WAVE file of a
// short decaying tone, loud enough to hear in a room and too short to
// cover speech. Usage: make_click_wav OUTPUT.wav
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "TestSound.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_click_wav OUTPUT.wav\n");
        return 2;
    }
    const uint32_t rate = 44100;
    const uint32_t samples = rate * 40 / 1000;
    std::vector<int16_t> pcm;
    for (uint32_t i = 0; i < samples; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double envelope = std::exp(-t * 120.0);
        const double wave = std::sin(2 * M_PI * 1800.0 * t) * 0.6 + std::sin(2 * M_PI * 3600.0 * t) * 0.2;
        pcm.push_back(static_cast<int16_t>(wave * envelope * 26000.0));
    }
    const std::string file = testsound::monoWav16(rate, pcm);

    FILE* out = std::fopen(argv[1], "wb");
    if (!out || std::fwrite(file.data(), 1, file.size(), out) != file.size() || std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
