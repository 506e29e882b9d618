// Test clip writer: see TestVideo.h.
#include "TestVideo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include <ogg/ogg.h>
#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

namespace testvideo {
namespace {

// The pattern: the top half of the picture is a grid of 8 x 4 cells. Rows 0
// and 1 hold the 16 bits of the number (lowest bit first), rows 2 and 3 the
// same bits inverted, so a misread picture fails the check instead of giving
// a wrong number. Cells are full black or full white, far apart for a coder.
constexpr int kColumns = 8;
// Together with kColumns, this gives 32 cells and two copies of 16 bits.
constexpr int kRows = 4;
// 16 and 235 are the black and white ends of BT.601 video-range luma.
constexpr uint8_t kBlack = 16;
constexpr uint8_t kWhite = 235;

// Rows 0 and 2 carry bits 0 to 7, and rows 1 and 3 carry bits 8 to 15. For number 5, column 0 is
// white in row 0 and black in row 2.
bool cellBit(int number, int column, int row)
{
    const int bit = (row % 2) * kColumns + column;
    const bool set = (number >> bit) & 1;
    return row < 2 ? set : !set;
}

// buffer points into the three vectors, so the vectors must not be resized after buffer is set.
struct Planes {
    th_ycbcr_buffer buffer;
    std::vector<uint8_t> y, cb, cr;
};

// Paints source picture `number` into the full coded frame; the picture
// region starts at (px, py).
void paint(Planes& p, int number, int px, int py, int width, int height)
{
    // Cells fill the top half of the picture. A 320×240 picture gives 40×30 cells, and pixels left
    // over from the integer division get texture.
    const int cellW = width / kColumns;
    const int cellH = height / 2 / kRows;
    th_img_plane& Y = p.buffer[0];
    for (int y = 0; y < Y.height; ++y) {
        uint8_t* row = Y.data + y * Y.stride;
        for (int x = 0; x < Y.width; ++x) {
            // u and v are picture coordinates. The frame's padding outside the picture also gets
            // texture.
            const int u = x - px, v = y - py;
            uint8_t value;
            if (v >= 0 && v < cellH * kRows && u >= 0 && u < cellW * kColumns)
                value = cellBit(number, u / cellW, v / cellH) ? kWhite : kBlack;
            else {
                // Texture that moves a little each frame, so predicted frames
                // carry motion and detail as real footage does.
                const int s = u + number * 3, t = v + number;
                // Texture values stay within 48 to 175, well away from the cell colours 16 and
                // 235.
                value = uint8_t(48 + ((s * 5 ^ t * 3) & 127) / 2 + ((s / 24 + t / 24) & 1) * 64);
            }
            row[x] = value;
        }
    }
    for (int plane = 1; plane < 3; ++plane) {
        th_img_plane& C = p.buffer[plane];
        for (int y = 0; y < C.height; ++y) {
            uint8_t* row = C.data + y * C.stride;
            for (int x = 0; x < C.width; ++x) {
                // Chroma is half resolution, so y*2 is the matching luma row. Every chroma row
                // above the grid's bottom plus 2 is neutral across the full width, which keeps the
                // cells grey.
                const int v = y * 2 - py;
                if (v < (height / 2 / kRows) * kRows + 2)
                    row[x] = 128;
                else
                    row[x] = uint8_t(plane == 1 ? 64 + ((x * 2 + number) & 127) : 192 - ((y * 2 + number * 2) & 127));
            }
        }
    }
}

// An RGB colour in BT.601 video range, as Theora pictures are coded.
std::array<uint8_t, 3> videoRangeYCbCr(const uint8_t rgb[3])
{
    // Uses BT.601 coefficients. White (255,255,255) gives 235, 128, 128.
    const double r = rgb[0] / 255.0, g = rgb[1] / 255.0, b = rgb[2] / 255.0;
    return {uint8_t(std::lround(16 + 65.481 * r + 128.553 * g + 24.966 * b)),
            uint8_t(std::lround(128 - 37.797 * r - 74.203 * g + 112.0 * b)),
            uint8_t(std::lround(128 + 112.0 * r - 93.786 * g - 18.214 * b))};
}

// Paints the targets over the picture region starting at (px, py): a white
// rim 6 pixels wide around a face of kTargetFace.
void paintTargets(Planes& p, const std::vector<VideoSpec::Target>& targets, int px, int py)
{
    constexpr int kRim = 6;
    const std::array<uint8_t, 3> face = videoRangeYCbCr(kTargetFace);
    for (const auto& t : targets) {
        for (int y = 0; y < t.height; ++y)
            for (int x = 0; x < t.width; ++x) {
                // The rim is the outer 6 pixels on each side of the target's rectangle.
                const bool rim = x < kRim || y < kRim || x >= t.width - kRim || y >= t.height - kRim;
                const int fx = px + t.x + x, fy = py + t.y + y;
                // Clipping uses the coded frame, so a target may extend into the padding but not
                // past the buffer.
                if (fx < 0 || fy < 0 || fx >= p.buffer[0].width || fy >= p.buffer[0].height)
                    continue;
                p.buffer[0].data[fy * p.buffer[0].stride + fx] = rim ? kWhite : face[0];
                // Each chroma sample covers 2×2 luma pixels, and the last pixel written decides
                // its value.
                const int cx = fx / 2, cy = fy / 2;
                p.buffer[1].data[cy * p.buffer[1].stride + cx] = rim ? 128 : face[1];
                p.buffer[2].data[cy * p.buffer[2].stride + cx] = rim ? 128 : face[2];
            }
    }
}

struct Page {
    double time;
    std::string bytes;
};

// ogg_page points into the stream's own buffers, which the next pageout or flush may reuse, so the
// bytes are copied.
void takePage(std::vector<Page>& out, const ogg_page& page, double time)
{
    std::string bytes(reinterpret_cast<const char*>(page.header), size_t(page.header_len));
    bytes.append(reinterpret_cast<const char*>(page.body), size_t(page.body_len));
    out.push_back({time, std::move(bytes)});
}

// Returns the number of significant bits: ilog(0) is 0, ilog(7) is 3 and ilog(8) is 4.
int ilog(unsigned v)
{
    int n = 0;
    while (v) {
        ++n;
        v >>= 1;
    }
    return n;
}

bool fail(std::string* error, const char* reason)
{
    if (error)
        *error = reason;
    return false;
}

}  // namespace

bool writeVideo(const std::string& path, const VideoSpec& spec, VideoInfo* info, std::string* error)
{
    // kMinWidth and kMinHeight are the limits that readFrameNumber also enforces.
    if (spec.width < kMinWidth || spec.height < kMinHeight || spec.width > 4096 || spec.height > 4096)
        return fail(error, "picture size out of range");
    if (spec.frames < 1 || spec.frames > 65535 || spec.fpsNumerator < 1 || spec.fpsDenominator < 1)
        return fail(error, "frame count or rate out of range");
    if (spec.keyframeInterval < 1 || spec.audioChannels < 0 || spec.audioChannels > 2)
        return fail(error, "keyframe interval or channels out of range");

    th_info ti;
    th_info_init(&ti);
    // The coded frame is rounded up to a multiple of 16: 200 becomes 208.
    ti.frame_width = (spec.width + 15) & ~15;
    ti.frame_height = (spec.height + 15) & ~15;
    ti.pic_width = spec.width;
    ti.pic_height = spec.height;
    // An offset picture region, so readers that ignore it show it.
    ti.pic_x = ((ti.frame_width - spec.width) / 2) & ~1;
    ti.pic_y = ((ti.frame_height - spec.height) / 2) & ~1;
    ti.fps_numerator = spec.fpsNumerator;
    ti.fps_denominator = spec.fpsDenominator;
    ti.aspect_numerator = 1;
    ti.aspect_denominator = 1;
    ti.colorspace = TH_CS_UNSPECIFIED;
    ti.pixel_fmt = TH_PF_420;
    ti.target_bitrate = 0;
    ti.quality = std::clamp(spec.quality, 0, 63);
    int maxRepeat = 0;
    for (const auto& r : spec.repeats)
        maxRepeat = std::max(maxRepeat, r.second);
    // The keyframe interval is at least one more than the largest repeat count.
    const int interval = std::max(spec.keyframeInterval, maxRepeat + 1);
    // The granule shift is the number of bits needed for interval - 1, and at least 1. An interval
    // of 30 gives shift 5.
    ti.keyframe_granule_shift = std::max(ilog(unsigned(interval - 1)), 1);

    // unique_ptr frees the encoder on every return path.
    std::unique_ptr<th_enc_ctx, void (*)(th_enc_ctx*)> enc(th_encode_alloc(&ti), th_encode_free);
    th_info_clear(&ti);
    if (!enc)
        return fail(error, "the Theora encoder refused the settings");
    ogg_uint32_t kf = ogg_uint32_t(interval);
    th_encode_ctl(enc.get(), TH_ENCCTL_SET_KEYFRAME_FREQUENCY_FORCE, &kf, sizeof kf);

    std::vector<Page> headerPages, videoPages, audioPages;
    ogg_stream_state vs, as;
    // Fixed serials for the video and audio streams. The soundOnly filter below matches the video
    // serial.
    ogg_stream_init(&vs, 0x7e0a);
    ogg_stream_init(&as, 0x7e0b);
    ogg_page page;
    ogg_packet op;

    th_comment tc;
    th_comment_init(&tc);
    bool first = true;
    std::vector<Page> laterHeaders;
    // Only the Theora identification packet is flushed immediately. The first pages of both
    // streams must come before any other page.
    while (th_encode_flushheader(enc.get(), &tc, &op) > 0) {
        ogg_stream_packetin(&vs, &op);
        if (first) {
            // The Theora identification header goes alone on the first page.
            while (ogg_stream_flush(&vs, &page))
                takePage(headerPages, page, 0);
            first = false;
        }
    }
    th_comment_clear(&tc);

    vorbis_info vi;
    vorbis_comment vc;
    vorbis_dsp_state vd;
    vorbis_block vb;
    const bool audio = spec.audioChannels > 0;
    if (audio) {
        vorbis_info_init(&vi);
        if (vorbis_encode_init_vbr(&vi, spec.audioChannels, spec.audioRate, 0.3f) != 0) {
            vorbis_info_clear(&vi);
            ogg_stream_clear(&vs);
            ogg_stream_clear(&as);
            return fail(error, "the Vorbis encoder refused the settings");
        }
        vorbis_comment_init(&vc);
        vorbis_analysis_init(&vd, &vi);
        vorbis_block_init(&vd, &vb);
        ogg_packet id, comment, code;
        vorbis_analysis_headerout(&vd, &vc, &id, &comment, &code);
        ogg_stream_packetin(&as, &id);
        while (ogg_stream_flush(&as, &page))
            takePage(headerPages, page, 0);
        ogg_stream_packetin(&as, &comment);
        ogg_stream_packetin(&as, &code);
        while (ogg_stream_flush(&as, &page))
            takePage(laterHeaders, page, 0);
    }
    // The remaining Theora headers follow the Vorbis headers in laterHeaders.
    while (ogg_stream_flush(&vs, &page))
        takePage(laterHeaders, page, 0);

    Planes planes;
    // Recomputes the frame geometry, because ti has already been cleared.
    const int fw = (spec.width + 15) & ~15, fh = (spec.height + 15) & ~15;
    const int px = ((fw - spec.width) / 2) & ~1, py = ((fh - spec.height) / 2) & ~1;
    planes.y.assign(size_t(fw) * fh, 0);
    planes.cb.assign(size_t(fw / 2) * (fh / 2), 128);
    planes.cr.assign(size_t(fw / 2) * (fh / 2), 128);
    // Each plane is given as width, height, stride, then data.
    planes.buffer[0] = {fw, fh, fw, planes.y.data()};
    planes.buffer[1] = {fw / 2, fh / 2, fw / 2, planes.cb.data()};
    planes.buffer[2] = {fw / 2, fh / 2, fw / 2, planes.cr.data()};

    VideoInfo result;
    const double fps = double(spec.fpsNumerator) / spec.fpsDenominator;
    int64_t samplesDone = 0;
    auto pullVideoPages = [&](bool flush) {
        while (flush ? ogg_stream_flush(&vs, &page) : ogg_stream_pageout(&vs, &page)) {
            const ogg_int64_t gp = ogg_page_granulepos(&page);
            // Pages without a granule position (-1) get time 0, which sorts them first.
            const double t = gp < 0 ? 0 : th_granule_time(enc.get(), gp);
            takePage(videoPages, page, t);
        }
    };
    auto pullAudioPages = [&](bool flush) {
        while (flush ? ogg_stream_flush(&as, &page) : ogg_stream_pageout(&as, &page)) {
            const ogg_int64_t gp = ogg_page_granulepos(&page);
            // audioPagesLate shifts every audio page later in the interleaving without changing
            // its contents.
            takePage(audioPages, page, (gp < 0 ? 0 : double(gp) / spec.audioRate) + spec.audioPagesLate);
        }
    };
    // Encodes samples up to a running total of upTo per channel. When `last` is set, end of stream
    // is signalled.
    auto encodeAudio = [&](int64_t upTo, bool last) {
        while (samplesDone < upTo) {
            const int n = int(std::min<int64_t>(1024, upTo - samplesDone));
            float** buf = vorbis_analysis_buffer(&vd, n);
            for (int i = 0; i < n; ++i) {
                const double t = double(samplesDone + i) / spec.audioRate;
                for (int c = 0; c < spec.audioChannels; ++c)
                    buf[c][i] = float(0.3 * std::sin(2 * M_PI * (440.0 + 110.0 * c) * t));
            }
            vorbis_analysis_wrote(&vd, n);
            samplesDone += n;
        }
        if (last)
            vorbis_analysis_wrote(&vd, 0);
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet ap;
            while (vorbis_bitrate_flushpacket(&vd, &ap)) {
                ogg_stream_packetin(&as, &ap);
                pullAudioPages(false);
            }
        }
    };

    size_t nextRepeat = 0;
    std::vector<std::pair<int, int>> repeats = spec.repeats;
    // Sorting lets one forward cursor serve the frames in order. When two entries name the same
    // frame, the one with the smaller count is used.
    std::sort(repeats.begin(), repeats.end());
    int streamFrame = 0;
    for (int n = 0; n < spec.frames; ++n) {
        paint(planes, spec.numberBase + n, px, py, spec.width, spec.height);
        paintTargets(planes, spec.targets, px, py);
        int dup = 0;
        while (nextRepeat < repeats.size() && repeats[nextRepeat].first < n)
            ++nextRepeat;
        if (nextRepeat < repeats.size() && repeats[nextRepeat].first == n)
            dup = repeats[nextRepeat].second;
        // The repeat count applies to the picture submitted next.
        if (dup > 0)
            th_encode_ctl(enc.get(), TH_ENCCTL_SET_DUP_COUNT, &dup, sizeof dup);
        if (th_encode_ycbcr_in(enc.get(), planes.buffer) != 0)
            break;
        const bool lastPicture = n + 1 == spec.frames;
        // Passing 1 on the last picture marks the end of the stream.
        while (th_encode_packetout(enc.get(), lastPicture ? 1 : 0, &op) > 0) {
            // Zero-byte packets are never recorded as keyframes.
            if (op.bytes > 0 && th_packet_iskeyframe(&op) == 1)
                result.keyframes.push_back(streamFrame);
            // Each stream frame records its painted number, so repeats list the same number again.
            result.paintedNumber.push_back(spec.numberBase + n);
            ++streamFrame;
            ogg_stream_packetin(&vs, &op);
            pullVideoPages(false);
        }
        if (audio)
            encodeAudio(int64_t(std::llround(streamFrame / fps * spec.audioRate)), lastPicture);
    }
    pullVideoPages(true);
    if (audio) {
        pullAudioPages(true);
        vorbis_block_clear(&vb);
        vorbis_dsp_clear(&vd);
        vorbis_comment_clear(&vc);
        vorbis_info_clear(&vi);
    }
    ogg_stream_clear(&vs);
    ogg_stream_clear(&as);
    result.frameCount = streamFrame;
    result.audioSamplesPerChannel = samplesDone;

    // Interleave the data pages by time, as a player expects to meet them.
    std::vector<Page> data;
    data.reserve(videoPages.size() + audioPages.size());
    // Both lists are already in time order. On equal times, std::merge takes the video page first.
    std::merge(videoPages.begin(), videoPages.end(), audioPages.begin(), audioPages.end(),
               std::back_inserter(data), [](const Page& a, const Page& b) { return a.time < b.time; });

    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return fail(error, "cannot create the file");
    bool ok = true;
    // Pages are written in this order: first pages of each stream, then the other headers, then
    // the data.
    for (const auto* list : {&headerPages, &laterHeaders, &data})
        for (const Page& p : *list) {
            // Bytes 14 to 17 of an Ogg page header hold the stream serial, little-endian.
            const uint32_t serial = uint32_t(uint8_t(p.bytes[14])) | uint32_t(uint8_t(p.bytes[15])) << 8 |
                                    uint32_t(uint8_t(p.bytes[16])) << 16 | uint32_t(uint8_t(p.bytes[17])) << 24;
            // With soundOnly set, every video page is dropped, its headers included.
            if (spec.soundOnly && serial == 0x7e0a)
                continue;
            ok = ok && std::fwrite(p.bytes.data(), 1, p.bytes.size(), f) == p.bytes.size();
        }
    ok = (std::fclose(f) == 0) && ok;
    if (!ok)
        return fail(error, "cannot write the file");
    // info is filled only when the whole file was written.
    if (info)
        *info = std::move(result);
    return true;
}

// Overwrites `count` pseudo-random bytes starting at a third of the file's size. Returns that
// offset, or -1 when the file is empty or an open, seek, write or close fails.
long writeJunkAtAThird(const std::string& path, size_t count)
{
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    if (!f)
        return -1;
    long at = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long size = std::ftell(f);
        std::vector<unsigned char> junk(count);
        // The fixed seed produces the same junk on every call.
        uint32_t x = 12345;
        for (unsigned char& c : junk)
            c = static_cast<unsigned char>((x = x * 1664525u + 1013904223u) >> 24);
        if (size > 0 && std::fseek(f, size / 3, SEEK_SET) == 0 &&
            std::fwrite(junk.data(), 1, junk.size(), f) == junk.size())
            at = size / 3;
    }
    if (std::fclose(f) != 0)
        at = -1;
    return at;
}

// Expects packed RGB, 3 bytes per pixel with stride in bytes, and the grid at the image's
// top-left. Returns the number, or -1.
int readFrameNumber(const uint8_t* rgb, int width, int height, int stride)
{
    if (width < kMinWidth || height < kMinHeight)
        return -1;
    const int cellW = width / kColumns;
    const int cellH = height / 2 / kRows;
    int number = 0, inverted = 0;
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            // Average the middle third of the cell.
            const int x0 = column * cellW + cellW / 3, x1 = column * cellW + 2 * cellW / 3;
            const int y0 = row * cellH + cellH / 3, y1 = row * cellH + 2 * cellH / 3;
            long sum = 0, count = 0;
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    const uint8_t* p = rgb + size_t(y) * stride + size_t(x) * 3;
                    sum += p[0] + p[1] + p[2];
                    count += 3;
                }
            const long mean = sum / count;
            // A mean between 90 and 165 matches neither cell colour, so the image is rejected.
            if (mean > 90 && mean < 165)
                return -1;  // neither black nor white: not our pattern
            const int bit = (row % 2) * kColumns + column;
            // White sets the bit, and black, a mean of 90 or less, leaves it clear.
            if (mean >= 165)
                (row < 2 ? number : inverted) |= 1 << bit;
        }
    }
    // The two halves must be exact 16-bit complements. For number 5, inverted is 0xFFFA and their
    // xor is 0xFFFF.
    return (number ^ inverted) == 0xFFFF ? number : -1;
}

}  // namespace testvideo
