// What the trainer can show of a scene video, kept in one place for both
// programs: the trainer refuses a video outside it when it loads a scene,
// and the editor refuses it at import, so a scene never takes in a video
// that opens in the editor and leaves the trainer's screen empty.
#pragma once

#include <functional>
#include <string>

// Every picture is uploaded into one frame texture of this size.
constexpr int kPlayableVideoWidth = 1280;
constexpr int kPlayableVideoHeight = 720;

// Why an opened video of this picture size and frame count cannot play in
// the trainer ("its picture is 1920x1080, larger than 1280x720", "the file
// holds no frames"); empty when it can.
std::string unplayableVideoReason(int width, int height, int frames);

// Names the video at `path` in Log.html when part of its data cannot be
// decoded (`damage`, in the playback kit's words); it plays on with what
// can be. Once per file for the program's run: the same file opened again
// (its branch played again, the review, the zone window opened anew) is not
// named again. Main thread only, as the log's other callers.
void reportVideoDamage(const std::string& path, const std::string& damage);

// One opened video's side of that: asks the kit what it found damaged
// (`damage`: its words, "" while nothing) until it has something to say,
// names the file, and asks no more.
class VideoDamageReport {
public:
    void check(const std::string& path, const std::function<std::string()>& damage);

private:
    bool reported = false;
};
