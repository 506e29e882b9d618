// A loaded branch video as the video player stores it: its clip and the
// file name it was loaded by (as written in "Scene.xml"). Several branches
// naming one file share one Video. The playback model holds Videos as
// handles and asks the player (VideoPlayer) for their names and frames.
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "video/VideoClip.h"

class Video {
public:
    static std::shared_ptr<Video> create(std::shared_ptr<VideoClip> clip, const std::string& name);

    // The clip's last shown frame; 0 without a clip.
    int lastShownFrame() const { return clip ? clip->lastFrame : 0; }

    std::shared_ptr<VideoClip> clip;
    std::string name;

private:
    Video() = default;
};
