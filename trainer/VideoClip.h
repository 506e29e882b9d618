// One opened video of the player: the kit's clip and the number of the frame
// last shown. The file is opened once per scene however many branches or
// replay stretches play it; where a stretch starts and ends is the caller's.
// The playback model reads only lastFrame. Main thread only (GL).
#pragma once

#include <memory>
#include <string>

class KitClip;
class VideoKit;

// Uploads width x height RGB pixels (rows top first, width x 3 bytes a row)
// into the bound texture at its top-left corner.
void uploadRgbPixels(const unsigned char* pixels, int width, int height);

class VideoClip {
public:
    // Opens `path` through the kit (RGB, no restart at the end, paused).
    // False ("Unable to load Theora video") when the kit cannot play it.
    bool load(VideoKit& kit, const std::string& path);

    // Null until loaded.
    KitClip* kitClip() const { return clip.get(); }

    // Uploads the frame due now into the bound 1280 x 720 RGB texture at its
    // top-left corner and makes it lastFrame; false when no frame is due, or
    // the due one lies past `lastAllowed` (-1: no limit), which then stays.
    bool uploadFrame(int lastAllowed);
    // The clip has shown `lastAllowed` (-1: its last frame) and its time is
    // past it, or it has no kit clip.
    bool finished(int lastAllowed);

    // The last frame uploaded, or the frame a play or seek started at.
    int lastFrame = 0;
    // The last frame to show in live play; -1 for all.
    int endFrame = -1;

private:
    std::shared_ptr<KitClip> clip;  // shared: the model's fakes copy clips freely
};
