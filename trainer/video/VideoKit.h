// What the video player asks of the playback kit, as a small interface so
// that the player's rules (keys, replay, letterbox) are tested against a fake
// kit and the program runs on the Theora kit (createTheoraKit).
//
// Threads: everything here is called from the main thread. A kit decodes on
// threads of its own; a clip's calls are safe beside them.
// Ownership: a clip keeps its kit alive, so a clip that outlives the player
// (the scene still holds its current video at shut-down) is destroyed
// through a kit that still exists.
#pragma once

#include <memory>
#include <string>

class TheoraAudioInterfaceFactory;

// A decoded picture: RGB, 3 bytes a pixel, rows top first, width x 3 bytes
// a row (no padding). Borrowed from its clip until popFrame.
struct KitFrame {
    const unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    int number = 0;
};

class KitClip {
public:
    virtual ~KitClip() = default;

    // Fixed once the clip is open.
    virtual int getWidth() const = 0;
    virtual int getHeight() const = 0;
    virtual int getNumFrames() const = 0;
    virtual float getFPS() const = 0;

    // The clip's clock, and with it its sound.
    virtual void play() = 0;
    virtual void pause() = 0;
    // Makes exactly `frame` the next frame due.
    virtual void seekToFrame(int frame) = 0;
    // Pauses and makes frame 0 the next frame due.
    virtual void stop() = 0;
    // The end of the stream was reached and every frame was taken.
    virtual bool isDone() = 0;

    // The first decoded frame when it is due by the clip's clock.
    virtual bool getNextFrame(KitFrame& frame) = 0;
    // Drops the frame getNextFrame gave, counting it as shown.
    virtual void popFrame() = 0;
    // Drops the decoded due frames that a later decoded due frame, not past
    // `lastAllowed` (-1: no limit), has overtaken, counting them as dropped,
    // so that getNextFrame gives the newest due one.
    virtual void dropLateFrames(int lastAllowed) = 0;
    virtual int getNumDroppedFrames() = 0;
    // Whether the clock has reached `frame`'s time; the frame count stands
    // for the clip's end.
    virtual bool isFrameDue(int frame) = 0;
    // The clock in seconds: it follows the sound's position when the clip
    // has sound, within a frame.
    virtual float getTime() = 0;
    // Where the clip's sound is (what the clock follows), in seconds; the
    // clock itself for a clip without sound.
    virtual float getSoundTime() { return getTime(); }
    // Frames decoded and waiting, the first of them due or not (what tests
    // and benchmarks wait on).
    virtual int getNumReadyFrames() = 0;
    // Why part of the file cannot be decoded, in the kit's words ("damaged
    // data at byte 69210"); empty while the kit has met no such trouble. The
    // clip plays on with what can be decoded.
    virtual std::string getDamage() { return {}; }
};

class VideoKit : public std::enable_shared_from_this<VideoKit> {
public:
    virtual ~VideoKit() = default;

    // Opens a clip, paused at frame 0 and not restarting at its end; null,
    // with the kit's reason in `reason` ("the file is cut short"), when the
    // file cannot be played.
    virtual std::unique_ptr<KitClip> openClip(const std::string& path, std::string& reason) = 0;
    // Advances every clip's clock by `seconds`.
    virtual void update(float seconds) = 0;
    // Where the sound of clips opened from now on goes; null: they are
    // silent. Not owned: it must outlive those clips' opening.
    virtual void setAudioFactory(TheoraAudioInterfaceFactory* factory) = 0;
};

// The Theora kit with `workers` decoding threads; null when it cannot start.
std::shared_ptr<VideoKit> createTheoraKit(int workers);
