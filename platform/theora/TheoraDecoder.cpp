// Ogg demultiplexing, Theora and Vorbis decoding, and seeking for one file.
#include "TheoraDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "os/os.h"

namespace {

constexpr int64_t kChunk = 64 * 1024;
// Headers of a real file end within a few pages; a file that shows none
// within this many bytes is not one we play.
constexpr int64_t kHeaderSearchLimit = 4 * 1024 * 1024;
// Coded frames larger than this are refused before the decoder allocates
// planes for them: a damaged header must not ask for gigabytes.
constexpr unsigned kMaxFrameSide = 4096;
// Frame rates outside these are damaged headers, not footage: a frame every
// few minutes at most, a thousand a second at least.
constexpr double kMinFps = 0.01;
constexpr double kMaxFps = 1000.0;
// Silence put in front of the first sound after a seek, at most, when the
// sound that belongs there lies before the point the seek started from.
constexpr int64_t kMaxAudioPadSeconds = 2;
// Sound outside these is a damaged header (a clip plays silent then): every
// sound buffer is sized from the rate and channel count.
constexpr long kMinAudioRate = 8000;
constexpr long kMaxAudioRate = 192000;
constexpr int kMaxAudioChannels = 2;
// Sound decoded before any page tells its position is held at most this long.
constexpr int64_t kMaxHeldAudioSeconds = 10;

// Calls `visit(offset, page)` for each page that starts in [from, limit),
// in file order, until it returns false.
template <typename Visit>
void scanPages(int fd, int64_t fileSize, int64_t from, int64_t limit, Visit visit)
{
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    int64_t readOffset = from, pageOffset = from;
    ogg_page page;
    for (;;) {
        const long r = ogg_sync_pageseek(&sync, &page);
        if (r > 0) {
            if (pageOffset >= limit || !visit(pageOffset, page))
                break;
            pageOffset += r;
            continue;
        }
        if (r < 0) {
            pageOffset += -r;
            continue;
        }
        if (pageOffset >= limit || readOffset >= fileSize)
            break;
        char* buffer = ogg_sync_buffer(&sync, kChunk);
        const ssize_t n = ::pread(fd, buffer, size_t(std::min(kChunk, fileSize - readOffset)), readOffset);
        if (n <= 0)
            break;
        ogg_sync_wrote(&sync, long(n));
        readOffset += n;
    }
    ogg_sync_clear(&sync);
}

}  // namespace

TheoraDecoder::TheoraDecoder()
{
    ogg_sync_init(&sync_);
    th_info_init(&info_);
    th_comment_init(&comment_);
    vorbis_info_init(&vorbisInfo_);
    vorbis_comment_init(&vorbisComment_);
}

TheoraDecoder::~TheoraDecoder()
{
    releaseAll();
}

void TheoraDecoder::releaseAll()
{
    if (decoder_)
        th_decode_free(decoder_);
    decoder_ = nullptr;
    if (setup_)
        th_setup_free(setup_);
    setup_ = nullptr;
    if (videoStream_)
        ogg_stream_clear(&video_);
    videoStream_ = false;
    if (audioDspInit_) {
        vorbis_block_clear(&vorbisBlock_);
        vorbis_dsp_clear(&vorbisDsp_);
    }
    audioDspInit_ = false;
    audio_ = false;
    if (audioStreamInit_)
        ogg_stream_clear(&audioStream_);
    audioStreamInit_ = false;
    // Clearing resets them to the initialised state, ready for reuse.
    vorbis_comment_clear(&vorbisComment_);
    vorbis_info_clear(&vorbisInfo_);
    th_comment_clear(&comment_);
    th_info_clear(&info_);
    ogg_sync_clear(&sync_);
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

int64_t TheoraDecoder::readAt(int64_t offset, char* buffer, int64_t size) const
{
    if (offset >= fileSize_)
        return 0;
    const ssize_t n = ::pread(fd_, buffer, size_t(std::min(size, fileSize_ - offset)), offset);
    return n < 0 ? 0 : n;
}

bool TheoraDecoder::readPage(ogg_page& page)
{
    for (;;) {
        if (syncOffset_ > pageSearchLimit_)
            return false;
        const long r = ogg_sync_pageseek(&sync_, &page);
        if (r > 0) {
            syncOffset_ += r;
            return true;
        }
        if (r < 0) {
            // Bytes that are not a good page: junk, or a page that fails its
            // checksum. Past the headers, pictures or sound are lost there.
            if (headersRead_ && damage_.empty())
                noteDamage("damaged data at byte " + std::to_string(syncOffset_));
            syncOffset_ += -r;
            continue;
        }
        char* buffer = ogg_sync_buffer(&sync_, kChunk);
        const int64_t n = readAt(readOffset_, buffer, kChunk);
        if (n <= 0)
            return false;
        ogg_sync_wrote(&sync_, long(n));
        readOffset_ += n;
    }
}

bool TheoraDecoder::open(const std::string& path, bool wantAudio, std::string& error)
{
    std::FILE* file = os::openFile(path, "rb");
    if (!file) {
        error = "cannot open the file";
        return false;
    }
    // A copy that, like the original, is not handed to programs we start.
    fd_ = ::fcntl(fileno(file), F_DUPFD_CLOEXEC, 0);
    std::fclose(file);
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) {
        error = "cannot read the file";
        return false;
    }
    fileSize_ = st.st_size;

    // A file that is not Ogg is given up on after a bounded search, not read
    // to its end looking for a page.
    pageSearchLimit_ = kHeaderSearchLimit;
    int theoraHeaders = 0, vorbisHeaders = 0;
    int64_t headerEnd = 0;
    ogg_page page;
    ogg_packet packet;
    // Trouble with the sound's headers costs the sound, never the picture.
    const auto giveUpSound = [this] {
        ogg_stream_clear(&audioStream_);
        audioStreamInit_ = false;
    };
    while (theoraHeaders < 3 || (audioStreamInit_ && vorbisHeaders < 3)) {
        const int64_t pageStart = syncOffset_;
        if (pageStart > kHeaderSearchLimit || !readPage(page)) {
            if (theoraHeaders == 3) {
                giveUpSound();  // its headers never came
                break;
            }
            error = videoStream_ ? "the Theora headers are incomplete" : "not an Ogg Theora file";
            return false;
        }
        const int serial = ogg_page_serialno(&page);
        if (ogg_page_bos(&page)) {
            ogg_stream_state stream;
            ogg_stream_init(&stream, serial);
            ogg_stream_pagein(&stream, &page);
            if (ogg_stream_packetout(&stream, &packet) == 1) {
                if (!videoStream_ && th_decode_headerin(&info_, &comment_, &setup_, &packet) > 0) {
                    video_ = stream;  // the state moves; it is cleared once, in releaseAll
                    videoSerial_ = serial;
                    videoStream_ = true;
                    theoraHeaders = 1;
                    headerEnd = syncOffset_;
                    continue;
                }
                if (wantAudio && !audioStreamInit_ && vorbis_synthesis_idheader(&packet) == 1 &&
                    vorbis_synthesis_headerin(&vorbisInfo_, &vorbisComment_, &packet) == 0) {
                    audioStream_ = stream;
                    audioSerial_ = serial;
                    audioStreamInit_ = true;
                    vorbisHeaders = 1;
                    headerEnd = syncOffset_;
                    continue;
                }
            }
            ogg_stream_clear(&stream);
            continue;
        }
        if (!videoStream_) {
            error = "not an Ogg Theora file";
            return false;
        }
        if (serial == videoSerial_ && theoraHeaders < 3) {
            ogg_stream_pagein(&video_, &page);
            int r;
            while (theoraHeaders < 3 && (r = ogg_stream_packetout(&video_, &packet)) != 0) {
                if (r < 0 || th_decode_headerin(&info_, &comment_, &setup_, &packet) <= 0) {
                    error = "damaged Theora headers";
                    return false;
                }
                ++theoraHeaders;
            }
            headerEnd = syncOffset_;
        } else if (audioStreamInit_ && serial == audioSerial_ && vorbisHeaders < 3) {
            ogg_stream_pagein(&audioStream_, &page);
            int r;
            while (vorbisHeaders < 3 && (r = ogg_stream_packetout(&audioStream_, &packet)) != 0) {
                if (r < 0 || vorbis_synthesis_headerin(&vorbisInfo_, &vorbisComment_, &packet) != 0) {
                    giveUpSound();
                    break;
                }
                ++vorbisHeaders;
            }
            // Picture pages may have passed while the sound's headers were
            // awaited: the data starts before them when the sound is given up.
            if (audioStreamInit_)
                headerEnd = syncOffset_;
        }
    }
    dataStart_ = headerEnd;
    pageSearchLimit_ = INT64_MAX;
    headersRead_ = true;

    if (info_.frame_width == 0 || info_.frame_height == 0 || info_.frame_width > kMaxFrameSide ||
        info_.frame_height > kMaxFrameSide || info_.pic_width == 0 || info_.pic_height == 0 ||
        info_.fps_numerator == 0 || info_.fps_denominator == 0 || fps() < kMinFps || fps() > kMaxFps) {
        error = "unsupported picture size or frame rate";
        return false;
    }
    version321_ = (info_.version_major << 16 | info_.version_minor << 8 | info_.version_subminor) >= 0x030201;
    decoder_ = th_decode_alloc(&info_, setup_);
    if (!decoder_) {
        error = "the Theora decoder refused the headers";
        return false;
    }
    if (audioStreamInit_ && vorbisHeaders == 3 &&
        (vorbisInfo_.channels < 1 || vorbisInfo_.channels > kMaxAudioChannels || vorbisInfo_.rate < kMinAudioRate ||
         vorbisInfo_.rate > kMaxAudioRate)) {
        std::fprintf(stderr, "%s: sound of %d channels at %ld Hz is not played\n", path.c_str(),
                     vorbisInfo_.channels, vorbisInfo_.rate);
    } else if (audioStreamInit_ && vorbisHeaders == 3) {
        if (vorbis_synthesis_init(&vorbisDsp_, &vorbisInfo_) == 0) {
            vorbis_block_init(&vorbisDsp_, &vorbisBlock_);
            audioDspInit_ = true;
            audio_ = true;
        }
    }

    int64_t granule = -1;
    bool ended = false;
    if (!findLastVideoGranule(granule, ended) || granuleFrame(granule) < 0 || granuleFrame(granule) >= INT32_MAX) {
        error = "the file holds no frames";
        return false;
    }
    // A stream that stops without its end-of-stream page was cut short (a
    // copy that did not finish): refused, rather than played to a false end.
    if (!ended) {
        error = "the file is cut short";
        return false;
    }
    frameCount_ = int(granuleFrame(granule) + 1);

    // A first keyframe the decoder refuses would leave nothing to show.
    startDecodingAt(PageInfo{}, 0, 0, -1);
    if (!decodedPending_) {
        error = "the first picture cannot be decoded";
        return false;
    }

    restartAt(dataStart_);
    nextFrame_ = 0;
    audioPosition_ = 0;
    audioStartTarget_ = -1;
    audioOut_.clear();
    return true;
}

int64_t TheoraDecoder::granuleFrame(int64_t granule) const
{
    if (granule < 0)
        return -1;
    const int shift = info_.keyframe_granule_shift;
    const int64_t iframe = granule >> shift;
    const int64_t pframe = granule - (iframe << shift);
    return iframe + pframe - (version321_ ? 1 : 0);
}

int64_t TheoraDecoder::granuleKeyframe(int64_t granule) const
{
    const int64_t iframe = granule >> info_.keyframe_granule_shift;
    return std::max<int64_t>(0, iframe - (version321_ ? 1 : 0));
}

bool TheoraDecoder::findLastVideoGranule(int64_t& granule, bool& ended)
{
    // Only the tail is read; a longer stretch is read only when the tail
    // holds no page of the video stream that ends a frame.
    for (int64_t span = 4 * kChunk;; span *= 4) {
        const int64_t from = std::max(dataStart_, fileSize_ - span);
        scanPages(fd_, fileSize_, from, fileSize_, [&](int64_t, ogg_page& page) {
            if (ogg_page_serialno(&page) != videoSerial_)
                return true;
            ended = ogg_page_eos(&page) != 0;
            if (ogg_page_granulepos(&page) >= 0)
                granule = ogg_page_granulepos(&page);
            return true;
        });
        if (granule >= 0)
            return true;
        if (from == dataStart_)
            return false;
    }
}

TheoraDecoder::PageInfo TheoraDecoder::firstVideoPageFrom(int64_t from, int64_t limit)
{
    PageInfo found;
    scanPages(fd_, fileSize_, from, limit, [&](int64_t offset, ogg_page& page) {
        if (ogg_page_serialno(&page) != videoSerial_ || ogg_page_granulepos(&page) < 0)
            return true;
        found = {offset, ogg_page_granulepos(&page)};
        return false;
    });
    return found;
}

// The last page of the video stream that ends a frame before `frame`, by
// bisection over the file (granule positions only grow), then a short scan.
TheoraDecoder::PageInfo TheoraDecoder::lastVideoPageBefore(int64_t frame)
{
    PageInfo best;
    int64_t lo = dataStart_, hi = fileSize_;
    while (hi - lo > 2 * kChunk) {
        const int64_t mid = lo + (hi - lo) / 2;
        const PageInfo page = firstVideoPageFrom(mid, hi);
        if (page.offset >= 0 && granuleFrame(page.granule) < frame) {
            best = page;
            lo = page.offset + 1;
        } else {
            hi = mid;
        }
    }
    scanPages(fd_, fileSize_, lo, hi, [&](int64_t offset, ogg_page& page) {
        if (ogg_page_serialno(&page) != videoSerial_ || ogg_page_granulepos(&page) < 0)
            return true;
        if (granuleFrame(ogg_page_granulepos(&page)) >= frame)
            return false;
        best = {offset, ogg_page_granulepos(&page)};
        return true;
    });
    return best;
}

void TheoraDecoder::restartAt(int64_t offset)
{
    ogg_sync_reset(&sync_);
    syncOffset_ = readOffset_ = offset;
    ogg_stream_reset(&video_);
    heldVideoPages_.clear();
    decodedPending_ = false;
    picture_ = false;
    if (audio_) {
        ogg_stream_reset(&audioStream_);
        vorbis_synthesis_restart(&vorbisDsp_);
    }
    heldAudio_.clear();
}

bool TheoraDecoder::nextVideoPacket(ogg_packet& packet, int64_t& frame)
{
    for (;;) {
        const int r = ogg_stream_packetout(&video_, &packet);
        if (r == 1) {
            if (packet.bytes > 0 && (packet.packet[0] & 0x80))
                continue;  // a stray header packet
            frame = nextFrame_++;
            // After lost pages the count runs behind; the granule position
            // of the packet that ends a page says where we are.
            const int64_t known = granuleFrame(packet.granulepos);
            if (known > frame) {
                frame = known;
                nextFrame_ = known + 1;
            }
            return true;
        }
        if (r < 0) {
            // A gap in the stream: the frames that follow until the next
            // keyframe are drawn over the wrong picture.
            if (damage_.empty())
                noteDamage("pictures lost after frame " + std::to_string(std::max<int64_t>(nextFrame_ - 1, 0)));
            continue;
        }
        if (!heldVideoPages_.empty()) {
            std::vector<unsigned char>& bytes = heldVideoPages_.front();
            ogg_page page;
            page.header = bytes.data();
            page.header_len = 27 + long(bytes[26]);
            page.body = bytes.data() + page.header_len;
            page.body_len = long(bytes.size()) - page.header_len;
            streamVideoPage(page);
            heldVideoPages_.pop_front();
            continue;
        }
        if (!routeNextPage(false))
            return false;
    }
}

void TheoraDecoder::streamVideoPage(ogg_page& page)
{
    ogg_stream_pagein(&video_, &page);
    videoBytesStreamed_ += page.header_len + page.body_len;
}

bool TheoraDecoder::routeNextPage(bool holdVideo)
{
    ogg_page page;
    if (!readPage(page))
        return false;
    const int serial = ogg_page_serialno(&page);
    if (serial == videoSerial_ && holdVideo) {
        std::vector<unsigned char>& bytes = heldVideoPages_.emplace_back(page.header, page.header + page.header_len);
        bytes.insert(bytes.end(), page.body, page.body + page.body_len);
    } else if (serial == videoSerial_) {
        streamVideoPage(page);
    } else if (audio_ && serial == audioSerial_) {
        handleAudioPage(page);
    }
    return true;
}

void TheoraDecoder::readAudioAhead(int frame)
{
    // Muxers may put a sound page well after the pictures it plays with; the
    // sound must not wait for the picture queue to get there. Video pages
    // met on the way wait, still coded, in heldVideoPages_.
    constexpr double kLeadSeconds = 0.5;
    constexpr int64_t kMaxBytesAhead = 8 * 1024 * 1024;
    if (!audio_)
        return;
    const int64_t wanted = audioSampleAt(frame) + int64_t(kLeadSeconds * vorbisInfo_.rate);
    const int64_t limit = syncOffset_ + kMaxBytesAhead;
    while ((audioPosition_ < 0 || audioPosition_ < wanted) && syncOffset_ < limit && routeNextPage(true)) {
    }
}

int64_t TheoraDecoder::audioSampleAt(int frame) const
{
    return audio_ ? std::llround(double(frame) / fps() * vorbisInfo_.rate) : 0;
}

PictureRegion TheoraDecoder::region() const
{
    return {int(info_.pic_x), int(info_.pic_y), int(info_.pic_width), int(info_.pic_height), info_.pixel_fmt};
}

bool TheoraDecoder::startDecodingAt(const PageInfo& start, int64_t keyframe, int64_t target, int64_t audioFrom)
{
    if (start.offset < 0) {
        restartAt(dataStart_);
        nextFrame_ = 0;
        audioPosition_ = 0;
    } else {
        restartAt(start.offset);
        ogg_page page;
        if (!readPage(page) || ogg_page_serialno(&page) != videoSerial_)
            return false;
        // Every packet that ends on this page comes before the keyframe.
        streamVideoPage(page);
        ogg_packet packet;
        while (ogg_stream_packetout(&video_, &packet) != 0) {
        }
        nextFrame_ = granuleFrame(start.granule) + 1;
        audioPosition_ = -1;
    }
    audioStartTarget_ = !audio_ ? -1 : audioFrom >= 0 ? audioFrom : audioSampleAt(int(target));
    audioOut_.clear();

    ogg_packet packet;
    int64_t frame;
    bool first = true;
    while (nextVideoPacket(packet, frame)) {
        if (frame < keyframe)
            continue;
        if (first && (frame != keyframe || th_packet_iskeyframe(&packet) != 1))
            return false;
        first = false;
        feed(packet, frame);
        if (frame >= target && picture_) {
            decodedPending_ = true;
            pendingNumber_ = int(frame);
            return true;
        }
        if (frame >= target)
            return true;  // the keyframe was refused: decodeFrame looks for a picture
    }
    return true;  // the stream ended first: the next decode reports it
}

int64_t TheoraDecoder::locateKeyframe(int64_t target, PageInfo& start)
{
    start = PageInfo{};
    int64_t keyframe = 0;
    const PageInfo before = lastVideoPageBefore(target);
    if (before.offset >= 0) {
        // The page before the target names the keyframe of its own last
        // frame; the page after it may name a later one, still not past the
        // target, whose packet then follows `before` directly.
        keyframe = granuleKeyframe(before.granule);
        const PageInfo after = firstVideoPageFrom(before.offset + 1, fileSize_);
        const int64_t later = after.offset >= 0 ? granuleKeyframe(after.granule) : -1;
        if (later > keyframe && later <= target) {
            keyframe = later;
            start = before;
        } else {
            start = lastVideoPageBefore(keyframe);
        }
    }
    return keyframe;
}

void TheoraDecoder::seek(int frame, int64_t audioFrom)
{
    const int64_t target = std::clamp(frame, 0, std::max(frameCount_ - 1, 0));
    PageInfo start;
    const int64_t keyframe = locateKeyframe(target, start);
    // Should the pages mislead us (a damaged file), decode from the start.
    if (!startDecodingAt(start, keyframe, target, audioFrom))
        startDecodingAt(PageInfo{}, 0, target, audioFrom);
}

int TheoraDecoder::keyframeAtOrBefore(int frame)
{
    PageInfo start;
    return int(std::clamp<int64_t>(locateKeyframe(std::clamp(frame, 0, std::max(frameCount_ - 1, 0)), start), 0,
                                   frame));
}

int TheoraDecoder::firstKeyframeFrom(int frame)
{
    // A keyframe far away is not worth a second decoder: give up after a
    // bounded stretch of file.
    constexpr int64_t kSearchBytes = 8 * 1024 * 1024;
    const PageInfo before = lastVideoPageBefore(frame);
    const int64_t from = before.offset >= 0 ? before.offset + 1 : dataStart_;
    int64_t found = -1;
    scanPages(fd_, fileSize_, from, std::min(fileSize_, from + kSearchBytes), [&](int64_t, ogg_page& page) {
        if (ogg_page_serialno(&page) != videoSerial_ || ogg_page_granulepos(&page) < 0)
            return true;
        const int64_t keyframe = granuleKeyframe(ogg_page_granulepos(&page));
        if (keyframe < frame)
            return true;
        found = keyframe;
        return false;
    });
    return found < frameCount_ ? int(found) : -1;
}

bool TheoraDecoder::decodeFrame(th_ycbcr_buffer out, int& number)
{
    if (decodedPending_) {
        decodedPending_ = false;
        number = pendingNumber_;
    } else {
        // A zero-length packet, or one the decoder refuses, repeats the
        // previous picture; before the first picture since a restart there
        // is none to repeat, and packets are passed over until one decodes.
        ogg_packet packet;
        int64_t frame;
        do {
            if (!nextVideoPacket(packet, frame))
                return false;
            feed(packet, frame);
        } while (!picture_);
        number = int(std::min<int64_t>(frame, INT32_MAX));
    }
    th_decode_ycbcr_out(decoder_, out);
    return true;
}

void TheoraDecoder::feed(ogg_packet& packet, int64_t frame)
{
    // 0: a picture; 1 (a zero-length packet): the previous one repeats.
    const int r = th_decode_packetin(decoder_, &packet, nullptr);
    if (r == 0)
        picture_ = true;
    else if (r < 0 && damage_.empty())
        noteDamage("frame " + std::to_string(frame) + " cannot be decoded");
}

void TheoraDecoder::noteDamage(const std::string& what)
{
    if (damage_.empty())
        damage_ = what;
}

void TheoraDecoder::handleAudioPage(ogg_page& page)
{
    if (ogg_stream_pagein(&audioStream_, &page) != 0)
        return;
    const int channels = vorbisInfo_.channels;
    pageAudio_.clear();
    ogg_packet packet;
    int r;
    while ((r = ogg_stream_packetout(&audioStream_, &packet)) != 0) {
        if (r < 0) {
            noteDamage("a gap in the sound");
            continue;
        }
        if (vorbis_synthesis(&vorbisBlock_, &packet) == 0)
            vorbis_synthesis_blockin(&vorbisDsp_, &vorbisBlock_);
        else
            noteDamage("sound that cannot be decoded");
        float** pcm;
        int n;
        while ((n = vorbis_synthesis_pcmout(&vorbisDsp_, &pcm)) > 0) {
            const size_t base = pageAudio_.size();
            pageAudio_.resize(base + size_t(n) * channels);
            float* out = pageAudio_.data() + base;
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    *out++ = pcm[c][i];
            vorbis_synthesis_read(&vorbisDsp_, n);
        }
    }
    const int64_t granule = ogg_page_granulepos(&page);
    int64_t count = int64_t(pageAudio_.size()) / channels;
    if (audioPosition_ < 0) {
        // After a seek the position is known only from a page's granule
        // position, which counts the samples up to the end of that page.
        heldAudio_.insert(heldAudio_.end(), pageAudio_.begin(), pageAudio_.end());
        if (granule < 0) {
            // Pages without positions on and on: what can never be placed
            // is dropped rather than held without end.
            if (int64_t(heldAudio_.size()) > kMaxHeldAudioSeconds * vorbisInfo_.rate * channels)
                heldAudio_.clear();
            return;
        }
        const int64_t total = int64_t(heldAudio_.size()) / channels;
        emitAudio(heldAudio_.data(), granule - total, total);
        heldAudio_.clear();
        return;
    }
    // The last page may end inside its last block: drop what lies past it.
    if (granule >= 0 && ogg_page_eos(&page) && audioPosition_ + count > granule)
        count = std::max<int64_t>(0, granule - audioPosition_);
    emitAudio(pageAudio_.data(), audioPosition_, count);
}

void TheoraDecoder::emitAudio(const float* samples, int64_t start, int64_t count)
{
    const int channels = vorbisInfo_.channels;
    if (start < 0) {
        const int64_t skip = std::min(count, -start);
        samples += skip * channels;
        count -= skip;
        start += skip;
    }
    if (audioStartTarget_ >= 0) {
        if (start < audioStartTarget_) {
            const int64_t drop = std::min(count, audioStartTarget_ - start);
            samples += drop * channels;
            count -= drop;
            start += drop;
            if (count == 0) {
                audioPosition_ = start;
                return;
            }
        } else if (start > audioStartTarget_) {
            const int64_t pad = std::min(start - audioStartTarget_, kMaxAudioPadSeconds * vorbisInfo_.rate);
            audioOut_.insert(audioOut_.end(), size_t(pad * channels), 0.0f);
        }
        audioStartTarget_ = -1;
    }
    audioOut_.insert(audioOut_.end(), samples, samples + count * channels);
    audioPosition_ = start + count;
}

void TheoraDecoder::takeAudio(std::vector<float>& out)
{
    out.insert(out.end(), audioOut_.begin(), audioOut_.end());
    audioOut_.clear();
}
