// The GUI sounds while the engine has no audio: a sound file must still be
// there and be a WAVE file, so a missing click fails the GUI as it will
// with audio, but nothing is heard.
#include <cstring>
#include <fstream>

#include "GUISoundEngine.h"

namespace {

class SilentSource : public GUISoundSource {
public:
    void play() override {}
};

}  // namespace

std::unique_ptr<GUISoundSource> openEngineSound(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    char header[12] = {};
    if (!file.read(header, sizeof header))
        return nullptr;
    if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0)
        return nullptr;
    return std::make_unique<SilentSource>();
}
