#include "audio/OpenAL.h"

#include <atomic>
#include <mutex>

#include "core/Base.h"

namespace gameplay {

namespace {

// Never destroyed: the exit handlers of a fatal error, or a late release,
// may still take it.
std::recursive_mutex& openALMutex()
{
    static auto* mutex = new std::recursive_mutex;
    return *mutex;
}

std::atomic<ALenum> lastError{AL_NO_ERROR};
std::atomic<unsigned long> holdings{0};
// How deep this thread holds the lock.
thread_local int heldHere = 0;
std::atomic<unsigned int> contextStamp{0};
std::atomic<unsigned int> stampsIssued{0};

// OpenAL keeps one pending error; a few reads are plenty to clear it.
constexpr int kMaxDrainReads = 8;

}  // namespace

OpenALLock::OpenALLock()
{
    openALMutex().lock();
    if (heldHere++ == 0)
        ++holdings;
}

OpenALLock::~OpenALLock()
{
    --heldHere;
    openALMutex().unlock();
}

unsigned long getOpenALLockHolding() { return holdings.load(); }

ALenum getLastOpenALError() { return lastError.load(); }

unsigned int getOpenALContextStamp() { return contextStamp.load(); }

namespace openal {

unsigned int contextOpened()
{
    const unsigned int stamp = ++stampsIssued;
    contextStamp = stamp;
    return stamp;
}

void contextClosed() { contextStamp = 0; }

void drainErrors()
{
    if (!alcGetCurrentContext())
        return;
    for (int i = 0; i < kMaxDrainReads && alGetError() != AL_NO_ERROR; ++i) {
    }
}

ALenum readError()
{
    const ALenum error = alGetError();
    lastError = error;
    return error;
}

void failedCall(const char* signature, const char* message, ALenum error)
{
    const std::string function = qualifiedFunctionName(signature);
    Logger::log(Logger::LEVEL_ERROR, "%s -- ", function.c_str());
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    Logger::log(Logger::LEVEL_ERROR, message, (int)error);
#pragma GCC diagnostic pop
    Logger::log(Logger::LEVEL_ERROR, "\n");
    exitOnError();
}

}  // namespace openal
}  // namespace gameplay
