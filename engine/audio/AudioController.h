// The game's sound output: opens the OpenAL device and context, keeps the
// sources that have been played, copies the listener into OpenAL each frame
// and runs the thread that refills streamed sources.
//
// Thread contract: everything here is main-thread, except the streaming
// thread, which holds the streaming mutex for a whole pass over the
// streaming set. The mutex guards that set only; the playing set is
// main-thread state. The active flag is atomic: the main thread clears it
// in finalize, the thread reads it after every pass.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include <AL/alc.h>

namespace gameplay {

class AudioSource;

class AudioController {
    friend class AudioSource;
    friend struct AudioTestAccess;  // the tests read the OpenAL names and sets

public:
    AudioController();
    // Finalizes first when finalize has not run, so the streaming thread is
    // always joined before it goes.
    virtual ~AudioController();

    // Opens the default device and a context on it and makes it current.
    // Failures are fatal.
    void initialize();
    // Stops and joins the streaming thread, then closes the context and the
    // device. Sources and buffers released afterwards make no OpenAL call.
    void finalize();
    // Copies the game's listener (gain, orientation, velocity, position)
    // into OpenAL; nothing without a listener or an open context.
    void update(float elapsedTime);

    // Called by play: lists the source; a streamed one also joins the
    // streaming set, and the first of those starts the streaming thread.
    void addPlayingSource(AudioSource* source);
    // Called by the source's destructor.
    void removePlayingSource(AudioSource* source);

private:
    AudioController(const AudioController&) = delete;
    AudioController& operator=(const AudioController&) = delete;

    // The initialized controller, or null: what sources report to.
    static AudioController* current();

    static void streamingThreadProc(AudioController* controller);
    // The fatal end's release: the device is closed, so its library has
    // nothing to complain of at exit.
    static void closeAtFatalEnd();
    void stopStreaming();
    void closeDevice();

    ALCdevice* _alcDevice;
    ALCcontext* _alcContext;
    std::set<AudioSource*> _playingSources;
    std::set<AudioSource*> _streamingSources;  // guarded by _streamingMutex
    std::atomic<bool> _streamingThreadActive;
    std::unique_ptr<std::thread> _streamingThread;
    std::unique_ptr<std::mutex> _streamingMutex;
};

}  // namespace gameplay
