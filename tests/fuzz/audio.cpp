// WAV and Ogg Vorbis sounds, and ".audio" descriptions, through the audio
// loaders on OpenAL's silent device. Input: one byte of choices, then the
// file. Bit 0: streamed (then a few refills run, as the streaming thread
// would make them); bit 1: looped refills; bit 2: the rest is a description
// and the sound it names ("sound.bin"), split by the usual separator.
#include <cstdlib>

#include "EngineFuzz.h"
#include "FuzzSupport.h"
#include "audio/AudioBuffer.h"
#include "audio/AudioController.h"
#include "audio/AudioSource.h"
#include "audio/OpenAL.h"

namespace {

// One context for the whole run, on the device that makes no sound.
void openAudio()
{
    static gameplay::AudioController* controller = [] {
        setenv("ALSOFT_DRIVERS", "null", 1);
        auto* opened = new gameplay::AudioController();
        opened->initialize();
        return opened;
    }();
    (void)controller;
}

void refill(gameplay::AudioBuffer* buffer, bool looped)
{
    ALuint scratch = 0;
    {
        gameplay::OpenALLock lock;
        alGenBuffers(1, &scratch);
    }
    for (int i = 0; i < 4 && buffer->streamData(scratch, looped); ++i) {
    }
    gameplay::OpenALLock lock;
    alDeleteBuffers(1, &scratch);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    fuzz::enterWorkingFolder();
    fuzz::catchEngineFatal();
    openAudio();

    const bool streamed = data[0] & 1;
    const bool looped = data[0] & 2;
    const bool description = data[0] & 4;
    try {
        if (description) {
            const auto parts = fuzz::split(data + 1, size - 1, 2);
            fuzz::writeFile("input.audio", parts[0]);
            fuzz::writeFile("sound.bin", parts[1]);
            if (gameplay::AudioSource* source = gameplay::AudioSource::create("input.audio"))
                source->release();
        } else {
            fuzz::writeFile("sound.bin", {reinterpret_cast<const char*>(data + 1), size - 1});
            if (gameplay::AudioBuffer* buffer = gameplay::AudioBuffer::create("sound.bin", streamed)) {
                if (streamed)
                    refill(buffer, looped);
                buffer->release();
            }
        }
    } catch (const fuzz::EngineFatal&) {
    }
    return 0;
}
