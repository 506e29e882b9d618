// The engine's one OpenAL context and how every thread reaches it. The
// audio controller opens the device and the context; the engine's sources,
// buffers and streaming thread and the trainer's video sound all call into
// that context, from the main thread, the streaming thread and the video
// decoder's threads.
//
// Thread contract: every AL call of the process is made while holding
// OpenALLock. OpenAL keeps one pending error per context, shared by every
// thread, so an error test is only true when nothing else can call between
// the drain, the call and the read. The lock is recursive, so a caller may
// hold it around a sequence of calls that includes checked ones.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

namespace gameplay {

class OpenALLock {
public:
    OpenALLock();
    ~OpenALLock();
    OpenALLock(const OpenALLock&) = delete;
    OpenALLock& operator=(const OpenALLock&) = delete;
};

// The error read after the last checked call, from whichever thread.
ALenum getLastOpenALError();

// A number for the lock's current holding: it changes each time a thread
// takes the lock that no thread holds (not when the holder takes it again).
// Two reads under the lock that see the same number were made in one
// holding, with no other thread's AL call between them.
unsigned long getOpenALLockHolding();

// A number for the engine's open context: 0 while none is open, a new one
// each time the audio controller opens a context. AL names belong to the
// context they were made in; an object that notes the stamp when it makes
// its names deletes them only while the stamp is unchanged, so nothing
// released after the context closed calls OpenAL.
unsigned int getOpenALContextStamp();

namespace openal {

// For the audio controller: the context is open (returns its new stamp) or
// closed.
unsigned int contextOpened();
void contextClosed();

// Drains pending errors (a bounded number of reads, none without a current
// context: OpenAL then reports an error on every read); caller holds the lock.
void drainErrors();

// Reads the error once and stores it as the last error; caller holds the lock.
ALenum readError();

// The fatal report of a failed checked call: "<function> -- " with the
// qualified name taken from `signature`, then `message` formatted with the
// error, then "\n"; the process ends with exit code -1. Called without the
// lock, so the exit handlers never meet a held mutex.
[[noreturn]] void failedCall(const char* signature, const char* message, ALenum error);

// Drain, the call, one read, all under the lock; a non-zero error is fatal.
template <typename Call>
void checkedCall(const char* signature, const char* message, Call&& call)
{
    ALenum error;
    {
        OpenALLock lock;
        drainErrors();
        call();
        error = readError();
    }
    if (error != AL_NO_ERROR)
        failedCall(signature, message, error);
}

}  // namespace openal
}  // namespace gameplay

// An error-tested AL call: ENGINE_AL_CHECKED(alSourcePlay(_alSource),
// "alSourcePlay(_alSource): %d"). The message names the call and takes the
// error code; the report names the calling function.
#define ENGINE_AL_CHECKED(call, message) \
    ::gameplay::openal::checkedCall(__PRETTY_FUNCTION__, message, [&]() { call; })
