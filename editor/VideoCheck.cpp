/*
 * Opens the file with a throwaway Theora manager and passes the clip's size and frame count to
 * unplayableVideoReason; an empty reason means the file plays.
 */
#include "VideoCheck.h"

#include "PlayableVideo.h"
#include "theora/TheoraVideoManager.h"

bool videoPlays(const std::string& path, std::string& reason)
{
    // The clip goes with the manager.
    TheoraVideoManager manager;
    TheoraVideoClip* clip = manager.createVideoClip(path, TheoraOutputRgb, 0, 0);
    if (!clip) {
        reason = manager.getLastError().empty() ? "the file cannot be opened" : manager.getLastError();
        return false;
    }
    reason = unplayableVideoReason(clip->getWidth(), clip->getHeight(), clip->getNumFrames());
    return reason.empty();
}
