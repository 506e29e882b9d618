// Writes the trainer's small media into a working folder:
//   res/Textures/Shot.png   the shot marker, white so the hit and miss
//                           colours tint it (a disc with a dark rim)
//   res/Sounds/Shot.wav     the shot sound (16-bit mono PCM, a short bang)
//   res/Icon.png            the window icon
// Usage: make_trainer_media <folder>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <zlib.h>

#include "TestSound.h"

namespace {

// Appends v as four bytes, most significant first, the order PNG uses for lengths, sizes and CRCs;
// 32 gives 00 00 00 20.
void put32be(std::string& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(char((v >> shift) & 0xFF));
}

// Appends one PNG chunk: the data length, then tag and data, then the CRC-32 of tag plus data,
// which leaves the length out as PNG requires; tag must point to four characters.
void chunk(std::string& png, const char* tag, const std::string& data)
{
    put32be(png, uint32_t(data.size()));
    std::string body = std::string(tag, 4) + data;
    png += body;
    put32be(png, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

// RGBA rows, top first.
bool writePng(const std::filesystem::path& path, int width, int height, const std::vector<uint8_t>& rgba)
{
    std::string raw;
    for (int y = 0; y < height; ++y) {
        // Each row starts with filter type 0 (none), so raw holds height × (1 + width × 4) bytes;
        // 32 × 32 gives 4128.
        raw.push_back(0);
        raw.append(reinterpret_cast<const char*>(&rgba[size_t(y) * width * 4]), size_t(width) * 4);
    }
    // compressBound is the worst case for this input, so compress2 has room; it then sets
    // packedSize to the real length, which the resize keeps.
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                  uLong(raw.size()), 9) != Z_OK)
        return false;
    packed.resize(packedSize);
    std::string header;
    put32be(header, uint32_t(width));
    put32be(header, uint32_t(height));
    // Bit depth 8, colour type 6 (RGBA), then default compression and filter method, no interlace.
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA
    std::string png = "\x89PNG\r\n\x1a\n";
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", "");
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << png;
    return bool(out);
}

// A disc of radius r (anti-aliased edge) centred in a size x size picture,
// `rim` pixels of its edge in the rim colour.
std::vector<uint8_t> disc(int size, float rim, const uint8_t face[3], const uint8_t edge[3])
{
    std::vector<uint8_t> rgba(size_t(size) * size * 4);
    // c is the centre and r leaves a one-pixel margin: size 32 gives c 16 and r 15.
    const float c = size / 2.0f, r = size / 2.0f - 1.0f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float d = std::hypot(x + 0.5f - c, y + 0.5f - c);
            // Coverage from the distance to the pixel centre: d ≤ r − 0.5 is opaque, d = r gives
            // half, d ≥ r + 0.5 is transparent.
            const float alpha = std::fmin(std::fmax(r - d + 0.5f, 0.0f), 1.0f);
            // Pixels near the edge take the edge colour: size 32, rim 3 and r 15 give every d
            // above 12.
            const uint8_t* colour = d > r - rim ? edge : face;
            uint8_t* p = &rgba[(size_t(y) * size + x) * 4];
            p[0] = colour[0];
            p[1] = colour[1];
            p[2] = colour[2];
            p[3] = uint8_t(alpha * 255.0f + 0.5f);
        }
    return rgba;
}

bool writeShotWav(const std::filesystem::path& path)
{
    constexpr int kRate = 22050;
    constexpr int kSamples = kRate * 18 / 100;  // 0.18 s
    // Fixed seed, so every run writes the same samples.
    std::mt19937 noise(7);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<int16_t> samples;
    for (int i = 0; i < kSamples; ++i) {
        const float t = float(i) / kRate;
        // 22050 × 18 / 100 gives 3969 samples; by the last one, t near 0.18, the envelope is about
        // exp(−5), under 1%.
        const float envelope = std::exp(-t * 28.0f);
        const float thump = std::sin(2.0f * float(M_PI) * 90.0f * t);
        const float v = envelope * (0.55f * uniform(noise) + 0.45f * thump);
        // Clamped to [−1, 1] first so the scaled value stays within int16; 30000 leaves headroom.
        samples.push_back(int16_t(std::lround(std::fmax(-1.0f, std::fmin(1.0f, v)) * 30000.0f)));
    }
    const std::string wav = testsound::monoWav16(kRate, samples);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << wav;
    return bool(out);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_trainer_media <folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const uint8_t white[3] = {255, 255, 255}, grey[3] = {90, 90, 90};
    const uint8_t blue[3] = {35, 54, 79}, orange[3] = {232, 120, 40};
    // && stops at the first failure, so no later file is written after one fails.
    const bool ok = writePng(folder / "res/Textures/Shot.png", 32, 32, disc(32, 3.0f, white, grey)) &&
                    writeShotWav(folder / "res/Sounds/Shot.wav") &&
                    writePng(folder / "res/Icon.png", 48, 48, disc(48, 9.0f, orange, blue));
    if (!ok) {
        std::fprintf(stderr, "make_trainer_media: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
