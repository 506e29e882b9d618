#include "PlayableVideo.h"

#include "Utility.h"

std::string unplayableVideoReason(int width, int height, int frames)
{
    if (width > kPlayableVideoWidth || height > kPlayableVideoHeight)
        return formatString("its picture is %dx%d, larger than %dx%d", width, height, kPlayableVideoWidth,
                            kPlayableVideoHeight);
    if (frames < 1)
        return "the file holds no frames";
    return std::string();
}
