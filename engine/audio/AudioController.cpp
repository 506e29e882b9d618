/*
 * Runs the game's OpenAL output. initialize opens the default device and context, makes the
 * context current under the OpenAL lock, publishes the controller for sources and registers a
 * fatal-end release; finalize and closeAtFatalEnd undo this. Played sources sit in a main-thread
 * set. Streamed ones also join a mutex-guarded set that a background thread walks every 50 ms to
 * refill their buffers. That thread starts with the first streamed source and is always stopped
 * (flag cleared, then joined) before the context and device close.
 */
#include "audio/AudioController.h"

#include <chrono>

#include "audio/AudioListener.h"
#include "audio/AudioSource.h"
#include "audio/OpenAL.h"
#include "core/Base.h"

namespace gameplay {

namespace {

// The controller sources report to: null before initialize, and again after finalize or a fatal
// end.
AudioController* initialized = nullptr;

constexpr auto kStreamingPause = std::chrono::milliseconds(50);

}  // namespace

AudioController::AudioController()
    : _alcDevice(nullptr), _alcContext(nullptr), _streamingThreadActive(true)
{
}

AudioController::~AudioController()
{
    finalize();
}

AudioController* AudioController::current()
{
    return initialized;
}

void AudioController::initialize()
{
    _alcDevice = alcOpenDevice(nullptr);
    if (!_alcDevice)
        ENGINE_FATAL("Unable to open OpenAL device.\n");

    _alcContext = alcCreateContext(_alcDevice, nullptr);
    ALCenum alcErr = alcGetError(_alcDevice);
    if (!_alcContext || alcErr != ALC_NO_ERROR) {
        alcCloseDevice(_alcDevice);
        ENGINE_FATAL("Unable to create OpenAL context. Error: %d\n", (int)alcErr);
    }

    {
        OpenALLock lock;
        alcMakeContextCurrent(_alcContext);
        alcErr = alcGetError(_alcDevice);
    }
    if (alcErr != ALC_NO_ERROR)
        ENGINE_FATAL("Unable to make OpenAL context current. Error: %d\n", (int)alcErr);

    openal::contextOpened();
    initialized = this;
    // Made only here, and addPlayingSource dereferences it, so sources may be played only after
    // initialize.
    _streamingMutex = std::make_unique<std::mutex>();
    setFatalRelease(closeAtFatalEnd);
}

void AudioController::finalize()
{
    stopStreaming();
    // Only the published controller clears the global and the fatal hook, so finalizing another
    // controller leaves the current one in place.
    if (initialized == this) {
        initialized = nullptr;
        setFatalRelease(nullptr);
    }
    closeDevice();
}

void AudioController::closeAtFatalEnd()
{
    AudioController* controller = initialized;
    if (!controller)
        return;
    // Cleared before anything else, so a second fatal end returns at once.
    initialized = nullptr;
    // a fatal error on the streaming thread itself cannot wait for it
    if (!controller->_streamingThread || controller->_streamingThread->get_id() != std::this_thread::get_id())
        controller->stopStreaming();
    else
        controller->_streamingThreadActive = false;
    controller->closeDevice();
}

void AudioController::stopStreaming()
{
    if (_streamingThread) {
        _streamingThreadActive = false;
        _streamingThread->join();
        // Reset after the join, so a repeated stopStreaming (finalize, then the destructor) does
        // nothing.
        _streamingThread.reset();
    }
}

void AudioController::closeDevice()
{
    if (_alcContext) {
        OpenALLock lock;
        openal::contextClosed();
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(_alcContext);
        _alcContext = nullptr;
    }
    if (_alcDevice) {
        alcCloseDevice(_alcDevice);
        _alcDevice = nullptr;
    }
}

void AudioController::update(float)
{
    AudioListener* listener = AudioListener::getInstance();
    if (!listener || !_alcContext)
        return;
    ENGINE_AL_CHECKED(alListenerf(AL_GAIN, listener->getGain()), "alListenerf(AL_GAIN, listener->getGain()): %d");
    ENGINE_AL_CHECKED(alListenerfv(AL_ORIENTATION, (ALfloat*)listener->getOrientation()),
                      "alListenerfv(AL_ORIENTATION, (ALfloat*)listener->getOrientation()): %d");
    ENGINE_AL_CHECKED(alListenerfv(AL_VELOCITY, (ALfloat*)&listener->getVelocity()),
                      "alListenerfv(AL_VELOCITY, (ALfloat*)&listener->getVelocity()): %d");
    ENGINE_AL_CHECKED(alListenerfv(AL_POSITION, (ALfloat*)&listener->getPosition()),
                      "alListenerfv(AL_POSITION, (ALfloat*)&listener->getPosition()): %d");
}

void AudioController::addPlayingSource(AudioSource* source)
{
    // A source played again while listed changes nothing, so it never enters the streaming set
    // twice.
    if (_playingSources.count(source))
        return;
    _playingSources.insert(source);

    if (source->isStreamed()) {
        bool startThread;
        {
            std::lock_guard<std::mutex> lock(*_streamingMutex);
            // Decided under the lock but started after it is released. A running thread is kept
            // even when the set empties, so later streamed sources reuse it.
            startThread = _streamingSources.empty() && !_streamingThread;
            _streamingSources.insert(source);
        }
        if (startThread)
            _streamingThread = std::make_unique<std::thread>(streamingThreadProc, this);
    }
}

void AudioController::removePlayingSource(AudioSource* source)
{
    if (!_playingSources.erase(source))
        return;
    if (source->isStreamed()) {
        std::lock_guard<std::mutex> lock(*_streamingMutex);
        _streamingSources.erase(source);
    }
}

void AudioController::streamingThreadProc(AudioController* controller)
{
    // Nothing sets the flag back to true, so a thread started after stopStreaming returns here at
    // once.
    if (!controller->_streamingThreadActive)
        return;
    do {
        {
            // The lock spans the whole pass, so removePlayingSource waits for a pass to finish
            // before a source leaves the set.
            std::lock_guard<std::mutex> lock(*controller->_streamingMutex);
            for (AudioSource* source : controller->_streamingSources)
                source->streamDataIfNeeded();
        }
        // The sleep is outside the lock, so the main thread can change the set between passes. The
        // flag is read after it, so stopping waits up to one pause plus one pass.
        std::this_thread::sleep_for(kStreamingPause);
    } while (controller->_streamingThreadActive);
}

}  // namespace gameplay
