// Writes Ogg Vorbis sound files (no picture) for the audio tests: any
// channel count, rate and exact length (or a last page that lies about it),
// each channel a sine tone of its own; and the bytes of 16-bit mono PCM WAVE
// files for the sounds data/ ships. Depends on libvorbisenc and libogg only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsound {

struct SoundSpec {
    int channels = 1;
    int rate = 44100;
    int64_t samplesPerChannel = 44100;  // the decoder gives back exactly this many
    double frequency = 440.0;           // channel c plays frequency * (c + 1)
    double amplitude = 0.3;
    // When not negative, the last page claims this many samples per channel
    // (its granule position) in place of the true count: a file that lies
    // about its length.
    int64_t claimedSamples = -1;
};

// Writes the file; false with a reason in `error` when it cannot.
bool writeOggVorbis(const std::string& path, const SoundSpec& spec, std::string* error = nullptr);

// A whole 16-bit mono PCM WAVE file of `samples` at `rate`.
std::string monoWav16(uint32_t rate, const std::vector<int16_t>& samples);

}  // namespace testsound
