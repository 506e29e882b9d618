// The demultiplexer and decoders of one Ogg Theora file (with an optional
// Vorbis stream), used by a clip's worker. Reads with pread, so it keeps no
// shared file position. Not thread-safe: one thread at a time (the clip hands
// it to one worker at a time).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include <ogg/ogg.h>
#include <theora/theoradec.h>
#include <vorbis/codec.h>

#include "YCbCrToRgb.h"

class TheoraDecoder {
public:
    TheoraDecoder();
    ~TheoraDecoder();
    TheoraDecoder(const TheoraDecoder&) = delete;
    TheoraDecoder& operator=(const TheoraDecoder&) = delete;

    // Reads the headers and the frame count. `wantAudio`: decode a Vorbis
    // stream when there is one (otherwise its pages are skipped); one whose
    // headers are damaged or missing is skipped too, so a picture that opens
    // without its sound opens with it. False with a reason in `error` when
    // the file is not a usable Ogg Theora file: not Ogg Theora, damaged
    // headers, no frame, or cut short (the video stream has no
    // end-of-stream page).
    bool open(const std::string& path, bool wantAudio, std::string& error);

    int width() const { return int(info_.pic_width); }    // picture region
    int height() const { return int(info_.pic_height); }
    int frameCount() const { return frameCount_; }
    double fps() const { return double(info_.fps_numerator) / info_.fps_denominator; }
    bool hasAudio() const { return audio_; }
    int audioChannels() const { return audio_ ? vorbisInfo_.channels : 0; }
    int audioRate() const { return audio_ ? int(vorbisInfo_.rate) : 0; }

    // Positions the stream so that the next decoded frame is `frame`, by
    // decoding forward from the keyframe at or before it. Sound restarts at
    // the frame's time, or at sample `audioFrom` when that is given (>= 0).
    void seek(int frame, int64_t audioFrom = -1);
    // The keyframe from which a seek to `frame` decodes (as the page granule
    // positions name it; 0 when they name none).
    int keyframeAtOrBefore(int frame);
    // The first keyframe at or after `frame` that the page granule positions
    // name, or -1 when none lies within a bounded stretch ahead.
    int firstKeyframeFrom(int frame);
    // The sound sample (per channel) that plays with the start of `frame`.
    int64_t audioSampleAt(int frame) const;
    // Stop decoding sound (nobody takes it).
    void dropAudio() { audio_ = false; }
    // Where the picture lies in the planes decodeFrame returns.
    PictureRegion region() const;

    // Decodes the next frame; `out` receives its planes (valid until the
    // next call). False at the end of the stream.
    bool decodeFrame(th_ycbcr_buffer out, int& number);

    // Reads on (decoding sound pages, keeping video pages for later) until
    // the sound reaches half a second past `frame`, within a bounded stretch.
    void readAudioAhead(int frame);

    // Interleaved float samples decoded since the last call, in play order,
    // starting at the time of the last seek. Moves them out.
    void takeAudio(std::vector<float>& out);

    // The first trouble met in the data past the headers, in words for a
    // log ("damaged data at byte 69210", "frame 40 cannot be decoded");
    // empty while none. Decoding goes on past it with what can be read.
    const std::string& damage() const { return damage_; }

    // For tests: bytes of video pages past the headers put into the picture
    // stream so far, and the video pages read past for the sound that wait
    // to go in.
    int64_t videoBytesStreamed() const { return videoBytesStreamed_; }
    size_t videoPagesHeld() const { return heldVideoPages_.size(); }

private:
    struct PageInfo {
        int64_t offset = -1;
        int64_t granule = -1;
    };

    bool readPage(ogg_page& page);
    // Decodes a packet; a refused one leaves the picture as it was.
    void feed(ogg_packet& packet, int64_t frame);
    bool startDecodingAt(const PageInfo& start, int64_t keyframe, int64_t target, int64_t audioFrom);
    void restartAt(int64_t offset);
    bool nextVideoPacket(ogg_packet& packet, int64_t& frame);
    void streamVideoPage(ogg_page& page);  // into video_, counted
    // Reads the next page: a sound page is decoded, a video page goes to the
    // video stream, or when `holdVideo` waits in heldVideoPages_.
    bool routeNextPage(bool holdVideo);
    void handleAudioPage(ogg_page& page);
    void emitAudio(const float* samples, int64_t start, int64_t count);
    int64_t granuleFrame(int64_t granule) const;
    int64_t granuleKeyframe(int64_t granule) const;
    int64_t readAt(int64_t offset, char* buffer, int64_t size) const;
    bool findLastVideoGranule(int64_t& granule, bool& ended);
    PageInfo lastVideoPageBefore(int64_t frame);
    int64_t locateKeyframe(int64_t target, PageInfo& start);  // the keyframe and the page to start reading at
    PageInfo firstVideoPageFrom(int64_t from, int64_t limit);
    void releaseAll();
    void noteDamage(const std::string& what);

    int fd_ = -1;
    int64_t fileSize_ = 0;
    int64_t dataStart_ = 0;
    int frameCount_ = 0;

    ogg_sync_state sync_;
    int64_t syncOffset_ = 0;  // file offset of the next byte ogg_sync has not consumed
    int64_t readOffset_ = 0;  // file offset of the next byte to hand to ogg_sync
    int64_t pageSearchLimit_ = INT64_MAX;  // readPage gives up past this offset

    th_info info_;
    th_comment comment_;
    th_setup_info* setup_ = nullptr;
    th_dec_ctx* decoder_ = nullptr;
    ogg_stream_state video_;
    int videoSerial_ = 0;
    bool videoStream_ = false;
    int64_t nextFrame_ = 0;  // number of the next video packet out of `video_`
    // Video pages read past while the sound was read ahead, in file order,
    // each page's header and body. They enter `video_` one at a time as its
    // packets are taken: the stream's buffer grows by a page at a time, and
    // holding megabytes there would copy them again at every page.
    std::deque<std::vector<unsigned char>> heldVideoPages_;
    int64_t videoBytesStreamed_ = 0;
    bool decodedPending_ = false;  // a seek decoded its target; decodeFrame hands it out
    bool picture_ = false;         // a packet decoded since the last restart: the planes hold a picture
    int pendingNumber_ = 0;
    bool version321_ = true;
    bool headersRead_ = false;  // from here on, bytes that are not pages are damage
    std::string damage_;

    bool audio_ = false;
    vorbis_info vorbisInfo_;
    vorbis_comment vorbisComment_;
    vorbis_dsp_state vorbisDsp_;
    vorbis_block vorbisBlock_;
    ogg_stream_state audioStream_;
    int audioSerial_ = 0;
    bool audioStreamInit_ = false;
    bool audioDspInit_ = false;
    int64_t audioPosition_ = -1;    // sample of the next sample out; -1 unknown
    int64_t audioStartTarget_ = 0;  // first sample wanted after a seek; -1 when reached
    std::vector<float> heldAudio_;  // decoded before their position is known
    std::vector<float> pageAudio_;
    std::vector<float> audioOut_;
};
