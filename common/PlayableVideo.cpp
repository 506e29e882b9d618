/*
 * Decides whether an opened video fits what the trainer can show, and logs a damaged video's
 * decoding trouble at most once per file for the run. The file is keyed by its normalized absolute
 * path, and each VideoDamageReport stops asking for damage once it has reported.
 */
#include "PlayableVideo.h"

#include <filesystem>
#include <set>

#include "Log.h"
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

void reportVideoDamage(const std::string& path, const std::string& damage)
{
    // By where the file is, however the caller spelled its path.
    static std::set<std::string> named;
    std::error_code ignored;
    const std::string where = std::filesystem::absolute(path, ignored).lexically_normal().string();
    // When the path cannot be made absolute, the caller's own spelling is the key; otherwise
    // "a/../v.ogv" and "v.ogv" share one key.
    if (!named.insert(where.empty() ? path : where).second)
        return;
    Log::error("Unable to decode part of Theora video %s: %s", path.c_str(), damage.c_str());
}

void VideoDamageReport::check(const std::string& path, const std::function<std::string()>& damage)
{
    if (reported)
        return;
    const std::string found = damage();
    if (found.empty())
        return;
    reportVideoDamage(path, found);
    reported = true;
}
