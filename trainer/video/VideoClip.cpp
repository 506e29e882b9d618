#include "video/VideoClip.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Log.h"
#include "graphics/OpenGL.h"
#include "video/VideoKit.h"
#include "video/VideoManager.h"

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
        refusal.clear();
        clip = kit->openClip(path, refusal);
        untouched = true;
    }
    if (!clip) {
        if (refusal.empty())
            refusal = "the video cannot be opened";
        Log::error("Unable to load Theora video %s: %s", path.c_str(), refusal.c_str());
        return false;
    }
    refusal.clear();
    return true;
}

void VideoClip::release()
{
    reportDamage();
    clip.reset();
}

void VideoClip::reportDamage()
{
    if (clip)
        damageReport.check(path, [this] { return clip->getDamage(); });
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

namespace {

// `pixels` with its last column and last row once more beyond them, where
// the texture has room for them.
const unsigned char* withRepeatedEdges(const unsigned char* pixels, int& width, int& height)
{
    static std::vector<unsigned char> padded;  // main thread only (GL)
    const size_t row = size_t(width) * 3;
    const int wide = std::min(width + 1, VideoManager::kTextureWidth);
    const int high = std::min(height + 1, VideoManager::kTextureHeight);
    const size_t paddedRow = size_t(wide) * 3;
    padded.resize(paddedRow * size_t(high));
    for (int y = 0; y < high; ++y) {
        const unsigned char* from = pixels + row * size_t(std::min(y, height - 1));
        unsigned char* to = padded.data() + paddedRow * size_t(y);
        std::memcpy(to, from, row);
        if (wide > width)
            std::memcpy(to + row, from + row - 3, 3);
    }
    width = wide;
    height = high;
    return padded.data();
}

}  // namespace

void uploadRgbPixels(const unsigned char* pixels, int width, int height)
{
    // The texture is shared by every clip and filtered linearly: at the edge
    // of a picture smaller than it, the filter would blend in the texels
    // beyond, which hold what an earlier clip left there.
    if (width > 0 && height > 0 && (width < VideoManager::kTextureWidth || height < VideoManager::kTextureHeight))
        pixels = withRepeatedEdges(pixels, width, height);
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
