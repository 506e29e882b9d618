// Whether a file plays as a scene video: opened with the Theora playback
// kit as the zone window and the trainer will open it. Used by the import,
// so a file that would never show is refused with the kit's reason instead
// of being copied into the scene. UI thread only.
#pragma once

#include <string>

// True when the kit opens the file and it holds at least one frame;
// otherwise false with the kit's reason ("not an Ogg Theora file", "the
// file holds no frames", "the file is cut short", ...) in `reason`.
bool videoPlays(const std::string& path, std::string& reason);
