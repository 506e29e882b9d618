/*
 * Writes test sounds. writeOggVorbis drives libvorbisenc and libogg in their usual order:
 * initialise the encoder, put the three header packets on pages of their own, feed sine samples in
 * chunks of up to 1024 per channel, signal end of stream, then drain every block, packet and page
 * to the file. The writePage helper can rewrite the end-of-stream page's granule position so the
 * file misstates its length. monoWav16 builds a whole WAVE file in memory.
 */
#include "TestSound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

namespace testsound {

namespace {

// Stores the reason when a string was given, and always returns false so callers can return its
// result directly.
bool fail(std::string* error, const char* reason)
{
    if (error)
        *error = reason;
    return false;
}

}  // namespace

bool writeOggVorbis(const std::string& path, const SoundSpec& spec, std::string* error)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return fail(error, "cannot create the file");

    vorbis_info vi;
    vorbis_info_init(&vi);
    // Uses variable-bitrate quality 0.3. On refusal, only what already exists is released.
    if (vorbis_encode_init_vbr(&vi, spec.channels, spec.rate, 0.3f) != 0) {
        vorbis_info_clear(&vi);
        std::fclose(f);
        return fail(error, "the Vorbis encoder refused the settings");
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1);

    bool ok = true;
    ogg_page page;
    const auto writePage = [&]() {
        // Bytes 6 to 13 of an Ogg page header hold the granule position, little-endian. The
        // checksum is recomputed after patching, or readers would reject the page.
        if (spec.claimedSamples >= 0 && ogg_page_eos(&page)) {
            for (int i = 0; i < 8; ++i)
                page.header[6 + i] = (unsigned char)(uint64_t(spec.claimedSamples) >> (8 * i));
            ogg_page_checksum_set(&page);
        }
        // ok stays false once a write fails, and the short-circuit then skips every later write.
        ok = ok && std::fwrite(page.header, 1, size_t(page.header_len), f) == size_t(page.header_len);
        ok = ok && std::fwrite(page.body, 1, size_t(page.body_len), f) == size_t(page.body_len);
    };

    ogg_packet id, comment, code;
    vorbis_analysis_headerout(&vd, &vc, &id, &comment, &code);
    ogg_stream_packetin(&os, &id);
    ogg_stream_packetin(&os, &comment);
    ogg_stream_packetin(&os, &code);
    // Flushing puts the headers on their own pages before any audio data is added.
    while (ogg_stream_flush(&os, &page))
        writePage();

    int64_t done = 0;
    bool ended = false;
    while (!ended) {
        // n is the smaller of 1024 and what remains. With 44100 samples this gives 43 chunks of
        // 1024, then one of 68, then n reaches 0 and end of stream is signalled.
        const int n = int(std::min<int64_t>(1024, spec.samplesPerChannel - done));
        if (n > 0) {
            float** buf = vorbis_analysis_buffer(&vd, n);
            for (int i = 0; i < n; ++i) {
                const double t = double(done + i) / spec.rate;
                for (int c = 0; c < spec.channels; ++c)
                    buf[c][i] = float(spec.amplitude * std::sin(2 * M_PI * spec.frequency * (c + 1) * t));
            }
            vorbis_analysis_wrote(&vd, n);
            done += n;
        } else {
            vorbis_analysis_wrote(&vd, 0);
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &page))
                    writePage();
                // The outer loop stops only after the packet flagged end of stream has gone into
                // the stream.
                if (op.e_o_s)
                    ended = true;
            }
        }
    }
    // Flushes the final partial page, which carries the end-of-stream flag.
    while (ogg_stream_flush(&os, &page))
        writePage();

    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    // The file is closed even after a failed write, and a failing close also counts as a failure.
    ok = (std::fclose(f) == 0) && ok;
    return ok ? true : fail(error, "cannot write the file");
}

// Writes a 44-byte header, then the samples. With 100 samples, dataSize is 200, the RIFF size is
// 236, and the file is 244 bytes.
std::string monoWav16(uint32_t rate, const std::vector<int16_t>& samples)
{
    std::string wav;
    auto put = [&wav](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            wav.push_back(char((value >> (8 * i)) & 0xFF));
    };
    const uint32_t dataSize = uint32_t(samples.size() * 2);
    wav += "RIFF";
    put(36 + dataSize, 4);
    wav += "WAVEfmt ";
    put(16, 4);
    put(1, 2);  // PCM
    put(1, 2);  // mono
    put(rate, 4);
    put(rate * 2, 4);  // bytes per second
    put(2, 2);         // block align
    put(16, 2);        // bits per sample
    wav += "data";
    put(dataSize, 4);
    for (int16_t sample : samples)
        put(uint16_t(sample), 2);
    return wav;
}

}  // namespace testsound
