// One clip of the video player. The playback model reads only the number of
// the frame last shown; the player owns the decoding behind it.
#pragma once

class VideoClip {
public:
    // The last frame uploaded, or the frame a play or seek started at.
    int lastFrame = 0;
};
