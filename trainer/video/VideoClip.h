// One video of the player: the kit's clip while it is open, what the file
// holds (size, frames, rate) and the number of the frame last shown. A
// scene's videos are all checked at load, but only the one on screen keeps
// its decoder and frames, with those its branch may switch to (prepared, so
// a switch shows at once): any other clip is released and opened again when
// it plays, so a scene of many branches holds little memory.
// Where a replay stretch starts and ends is the caller's. Main thread only
// (GL).
#pragma once

#include <memory>
#include <string>

#include "PlayableVideo.h"

class KitClip;
class VideoKit;

// Uploads width x height RGB pixels (rows top first, width x 3 bytes a row)
// into the bound 1280 x 720 texture at its top-left corner; a smaller
// picture's last column and row are repeated once beyond it.
void uploadRgbPixels(const unsigned char* pixels, int width, int height);

class VideoClip {
public:
    // Opens `path` through the kit (RGB, no restart at the end, paused) and
    // notes what it holds. False ("Unable to load Theora video" with the
    // path and the kit's reason, kept in `refusal`) when the kit cannot play
    // it.
    bool load(std::shared_ptr<VideoKit> kit, const std::string& path);
    // Opens the released clip again; false (logged as load does) when it no
    // longer opens.
    bool open();
    // Why the last opening failed, in the kit's words; empty once one
    // succeeds.
    std::string refusal;
    // Names the file in Log.html, once (reportVideoDamage), when the kit has
    // met data in it that it cannot decode.
    void reportDamage();
    // Opened and neither played nor moved since: paused on frame 0, with
    // its first frames decoding ahead.
    bool atStart() const { return clip && untouched; }
    void touch() { untouched = false; }
    // Lets the kit clip go, with its decoder, frames and sound (and names
    // what it found damaged first).
    void release();
    // Back to frame 0, paused and at its start as if just opened, without
    // opening the file anew.
    void rewind();

    // Null until loaded and while released.
    KitClip* kitClip() const { return clip.get(); }

    // What the file holds, from its first opening.
    int width = 0, height = 0, frames = 0;
    float fps = 0;

    // Live play keeps the picture with the clock (the sound): a late frame
    // is dropped for a later one that is due. The replay shows every frame.
    enum class Pacing { KeepUp, EveryFrame };

    // Uploads the frame due now into the bound 1280 x 720 RGB texture at its
    // top-left corner and makes it lastFrame; false when no frame is due, or
    // the due one lies past `lastAllowed` (-1: no limit), which then stays.
    // Keeping up, the frame due now is the newest decoded one the clock has
    // reached (not past `lastAllowed`); the older due ones are dropped.
    bool uploadFrame(int lastAllowed, Pacing pacing);
    // The clip has shown `lastAllowed` (-1: its last frame) and its time is
    // past it, or it has no kit clip. Keeping up, it is also over once its
    // clock has passed `lastAllowed` (its end), whether or not the last
    // frames were shown: a slow game frame does not hold the branch back.
    bool finished(int lastAllowed, Pacing pacing);

    // The last frame uploaded, or the frame a play or seek started at.
    int lastFrame = 0;
    // The last frame to show in live play; -1 for all.
    int endFrame = -1;

private:
    std::shared_ptr<KitClip> clip;  // shared: the model's fakes copy clips freely
    bool untouched = false;
    VideoDamageReport damageReport;  // over every opening of the file
    std::shared_ptr<VideoKit> kit;
    std::string path;
};
