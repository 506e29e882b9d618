#include "video/VideoClip.h"

#include "Log.h"
#include "graphics/OpenGL.h"
#include "video/VideoKit.h"

bool VideoClip::load(std::shared_ptr<VideoKit> videoKit, const std::string& videoPath)
{
    kit = std::move(videoKit);
    path = videoPath;
    if (!open())
        return false;
    width = clip->getWidth();
    height = clip->getHeight();
    frames = clip->getNumFrames();
    fps = clip->getFPS();
    return true;
}

bool VideoClip::open()
{
    if (!clip && kit) {
        clip = kit->openClip(path);
        untouched = true;
    }
    if (!clip) {
        Log::error("Unable to load Theora video");
        return false;
    }
    return true;
}

void VideoClip::rewind()
{
    if (!clip)
        return;
    clip->pause();
    clip->seekToFrame(0);
    lastFrame = 0;
    untouched = true;
}

void uploadRgbPixels(const unsigned char* pixels, int width, int height)
{
    // Rows are width x 3 bytes with no padding: with the default alignment
    // of 4, GL would read past the end of frames whose rows are not a
    // multiple of 4 bytes.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

bool VideoClip::uploadFrame(int lastAllowed, Pacing pacing)
{
    if (!clip)
        return false;
    if (pacing == Pacing::KeepUp)
        clip->dropLateFrames(lastAllowed);
    KitFrame frame;
    if (!clip->getNextFrame(frame) || (lastAllowed != -1 && frame.number > lastAllowed))
        return false;
    uploadRgbPixels(frame.pixels, frame.width, frame.height);
    lastFrame = frame.number;
    clip->popFrame();
    return true;
}

bool VideoClip::finished(int lastAllowed, Pacing pacing)
{
    if (!clip)
        return true;
    if (clip->isDone())
        return true;
    if (pacing == Pacing::KeepUp && clip->isFrameDue(lastAllowed == -1 ? frames : lastAllowed + 1))
        return true;
    if (lastAllowed == -1 || lastFrame < lastAllowed)
        return false;
    KitFrame next;
    return clip->getNextFrame(next) && next.number > lastAllowed;
}
