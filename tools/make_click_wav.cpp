// Writes the GUI's click sound: a 40 ms, 16-bit mono PCM WAVE file of a
// short decaying tone, loud enough to hear in a room and too short to
// cover speech. Usage: make_click_wav OUTPUT.wav
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

void put16(std::vector<unsigned char>& out, unsigned value)
{
    out.push_back(value & 255);
    out.push_back((value >> 8) & 255);
}

void put32(std::vector<unsigned char>& out, uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

void putTag(std::vector<unsigned char>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_click_wav OUTPUT.wav\n");
        return 2;
    }
    const uint32_t rate = 44100;
    const uint32_t samples = rate * 40 / 1000;
    std::vector<unsigned char> pcm;
    for (uint32_t i = 0; i < samples; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double envelope = std::exp(-t * 120.0);
        const double wave = std::sin(2 * M_PI * 1800.0 * t) * 0.6 + std::sin(2 * M_PI * 3600.0 * t) * 0.2;
        put16(pcm, static_cast<uint16_t>(static_cast<int16_t>(wave * envelope * 26000.0)));
    }
    std::vector<unsigned char> file;
    putTag(file, "RIFF");
    put32(file, 36 + static_cast<uint32_t>(pcm.size()));
    putTag(file, "WAVE");
    putTag(file, "fmt ");
    put32(file, 16);
    put16(file, 1);         // PCM
    put16(file, 1);         // mono
    put32(file, rate);
    put32(file, rate * 2);  // bytes per second
    put16(file, 2);         // block align
    put16(file, 16);        // bits per sample
    putTag(file, "data");
    put32(file, static_cast<uint32_t>(pcm.size()));
    file.insert(file.end(), pcm.begin(), pcm.end());

    FILE* out = std::fopen(argv[1], "wb");
    if (!out || std::fwrite(file.data(), 1, file.size(), out) != file.size() || std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
