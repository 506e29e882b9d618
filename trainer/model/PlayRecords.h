// What a run records for the after-action review: every stretch of video
// played, and every shot and key press, in order. The replay plays each
// stretch again from its first to its last frame and stops at each recorded
// shot within the stretch it was fired in.
#pragma once

#include <string>

// One played stretch of a video.
struct PlaySegmentRecord {
    std::string name;  // the video's file name as written in "Scene.xml"
    int endFrame = 0;  // the last frame shown when the record was made
    // The stretch's first frame: 0 when its branch started, the frame after
    // the previous record's end when a hit that did not switch split it.
    int startFrame = 0;
    friend bool operator==(const PlaySegmentRecord&, const PlaySegmentRecord&) = default;
};

// One shot or key press.
struct ShotRecord {
    std::string name;  // the video that played
    int frame = 0;     // the last frame shown, minus 1 when above 0
    int x = -1;        // video pixels of a 1280 x 720 frame; -1 for a key press
    int y = -1;
    int key = -1;      // the key code as received; -1 for a shot
    bool hit = false;  // the shot landed in a zone; false for misses and keys
    int shownFrame = 0;  // the frame on screen when it was fired
    int segment = 0;     // index of the stretch it was fired in, among the run's segments
    friend bool operator==(const ShotRecord&, const ShotRecord&) = default;
};
