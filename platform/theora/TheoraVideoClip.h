// One Ogg Theora clip being played: its decoder, its queue of decoded RGB
// frames, its clock and its sound. Made and destroyed by TheoraVideoManager,
// whose worker threads decode into the queue.
//
// Threads: every public operation is for the program's thread (the one that
// calls TheoraVideoManager::update). A worker decodes one frame at a time
// with no lock held and takes the clip's mutex to hand it over.
// The clip's mutex guards: the frame queue, the spare frames, the segments
// (what each lane decodes, seeks pending, the end of the stream), the
// generation, the lanes' busy flags, the timer (every call on it), the
// pending sound, the damage found and the audio interface's queueSamples.
// Each decoder (lane) belongs to the one worker that marked it busy, and to
// nobody else. Clips without sound use as many lanes as the manager has
// workers, each decoding a different keyframe interval.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TheoraTimer.h"
#include "TheoraVideoFrame.h"

class TheoraAudioInterface;
class TheoraDecoder;
class TheoraVideoManager;

enum TheoraOutputMode {
    TheoraOutputUndefined = 0,
    TheoraOutputRgb = 1,  // 3 bytes a pixel, no alpha
};

class TheoraVideoClip {
public:
    // Fixed from creation on; safe from any thread, also inside an audio
    // interface's callbacks.
    const std::string& getName() const { return name; }
    int getWidth() const { return width; }    // the picture region, not the coded frame
    int getHeight() const { return height; }
    int getNumFrames() const { return numFrames; }  // from the last granule position
    float getFPS() const { return fps; }
    float getDuration() const { return numFrames / fps; }

    TheoraOutputMode getOutputMode() const { return outputMode; }
    // RGB without alpha is the one output this kit makes; asking for it is
    // accepted (and changes nothing), anything else is refused.
    bool setOutputMode(TheoraOutputMode mode);

    // On by default: after the last frame is popped the clip seeks to 0.
    void setAutoRestart(bool value);
    bool getAutoRestart();

    // The clock. Play and pause through the clip (play/pause below) so that
    // a worker never hands sound to a paused clip between its check and the
    // hand-over.
    TheoraTimer* getTimer();
    // Not owned; null goes back to the clip's own timer. An audio interface
    // that is the clip's clock calls this from its constructor.
    void setTimer(TheoraTimer* timer);
    void play();
    void pause();
    bool isPaused();

    TheoraAudioInterface* getAudioInterface() const { return audioInterface; }

    // The first queued frame when it is due (its time not after the clock
    // plus a millisecond, or a quarter frame when that is less), else null.
    // Valid until popFrame, seekToFrame, stop or the clip's destruction.
    TheoraVideoFrame* getNextFrame();
    // Drops the first queued frame (the one getNextFrame returned).
    void popFrame();
    // Drops the due frames that a later due frame has overtaken, so that
    // getNextFrame gives the newest one the clock has reached; a frame past
    // `upTo` (-1: no limit) does not overtake. Each counts as dropped.
    // Returns how many went. A player that must show every frame (stepping,
    // a replay) never calls it.
    int dropLateFrames(int upTo = -1);
    // Whether the clock has reached frame `frame`'s time (frame / fps): the
    // test getNextFrame makes. The frame count stands for the clip's end.
    bool isFrameDue(int frame);
    // The clock's time in seconds.
    float getTime();
    // A playing clip's clock moves on to the first queued frame's time when
    // that is later; returns the step in seconds. A paused clip's clock
    // stays: it shows only the frame it was sought to.
    float updateToNextFrame();

    void addDisplayedFrame();
    int getNumDisplayedFrames();
    int getNumDroppedFrames();
    // Frames decoded and waiting (for tests and memory checks).
    int getNumReadyFrames();

    // Why part of the clip's data cannot be decoded: the first trouble a
    // worker met (bytes that are not good pages, pictures lost, a packet the
    // decoder refuses), in the kit's words; empty while none. The clip plays
    // on with what can be decoded. Workers never log: the program takes
    // this on its own thread and says it where it says things.
    std::string getDamage();

    // The end of the stream was reached and every frame was popped.
    bool isDone();
    // Pauses, and makes frame 0 the next due frame.
    void stop();
    // Makes exactly `frame` (clamped to the clip) the next due frame, paused
    // or not: the queue is emptied, the end-of-stream state cleared, the
    // clock set to the frame's time, and the worker decodes forward from the
    // keyframe at or before it.
    void seekToFrame(int frame);

private:
    friend class TheoraVideoManager;

    // A decoder and whether a worker is using it. With several workers and
    // no sound, a clip decodes keyframe intervals side by side, one lane each.
    struct Lane {
        // The worker's that set `busy`, and nobody else's; lane 0's is opened
        // on the program's thread before any worker sees the clip, and what
        // it read from the file's headers is fixed from then on.
        std::unique_ptr<TheoraDecoder> decoder;
        bool busy = false;  // under mutex
    };
    // A run of frames from a start up to (not including) `end`, decoded by
    // one lane. The first segment feeds `ready`; later ones wait in
    // `frames` until those before them are done. All of it under mutex.
    struct Segment {
        unsigned id = 0;
        int lane = 0;
        int issued = 0;        // the frame its lane decodes next (or now)
        int end = INT32_MAX;   // the next segment's first frame, a keyframe
        bool finished = false;
        int seekTo = -1;       // the lane seeks here before its next frame
        int64_t audioFrom = -1;
        std::deque<TheoraVideoFrame*> frames;
    };

    TheoraVideoClip(TheoraVideoManager* manager, const std::string& name, int precachedFrames,
                    int pausedFrames, int lanes);
    ~TheoraVideoClip();
    bool open(bool wantAudio, std::string& error);
    void attachAudio(TheoraAudioInterface* audio);

    // What a worker could do for the clip now: whether it has work, whether
    // it plays (a clip on screen comes before one that waits), and how far
    // its decoded picture reaches past its clock, in seconds (the least is
    // served first).
    struct Demand {
        bool work = false;
        bool playing = false;
        float lead = 0.0f;
    };
    // Manager side: demand under the manager's mutex (it takes the clip's
    // after it: that is the one lock order), decodeStep on a worker.
    Demand demand();
    void decodeStep();                // on a worker
    void update(float timeDelta);     // program's thread

    // The rest need the clip's mutex.
    bool dueLocked(float timeToDisplay) const;
    int queueLimit() const;
    Segment* decodableSegment();
    int idleLane() const;
    bool canSplit() const;
    Segment* findSegment(unsigned id);
    void deliver(Segment& segment, TheoraVideoFrame* frame);
    void dropSegmentsAfterFront();
    void advanceSegments();
    void restartLocked(int frame);
    void trimLocked();
    TheoraVideoFrame* takeSpareFrame();
    void recycleLocked(TheoraVideoFrame* frame);
    void handAudioLocked();
    void wakeWorkers();

    // Fixed before any worker sees the clip (the constructor and open, on
    // the program's thread); read by every thread without a lock.
    TheoraVideoManager* manager;
    const std::string name;
    int width = 0, height = 0, numFrames = 0;
    float fps = 1.0f;
    TheoraOutputMode outputMode = TheoraOutputRgb;
    const int precachedFrames, pausedFrames;

    std::mutex mutex;
    // The vector is fixed once attachAudio has run (before any worker sees
    // the clip); each lane as Lane says.
    std::vector<Lane> lanes;  // lane 0 opens with the clip; others on first use
    // From here to audioResume: under mutex. The program's thread and the
    // workers write them, each where its operations say.
    std::deque<Segment> segments;  // in frame order; empty at the end of the stream
    unsigned nextSegmentId = 1;
    bool noMoreSplits = false;   // no keyframe found ahead: until the next restart
    std::vector<std::unique_ptr<TheoraVideoFrame>> frames;  // every frame allocated
    std::deque<TheoraVideoFrame*> ready;                    // decoded, in order
    std::vector<TheoraVideoFrame*> spare;
    int inFlight = 0;           // frames workers are decoding into
    unsigned generation = 0;    // grows at each restart: older decodes are dropped
    bool autoRestart = true;
    int displayedFrames = 0;
    int droppedFrames = 0;
    TheoraTimer ownTimer;
    TheoraTimer* timer = &ownTimer;  // changed by the program's thread (setTimer); workers read the clock
    // Owned. Set by attachAudio before any worker sees the clip, fixed
    // after; its queueSamples is called under mutex.
    TheoraAudioInterface* audioInterface = nullptr;
    std::string damage;  // set once, from a lane's decoder, under mutex
    std::vector<float> decodedAudio;  // no lock: the worker that holds lane 0 alone
    std::vector<float> pendingAudio;  // decoded while paused
    int64_t audioStart = 0;           // sample at which this seek's sound starts
    int64_t audioHanded = 0;          // samples per channel handed on (or pending) since then
    int64_t audioResume = -1;         // for the next seek: sound already handed up to here

    int busyWorkers = 0;  // under the manager's mutex: workers count their steps in it
};
