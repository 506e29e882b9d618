// The GUI sounds through the engine's audio: one unstreamed source per
// sound, holding one reference that goes with it.
#include "GUISoundEngine.h"

#include "audio/AudioSource.h"

namespace {

class EngineSource : public GUISoundSource {
public:
    explicit EngineSource(gameplay::AudioSource* source) : source(source) {}
    ~EngineSource() override { source->release(); }
    EngineSource(const EngineSource&) = delete;
    EngineSource& operator=(const EngineSource&) = delete;

    void play() override { source->play(); }

private:
    gameplay::AudioSource* source;
};

}  // namespace

std::unique_ptr<GUISoundSource> openEngineSound(const std::string& path)
{
    gameplay::AudioSource* source = gameplay::AudioSource::create(path.c_str(), false);
    if (!source)
        return nullptr;
    return std::make_unique<EngineSource>(source);
}
