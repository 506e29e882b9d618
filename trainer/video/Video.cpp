/*
 * Builds a Video holding a clip and its name; empty on allocation failure.
 */
#include "video/Video.h"

#include <new>

std::shared_ptr<Video> Video::create(std::shared_ptr<VideoClip> clip, const std::string& name)
{
    std::shared_ptr<Video> video(new (std::nothrow) Video());
    if (video) {
        video->clip = std::move(clip);
        video->name = name;
    }
    return video;
}
