#include "audio/AudioSource.h"

#include <algorithm>
#include <memory>

#include "audio/AudioBuffer.h"
#include "audio/AudioController.h"
#include "audio/OpenAL.h"
#include "core/Base.h"
#include "core/Properties.h"
#include "scene/Node.h"
#include "scene/NodeCloneContext.h"

namespace gameplay {

namespace {

// The file part of a url is what comes before its "#id" path.
bool isDescriptionUrl(const std::string& url)
{
    const std::string file = url.substr(0, url.rfind('#'));
    static const std::string suffix = ".audio";
    return file.size() >= suffix.size() && file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

AudioSource::AudioSource(AudioBuffer* buffer, ALuint source)
    : _alSource(source), _buffer(buffer), _looped(false), _gain(1.0f), _pitch(1.0f), _node(nullptr),
      _contextStamp(getOpenALContextStamp())
{
    if (isStreamed())
        ENGINE_AL_CHECKED(alSourceQueueBuffers(_alSource, 1, &buffer->_alBufferQueue[0]),
                          "alSourceQueueBuffers(_alSource, 1, &buffer->_alBufferQueue[0]): %d");
    else
        ENGINE_AL_CHECKED(alSourcei(_alSource, AL_BUFFER, buffer->_alBufferQueue[0]),
                          "alSourcei(_alSource, AL_BUFFER, buffer->_alBufferQueue[0]): %d");

    ENGINE_AL_CHECKED(alSourcei(_alSource, AL_LOOPING, _looped && !isStreamed()),
                      "alSourcei(_alSource, AL_LOOPING, _looped && !isStreamed()): %d");
    ENGINE_AL_CHECKED(alSourcef(_alSource, AL_PITCH, _pitch), "alSourcef(_alSource, AL_PITCH, _pitch): %d");
    ENGINE_AL_CHECKED(alSourcef(_alSource, AL_GAIN, _gain), "alSourcef(_alSource, AL_GAIN, _gain): %d");
    ENGINE_AL_CHECKED(alSourcefv(_alSource, AL_VELOCITY, (const ALfloat*)&_velocity),
                      "alSourcefv(_alSource, AL_VELOCITY, (const ALfloat*)&_velocity): %d");
}

AudioSource::~AudioSource()
{
    // After the controller has closed the context (or the game is gone) the
    // source name went with the context: no set to leave, nothing to delete.
    if (_alSource && isContextOpen()) {
        if (AudioController* controller = AudioController::current())
            controller->removePlayingSource(this);
        ENGINE_AL_CHECKED(alDeleteSources(1, &_alSource), "alDeleteSources(1, &_alSource): %d");
    }
    _alSource = 0;
    if (_buffer)
        _buffer->release();
    _buffer = nullptr;
}

bool AudioSource::isContextOpen() const
{
    return _contextStamp != 0 && _contextStamp == getOpenALContextStamp();
}

AudioSource* AudioSource::create(const char* url, bool streamed)
{
    const std::string text = url ? url : "";
    if (!isDescriptionUrl(text))
        return create(AudioBuffer::create(text.c_str(), streamed));

    // Owned here, as the description may end in a fatal error.
    const std::unique_ptr<Properties> properties(Properties::create(text.c_str()));
    if (!properties) {
        ENGINE_WARN("Failed to create audio source from .audio file.");
        return nullptr;
    }
    Properties* description = properties.get();
    if (!*properties->getNamespace()) {
        properties->rewind();
        description = properties->getNextNamespace();
    }
    return create(description);
}

AudioSource* AudioSource::create(AudioBuffer* buffer)
{
    if (!buffer)
        return nullptr;
    RefHolder<AudioBuffer> held(buffer);
    ALuint alSource = 0;
    ENGINE_AL_CHECKED(alGenSources(1, &alSource), "alGenSources(1, &alSource): %d");
    return new AudioSource(held.release(), alSource);
}

AudioSource* AudioSource::create(Properties* properties)
{
    if (!properties || std::strcmp(properties->getNamespace(), "audio") != 0)
        ENGINE_FATAL("Failed to load audio source from properties object: must be non-null object and have namespace "
                     "equal to 'audio'.");

    if (!properties->exists("path"))
        ENGINE_FATAL("Audio file failed to load; the file path was not specified.");
    // A path that names no file goes on as written: the sound loader warns
    // about the missing file.
    std::string path;
    if (!properties->getPath("path", &path))
        path = properties->getString("path");

    const bool streamed = properties->exists("streamed") && properties->getBool("streamed");
    // The path names a sound file, never another description: a description
    // that named itself would recurse without end.
    // Held until every key is read: a value that does not parse is fatal.
    RefHolder<AudioSource> source(create(AudioBuffer::create(path.c_str(), streamed)));
    if (!source) {
        ENGINE_WARN("Audio file '%s' failed to load properly.", path.c_str());
        return nullptr;
    }

    if (properties->exists("looped"))
        source->setLooped(properties->getBool("looped"));
    if (properties->exists("gain"))
        source->setGain(properties->getFloat("gain"));
    if (properties->exists("pitch"))
        source->setPitch(properties->getFloat("pitch"));
    Vector3 velocity;
    if (properties->getVector3("velocity", &velocity))
        source->setVelocity(velocity);
    return source.release();
}

AudioSource::State AudioSource::getState() const
{
    ALint state = AL_INITIAL;
    ENGINE_AL_CHECKED(alGetSourcei(_alSource, AL_SOURCE_STATE, &state),
                      "alGetSourcei(_alSource, AL_SOURCE_STATE, &state): %d");
    switch (state) {
    case AL_PLAYING:
        return PLAYING;
    case AL_PAUSED:
        return PAUSED;
    case AL_STOPPED:
        return STOPPED;
    default:
        return INITIAL;
    }
}

bool AudioSource::isStreamed() const
{
    return _buffer->isStreamed();
}

void AudioSource::play()
{
    ENGINE_AL_CHECKED(alSourcePlay(_alSource), "alSourcePlay(_alSource): %d");
    if (AudioController* controller = AudioController::current())
        controller->addPlayingSource(this);
}

void AudioSource::setLooped(bool looped)
{
    ENGINE_AL_CHECKED(alSourcei(_alSource, AL_LOOPING, (looped && !isStreamed()) ? AL_TRUE : AL_FALSE),
                      "alSourcei(_alSource, AL_LOOPING, (looped && !isStreamed()) ? AL_TRUE : AL_FALSE): %d");
    _looped = looped;
}

void AudioSource::setGain(float gain)
{
    ENGINE_AL_CHECKED(alSourcef(_alSource, AL_GAIN, gain), "alSourcef(_alSource, AL_GAIN, gain): %d");
    _gain = gain;
}

void AudioSource::setPitch(float pitch)
{
    ENGINE_AL_CHECKED(alSourcef(_alSource, AL_PITCH, pitch), "alSourcef(_alSource, AL_PITCH, pitch): %d");
    _pitch = pitch;
}

void AudioSource::setVelocity(const Vector3& velocity)
{
    ENGINE_AL_CHECKED(alSourcefv(_alSource, AL_VELOCITY, (ALfloat*)&velocity),
                      "alSourcefv(_alSource, AL_VELOCITY, (ALfloat*)&velocity): %d");
    _velocity = velocity;
}

void AudioSource::setNode(Node* node)
{
    if (_node == node)
        return;
    if (_node)
        _node->removeListener(this);
    _node = node;
    if (_node) {
        _node->addListener(this);
        transformChanged(_node, 0);
    }
}

void AudioSource::transformChanged(Transform*, long)
{
    // A node torn down after the context closed still tells its listeners.
    if (!_node || !isContextOpen())
        return;
    const Vector3 translation = _node->getTranslationWorld();
    ENGINE_AL_CHECKED(alSourcefv(_alSource, AL_POSITION, (const ALfloat*)&translation.x),
                      "alSourcefv(_alSource, AL_POSITION, (const ALfloat*)&translation.x): %d");
}

AudioSource* AudioSource::clone(NodeCloneContext& context)
{
    // Two sources cannot share one stream: each refills its own buffers
    // from its own place in the file.
    AudioBuffer* buffer = _buffer;
    if (isStreamed()) {
        buffer = AudioBuffer::create(_buffer->_filePath.c_str(), true);
        if (!buffer)
            return nullptr;
    } else {
        buffer->addRef();
    }
    ALuint alSource = 0;
    ENGINE_AL_CHECKED(alGenSources(1, &alSource), "alGenSources(1, &alSource): %d");
    AudioSource* copy = new AudioSource(buffer, alSource);
    copy->setLooped(_looped);
    copy->setGain(_gain);
    copy->setPitch(_pitch);
    copy->setVelocity(_velocity);
    if (_node) {
        if (Node* clonedNode = context.findClonedNode(_node))
            copy->setNode(clonedNode);
    }
    return copy;
}

bool AudioSource::streamDataIfNeeded()
{
    if (getState() != PLAYING)
        return false;

    ALint queuedBuffers = 0;
    {
        OpenALLock lock;
        alGetSourcei(_alSource, AL_BUFFERS_QUEUED, &queuedBuffers);
    }
    const bool looped = _looped;
    // A looped stream never runs out, so it keeps every buffer queued: a
    // sound of one chunk would otherwise stop when that chunk is played.
    const int limit = looped ? int(AudioBuffer::STREAMING_BUFFER_QUEUE_SIZE)
                             : std::min(_buffer->_buffersNeeded, int(AudioBuffer::STREAMING_BUFFER_QUEUE_SIZE));

    if (queuedBuffers < limit) {
        for (; queuedBuffers < limit; ++queuedBuffers) {
            if (!_buffer->streamData(_buffer->_alBufferQueue[queuedBuffers], looped))
                return false;
            ENGINE_AL_CHECKED(alSourceQueueBuffers(_alSource, 1, &_buffer->_alBufferQueue[queuedBuffers]),
                              "alSourceQueueBuffers(_alSource, 1, &_buffer->_alBufferQueue[queuedBuffers]): %d");
        }
        return true;
    }

    // Each played buffer comes off the queue in one holding of the lock
    // with the count that says it has played: a play() from the main thread
    // in between would put every buffer back to pending and fail the
    // unqueue. The refill's decoding runs outside the lock.
    for (int i = 0; i < AudioBuffer::STREAMING_BUFFER_QUEUE_SIZE; ++i) {
        ALuint bufferID = 0;
        ALenum error = AL_NO_ERROR;
        {
            OpenALLock lock;
            ALint processedBuffers = 0;
            alGetSourcei(_alSource, AL_BUFFERS_PROCESSED, &processedBuffers);
            if (processedBuffers <= 0)
                break;
            openal::drainErrors();
            alSourceUnqueueBuffers(_alSource, 1, &bufferID);
            error = openal::readError();
        }
        if (error != AL_NO_ERROR)
            openal::failedCall(__PRETTY_FUNCTION__, "alSourceUnqueueBuffers(_alSource, 1, &bufferID): %d", error);
        if (!_buffer->streamData(bufferID, looped))
            return false;
        ENGINE_AL_CHECKED(alSourceQueueBuffers(_alSource, 1, &bufferID), "alSourceQueueBuffers(_alSource, 1, &bufferID): %d");
    }
    return true;
}

}  // namespace gameplay
