// Any bytes as an Ogg file through the demultiplexer and decoders: the
// headers, up to 64 frames with their sound and colour conversion, then
// seeks into the middle and back to the start.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "theora/TheoraDecoder.h"

namespace {

void decodeSome(TheoraDecoder& decoder, int count, std::vector<uint8_t>& rgb, std::vector<float>& sound)
{
    for (int i = 0; i < count; ++i) {
        th_ycbcr_buffer planes;
        int number = 0;
        if (!decoder.decodeFrame(planes, number))
            break;
        convertYCbCrToRgb(planes, decoder.region(), rgb.data(), decoder.width() * 3, 0, decoder.height());
        decoder.readAudioAhead(number);
        decoder.takeAudio(sound);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::enterWorkingFolder();
    fuzz::writeFile("input.ogv", {reinterpret_cast<const char*>(data), size});
    TheoraDecoder decoder;
    std::string error;
    if (!decoder.open("input.ogv", true, error))
        return 0;
    std::vector<uint8_t> rgb(size_t(decoder.width()) * decoder.height() * 3);
    std::vector<float> sound;
    decodeSome(decoder, 64, rgb, sound);
    decoder.seek(decoder.frameCount() / 2);
    decodeSome(decoder, 4, rgb, sound);
    decoder.firstKeyframeFrom(1);
    decoder.seek(0);
    decodeSome(decoder, 2, rgb, sound);
    return 0;
}
