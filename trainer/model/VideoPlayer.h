// What the scenario playback model and the run on screen ask of the
// trainer's video player: load a branch's video (with its zones) by file
// name, find and play it, the frame on screen, hit tests against a video's
// zones, the scene folder the videos come from; each frame's update and
// drawing, the after-action replay, and the mapping between window pixels
// and video pixels. The trainer's VideoManager implements it; tests use a
// fake. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

class Video;

// A point in whole pixels (of the window or of the video).
struct PixelPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};

class VideoPlayer {
public:
    virtual ~VideoPlayer() = default;

    // Loads "Scenes/<scene name>/<fileName>" and its zones; the key under
    // which findClip finds it, or -1 when it cannot be loaded. A name loads
    // once per reset: a second call returns the first key. `endFrame` is the
    // last frame to show, -1 for all.
    virtual int loadVideo(const std::string& fileName, int endFrame) = 0;
    // The video stored under `key`; empty when none is.
    virtual std::shared_ptr<Video> findClip(int key) const = 0;
    // The name `video` was loaded by (its file name as written in
    // "Scene.xml"); the replay finds it again by that name.
    virtual std::string getVideoName(const Video& video) const = 0;
    // Makes `video` the clip on screen and plays it from `startFrame`.
    virtual void playClip(int startFrame, const std::shared_ptr<Video>& video) = 0;
    // The last shown frame of the clip on screen; 0 when there is none.
    virtual int getCurrentFrame() const = 0;
    // Whether (x, y), in video pixels, lies in a zone of the video stored
    // under `key` at `frame`; `name` then receives the zone's name. False
    // when the video has no zones.
    virtual bool hitTest(int x, int y, int frame, int key, std::string& name) const = 0;
    // The zone file beside the video stored under `key` is there but could
    // not be read (logged): the video plays without zones.
    virtual bool zonesUnreadable(int key) const
    {
        (void)key;
        return false;
    }
    // Forgets every loaded video before a scene is loaded.
    virtual void reset() = 0;
    // The videos stored under `keys` may play next: they are opened and
    // decoded ahead, paused on their first frame, so a switch shows its
    // first frame at once. Every other video but the one on screen lets its
    // decoder go. Players that open videos fast enough need not.
    virtual void prepareClips(const std::vector<int>& keys) { (void)keys; }
    // The folder under "Scenes/" that loadVideo reads from.
    virtual void setSceneName(const std::string& sceneName) = 0;

    // Advances the clips by `seconds` (0 holds them) and reports the end of
    // the clip on screen: to the scene in live play, to the next replay entry
    // in the replay.
    virtual void update(float seconds) = 0;
    // Shows the due frame of the clip on screen, letterboxed in the window.
    virtual void render() = 0;
    // Pauses the clip on screen and stops the replay running.
    virtual void stop() = 0;
    // Pauses or plays the clip on screen (the space-to-start wait).
    virtual void setCurrentPaused(bool paused) = 0;
    // Frames per second of the clip on screen; 0 without one.
    virtual float getCurrentFrameRate() const = 0;

    // The after-action replay of the run's recorded stretches, silent. It
    // starts paused on its first frame; resume runs it, and it pauses by
    // itself at each recorded shot (ScenarioRunner::setPaused) and rewinds
    // paused after the last stretch. Always true.
    virtual bool startReplay() = 0;
    // Runs the replay on, clearing the markers of the shot it paused at.
    virtual void resumeReplay() = 0;
    // Stops the replay running; the frame on screen stays.
    virtual void pauseReplay() = 0;
    // Jumps to `percent` of the replay's frames; 100 and above do nothing.
    virtual void seekReplay(int percent) = 0;
    // How far the replay is, 0 to 100; 0 before it starts.
    virtual int getReplayPosition() const = 0;

    // A window pixel as a pixel of the video on screen (the letterbox maps
    // both axes at one scale); outside the picture it falls outside the
    // video's size.
    virtual PixelPoint toVideoPixels(float x, float y) const = 0;
    // Where a pixel of the video on screen lands in the window.
    virtual PixelPoint toWindowPixels(int x, int y) const = 0;
};

// The program's video player; empty when there is none. Set by the
// start-up, released at shut-down.
std::shared_ptr<VideoPlayer> getVideoManager();
void setVideoManager(std::shared_ptr<VideoPlayer> player);
