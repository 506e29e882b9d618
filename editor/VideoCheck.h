// Whether a file plays as a scene video: opened with the Theora playback
// kit as the zone window and the trainer will open it, and within what the
// trainer shows (PlayableVideo.h, the check the trainer makes at load).
// Used by the import, so a file that would never show is refused with the
// reason instead of being copied into the scene. UI thread only.
#pragma once

#include <string>

// True when the kit opens the file and the trainer can show it; otherwise
// false with the reason ("not an Ogg Theora file", "the file is cut short",
// "its picture is 1920x1080, larger than 1280x720", ...) in `reason`.
bool videoPlays(const std::string& path, std::string& reason);
