// One Ogg Theora clip of the zone-editing window, stepped frame by frame
// through the kit's frame stepper: the picture changes only when the editor
// seeks. Steps forward continue the decoder and the pictures around the
// frame shown stay cached (those before it decoded while the user looks), so
// a step either way shows within a repaint; a frame far from any of them is
// decoded by the stepper's worker and shows at a later repaint. Hands the
// sought frame over in the layout of the video control's back buffer. UI
// thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "PlayableVideo.h"

class TheoraFrameStepper;

class Video {
public:
    // A video without a clip; empty only when memory runs out.
    static std::shared_ptr<Video> create();
    ~Video();
    Video(const Video&) = delete;
    Video& operator=(const Video&) = delete;

    // Opens the clip at frame 0; false (logged with the kit's
    // reason, kept in loadError) when the kit cannot.
    bool load(const std::string& path);
    const std::string& loadError() const { return error; }
    // Callers clamp the frame first.
    void seek(int frame);
    // Copies the frame asked for by the last seek into `bits`: bottom-up rows
    // of backBufferStride() bytes, blue, green, red. False (bits untouched)
    // when there is none to give: none yet while it is being decoded, and
    // once taken, none until the next seek. Names the file in Log.html, once
    // (reportVideoDamage), when its data cannot all be decoded.
    bool copyFrame(uint8_t* bits);

    int currentFrame() const { return current; }
    int frameCount() const { return frames; }
    int width() const { return w; }
    int height() const { return h; }
    // Bytes per back-buffer row: 3 per pixel, padded to a multiple of 4.
    int backBufferStride() const { return (w * 3 + 3) & ~3; }

private:
    Video();
    std::unique_ptr<TheoraFrameStepper> stepper;
    bool opened = false;
    int current = -1;
    int due = -1;  // the frame copyFrame gives next; -1 none
    int frames = 0;
    int w = 0, h = 0;
    std::string error;
    std::string path;
    VideoDamageReport damageReport;
};
