// Frame-exact stepping through a clip that does not play, for the editor's
// zone window: the picture of any frame on request. The decoded pictures
// around the frame shown are kept in the decoder's planar form, within a
// memory budget. A picture that a few frames of decoding give (a step
// forward continues the decoder) is decoded on the caller's thread at once;
// a longer run goes to the stepper's worker and the caller asks again later,
// so the caller never waits for a whole keyframe interval. While the caller
// looks at a picture the worker decodes the frames just before it, the
// interval before its keyframe included, so a step back across a keyframe
// finds its picture kept. The playing clips of the kit (TheoraVideoClip) do
// not use it and are not slowed by it.
//
// One calling thread (the editor's UI thread) besides the worker. No sound.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "TheoraDecoder.h"

class TheoraFrameStepper {
public:
    // 128 MB holds 92 pictures of a 1280x720 clip: a whole keyframe interval
    // of the usual encoder settings.
    static constexpr size_t kDefaultCacheBytes = size_t(128) << 20;
    // The most frames the caller's thread decodes for one picture.
    static constexpr int kCallerFrames = 4;

    enum class Status {
        Ready,    // the picture is there
        Pending,  // the worker decodes it: ask again
        None,     // the frame is outside the clip or has no picture
    };

    explicit TheoraFrameStepper(size_t cacheBytes = kDefaultCacheBytes);
    ~TheoraFrameStepper();
    TheoraFrameStepper(const TheoraFrameStepper&) = delete;
    TheoraFrameStepper& operator=(const TheoraFrameStepper&) = delete;

    // False with a reason in `error` when the file is not a usable Ogg
    // Theora file (as TheoraDecoder::open says). Forgets a previous file.
    bool open(const std::string& path, std::string& error);

    int getWidth() const { return width; }  // the picture region
    int getHeight() const { return height; }
    int getNumFrames() const { return numFrames; }

    // The picture of `frame` as RGB, 3 bytes a pixel, rows top first,
    // width x 3 bytes a row, in `rgb` with Ready; valid until the next call.
    // Never waits for more than kCallerFrames frames of decoding.
    Status tryPicture(int frame, const uint8_t*& rgb);
    // The same, waiting for the worker when it has the frame to decode. Null
    // when the frame is outside the clip or cannot be decoded.
    const uint8_t* picture(int frame);
    // Waits until the worker has done all it would for the frame asked for
    // last.
    void waitUntilIdle();

    // What the cache holds now.
    size_t cachedBytes() const;
    int cachedFrames() const;
    // Frames decoded on the caller's thread since the file was opened.
    int callerDecodes() const { return decodedByCaller; }
    // Why part of the file cannot be decoded: the first trouble either
    // decoder met, in the kit's words (TheoraDecoder::damage); empty while
    // none. The worker never logs: the caller takes this and says it.
    std::string getDamage() const;

private:
    // A decoder and where it stands.
    struct Cursor {
        std::unique_ptr<TheoraDecoder> decoder;
        int next = -1;     // the frame it gives next; -1 unknown
        int aimedAt = -1;  // the frame it was last positioned for
        bool continues(int frame, int keyframe) const { return next >= 0 && keyframe <= next && next <= frame; }
        // Frames to decode until `frame` is out.
        int cost(int frame, int keyframe) const { return continues(frame, keyframe) ? frame - next + 1 : frame - keyframe + 1; }
        void aim(int frame, int keyframe);
    };
    struct Kept {
        int slot;
        th_img_plane plane[3];  // data pointers into the slot
    };

    void close();
    bool makeArena(const th_ycbcr_buffer planes, std::string& error);
    void work(std::string path);
    int nextWork(Cursor*& cursor);
    // Decodes the frame `cursor` gives next on its way to `target`: on the
    // calling thread, without the lock, which is held again on return.
    void decodeTowards(Cursor& cursor, int target, std::unique_lock<std::mutex>& lock);
    void keep(int number, const th_ycbcr_buffer planes);
    bool farther(int a, int b) const;
    Status convert(int frame, const uint8_t*& rgb, std::unique_lock<std::mutex>& lock);
    // The caller moved on: the worker has something to look at.
    void wakeWorker();

    // Who writes what: the caller's thread sets everything up in open and
    // clears it in close, with no worker running; in between, the fields
    // from here to `stop` are under mutex (caller and worker alike), except
    // where a line says otherwise, and the rest are fixed or one thread's.
    mutable std::mutex mutex;
    std::condition_variable changed;  // a picture kept or given up, work asked for, the worker idle, stop
    // For the pictures asked for: the caller's (short runs) or the worker's.
    // The thread that set frontBusy uses it outside the lock; `next` is
    // written and read under mutex. Its decoder is fixed from open to close.
    Cursor front;
    bool frontBusy = false;   // a thread decodes with `front` outside the lock
    Cursor back;              // the worker's alone, for the frames before the one shown
    std::map<int, Kept> cache;
    std::set<int> missing;    // frames that have no picture of their own
    std::string damage;       // the first a decoder met
    int shown = -1;           // the frame asked for last
    int wanted = -1;          // a frame asked for that the worker decodes
    bool idle = true;
    bool stop = false;
    std::thread worker;       // the caller's: started in open, joined in close

    // The kept pictures live in one mapping of fixed slots: fresh memory
    // faulted in 4 KB pages costs more than the decoding itself. Fixed from
    // open to close, but for the slots' bytes (written by the thread that
    // keeps a picture, under mutex, into a slot nobody uses) and slotUsers.
    uint8_t* arena = nullptr;
    size_t arenaBytes = 0;
    uint8_t* slotBase = nullptr;
    size_t slotBytes = 0;
    size_t pictureBytes = 0;
    std::vector<int> slotUsers;  // under mutex: per slot, the cache entry and a conversion reading it
    int capacity = 0;            // pictures kept at most
    int reachBack = 0;           // frames before the one shown that the worker decodes ahead

    // Fixed from open to close; budget from construction.
    size_t budget;
    int width = 0, height = 0, numFrames = 0;
    PictureRegion region;
    // The caller's thread only.
    std::vector<uint8_t> rgb;
    int decodedByCaller = 0;
};
