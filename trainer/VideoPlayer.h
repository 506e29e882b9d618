// What the scenario playback model asks of the trainer's video player: load
// a branch's video (with its zones) by file name, find and play it, the frame
// on screen, hit tests against a video's zones, and the scene folder the
// videos come from. The trainer's VideoManager implements it; tests use a
// fake. Main thread only.
#pragma once

#include <memory>
#include <string>

class Video;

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
    // Makes `video` the clip on screen and plays it from `startFrame`.
    virtual void playClip(int startFrame, const std::shared_ptr<Video>& video) = 0;
    // The last shown frame of the clip on screen; 0 when there is none.
    virtual int getCurrentFrame() const = 0;
    // Whether (x, y), in video pixels, lies in a zone of the video stored
    // under `key` at `frame`; `name` then receives the zone's name. False
    // when the video has no zones.
    virtual bool hitTest(int x, int y, int frame, int key, std::string& name) const = 0;
    // Forgets every loaded video before a scene is loaded.
    virtual void reset() = 0;
    // The folder under "Scenes/" that loadVideo reads from.
    virtual void setSceneName(const std::string& sceneName) = 0;
};

// The program's video player; empty when there is none. Set by the
// start-up, released at shut-down.
std::shared_ptr<VideoPlayer> getVideoManager();
void setVideoManager(std::shared_ptr<VideoPlayer> player);
