#include "video/VideoManager.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Log.h"
#include "PlayableVideo.h"
#include "ZoneFormat.h"
#include "game/Game.h"
#include "graphics/SpriteBatch.h"
#include "graphics/Texture.h"
#include "math/Vector4.h"
#include "model/ScenarioRunner.h"
#include "model/SceneManager.h"
#include "model/ZoneManager.h"
#include "os/os.h"
#include "video/OpenAL_AudioInterface.h"
#include "video/VideoKit.h"
#include "video/VideoLayout.h"

namespace {

constexpr size_t kPixelBytes = size_t(VideoManager::kTextureWidth) * VideoManager::kTextureHeight * 3;

// djb2 over the name's bytes taken as signed chars, wrapping at 32 bits.
int nameHash(const std::string& name)
{
    uint32_t hash = 5381;
    for (const char c : name)
        hash = hash * 33 + uint32_t(int32_t(static_cast<signed char>(c)));
    return int(hash);
}

}  // namespace

std::shared_ptr<VideoManager> VideoManager::create()
{
    auto kit = createTheoraKit(kKitWorkers);
    if (!kit) {
        Log::error("Unable to create video manager");
        return nullptr;
    }
    std::shared_ptr<TheoraAudioInterfaceFactory> audio(new (std::nothrow) OpenAL_AudioInterfaceFactory());
    if (!audio) {
        Log::error("Unable to create audio interface");
        return nullptr;
    }
    const gameplay::Game* game = gameplay::Game::getInstance();
    return create(std::move(kit), std::move(audio), game ? int(game->getWidth()) : 0,
                  game ? int(game->getHeight()) : 0);
}

std::shared_ptr<VideoManager> VideoManager::create(std::shared_ptr<VideoKit> kit,
                                                   std::shared_ptr<TheoraAudioInterfaceFactory> audio,
                                                   int windowWidth, int windowHeight)
{
    std::shared_ptr<VideoManager> manager(new (std::nothrow) VideoManager());
    if (!manager)
        return nullptr;
    if (!kit) {
        Log::error("Unable to create video manager");
        return nullptr;
    }
    manager->kit = std::move(kit);
    manager->audioFactory = std::move(audio);
    manager->kit->setAudioFactory(manager->audioFactory.get());
    if (!manager->createVideoTexture(windowWidth, windowHeight) || !manager->createSpriteBatch())
        return nullptr;
    manager->replayIndex = 0;
    return manager;
}

VideoManager::~VideoManager()
{
    if (currentVideo && currentVideo->clip && currentVideo->clip->kitClip())
        currentVideo->clip->kitClip()->stop();
    currentVideo = nullptr;
    clips.clear();
    if (texture)
        texture->release();
    delete spriteBatch;
}

bool VideoManager::createVideoTexture(int width, int height)
{
    windowWidth = width;
    windowHeight = height;
    videoWidth = kTextureWidth;
    videoHeight = kTextureHeight;
    pixels = std::shared_ptr<unsigned char[]>(new (std::nothrow) unsigned char[kPixelBytes]());
    if (pixels)
        texture = gameplay::Texture::create(GL_RGB, kTextureWidth, kTextureHeight, pixels.get(), false);
    if (!texture) {
        Log::error("Unable to create video texture");
        return false;
    }
    return true;
}

bool VideoManager::createSpriteBatch()
{
    spriteBatch = gameplay::SpriteBatch::create(texture);
    if (!spriteBatch) {
        Log::error("Unable to create video sprite batch");
        return false;
    }
    // filtering at the picture's outer edges reads its own edge texels, not
    // the texture's far side
    spriteBatch->getSampler()->setWrapMode(GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
    // The picture is opaque: blending it would change nothing on screen and,
    // on a software renderer, read back every pixel it covers.
    spriteBatch->getStateBlock()->setBlend(false);
    layoutFor(nullptr);
    return true;
}

void VideoManager::layoutFor(const std::shared_ptr<Video>& video)
{
    const VideoClip* clip = video ? video->clip.get() : nullptr;
    videoWidth = clip && clip->width > 0 ? clip->width : kTextureWidth;
    videoHeight = clip && clip->height > 0 ? clip->height : kTextureHeight;
    source = gameplay::Rectangle(0, 0, float(videoWidth), float(videoHeight));
    destination = letterbox(windowWidth, windowHeight, videoWidth, videoHeight);
}

int VideoManager::keyFor(const std::string& fileName) const
{
    // Another name may hash to the same key, and -1 means "did not load" to
    // the scene: such a name takes the next key that is free.
    uint32_t key = uint32_t(nameHash(fileName));
    for (;;) {
        if (int(key) != -1) {
            const auto found = clips.find(int(key));
            if (found == clips.end() || found->second->name == fileName)
                return int(key);
        }
        ++key;
    }
}

int VideoManager::loadVideo(const std::string& fileName, int endFrame)
{
    if (fileName.size() >= kNameBufferSize) {
        Log::error("Unable to load video %s: the name is longer than %zu bytes", fileName.c_str(),
                   kNameBufferSize - 1);
        return -1;
    }
    const int key = keyFor(fileName);
    if (clips.count(key))
        return key;

    const std::string path = "Scenes/" + sceneName + "/" + fileName;
    auto clip = std::make_shared<VideoClip>();
    if (!clip->load(kit, path)) {
        Log::error("Unable to load video %s: %s", fileName.c_str(), clip->refusal.c_str());
        return -1;
    }
    // The editor refuses the same videos at import, through the same check.
    if (const std::string reason = unplayableVideoReason(clip->width, clip->height, clip->frames);
        !reason.empty()) {
        Log::error("Unable to load video %s: %s", fileName.c_str(), reason.c_str());
        return -1;
    }
    // Checked; it opens again when it plays (a paused 720p clip would hold
    // about 11 MB of decoder, its next picture and sound).
    clip->release();
    clip->endFrame = endFrame == -1 ? -1 : std::min(endFrame, clip->frames - 1);
    auto video = Video::create(clip, fileName);
    if (!video)
        return -1;
    clips[key] = video;
    if (!replayMode) {
        const std::string zoneBase = zoneBasePath(path);
        if (auto manager = ZoneManager::load(zoneBase))
            zones[key] = std::move(manager);
        else if (os::exists(zoneBinaryPath(zoneBase)))
            unreadableZones.insert(key);  // a video without zones is fine; a file refused is not
    }
    return key;
}

std::shared_ptr<Video> VideoManager::findClip(int key) const
{
    const auto found = clips.find(key);
    return found == clips.end() ? nullptr : found->second;
}

void VideoManager::playClip(int startFrame, const std::shared_ptr<Video>& video)
{
    if (currentVideo && currentVideo->clip && currentVideo->clip->kitClip()) {
        if (currentVideo == video) {
            currentVideo->clip->kitClip()->stop();
        } else {
            // Silent now, let go once the new clip shows its first frame:
            // letting go waits for a worker that may be decoding it, and
            // the switch would wait with it.
            currentVideo->clip->kitClip()->pause();
            prepareDue = true;
        }
    }
    if (video && video->clip) {
        if (video->clip->open()) {
            // a clip opened and not played since (prepared, or opened just
            // now) stands at its first frame and decodes it: a seek would
            // throw that away and decode it again
            const bool atStart = video->clip->atStart() && startFrame == 0;
            KitClip& clip = *video->clip->kitClip();
            clip.play();
            video->clip->lastFrame = startFrame;
            if (!atStart)
                clip.seekToFrame(startFrame);
            video->clip->touch();
        }
    }
    currentVideo = video;
    shownSinceSwitch = false;
    endedLive = false;
    layoutFor(video);
}

void VideoManager::prepareClips(const std::vector<int>& keys)
{
    // Opening a clip reads its headers and starts its decoder: done now, it
    // would hold back the first frame of the clip just switched to.
    toPrepare = keys;
    prepareDue = true;
    // A wanted clip still open (the branch just left) goes back to its start
    // at once: that costs this thread little, and its worker gets that much
    // longer to decode the first picture before a shot asks for it.
    for (int key : keys)
        if (const auto video = findClip(key))
            if (video != currentVideo && video->clip && video->clip->kitClip() && !video->clip->atStart())
                video->clip->rewind();
}

void VideoManager::prepareStep()
{
    for (const auto& [key, video] : clips)
        if (video->clip && video != currentVideo && video->clip->kitClip() &&
            std::find(toPrepare.begin(), toPrepare.end(), key) == toPrepare.end())
            video->clip->release();
    // one opening a frame, so no frame waits on more than one
    for (int key : toPrepare) {
        const auto video = findClip(key);
        if (video && video->clip && video != currentVideo && !video->clip->kitClip()) {
            video->clip->open();
            return;
        }
    }
    prepareDue = false;
}

int VideoManager::getCurrentFrame() const
{
    return currentVideo ? currentVideo->lastShownFrame() : 0;
}

bool VideoManager::hitTest(int x, int y, int frame, int key, std::string& name) const
{
    const auto found = zones.find(key);
    return found != zones.end() && found->second->hitTest(x, y, frame, name);
}

void VideoManager::reset()
{
    // The scene may still hold the clip on screen; its decoder goes now.
    if (currentVideo && currentVideo->clip)
        currentVideo->clip->release();
    clips.clear();
    zones.clear();
    unreadableZones.clear();
    replayList.clear();
    totalFrames = 0;
    replayIndex = -1;
    currentVideo = nullptr;
    replayMode = replayPaused = replayRunning = false;
    clearPending = true;
    endedLive = false;
    toPrepare.clear();
    prepareDue = false;
    kit->setAudioFactory(audioFactory.get());
    // A previous replay's shots must not pause or mark the live run.
    replayShotList.clear();
}

const VideoManager::ReplayEntry* VideoManager::currentEntry() const
{
    if (!replayMode || replayIndex < 0 || size_t(replayIndex) >= replayList.size())
        return nullptr;
    return &replayList[size_t(replayIndex)];
}

int VideoManager::lastAllowedFrame() const
{
    if (const ReplayEntry* entry = currentEntry())
        return entry->endFrame;
    return currentVideo && currentVideo->clip ? currentVideo->clip->endFrame : -1;
}

void VideoManager::update(float seconds)
{
    // The replay holds still while paused: its clip's time must not move.
    const bool advancing = !replayMode || (!replayPaused && replayRunning);
    // In live play a clip's time runs from its first frame on screen: the
    // time before (the replaced clip's frame, the new one's opening or seek)
    // would make its first frames late, and they would be dropped. Its sound
    // waits with it: it starts with the clock's first step.
    const bool started = replayMode || shownSinceSwitch;
    kit->update(advancing && started ? seconds : 0.0f);
    if (currentVideo && currentVideo->clip)
        currentVideo->clip->reportDamage();
    if (prepareDue && shownSinceSwitch)
        prepareStep();
    if (!advancing || !currentVideo)
        return;
    if (!currentVideo->clip || currentVideo->clip->finished(lastAllowedFrame(), pacing()))
        onClipFinished();
}

VideoClip::Pacing VideoManager::pacing() const
{
    return replayMode ? VideoClip::Pacing::EveryFrame : VideoClip::Pacing::KeepUp;
}

void VideoManager::onClipFinished()
{
    if (!replayMode) {
        endedLive = true;  // before the scene, which may play the next clip
        if (const auto scene = getSceneManager())
            scene->onVideoEnd();
        return;
    }
    if (!currentEntry())
        return;
    if (size_t(replayIndex) + 1 < replayList.size()) {
        ++replayIndex;
        playEntry(replayIndex, replayList[size_t(replayIndex)].startFrame);
    } else {
        replayRunning = false;
        rewindReplay();
    }
}

void VideoManager::render()
{
    if (!currentVideo || !texture)
        return;
    texture->bind();
    if (!endedLive && currentVideo->clip && currentVideo->clip->uploadFrame(lastAllowedFrame(), pacing())) {
        clearPending = false;
        shownSinceSwitch = true;
        if (replayMode)
            replayShots();
    } else if (clearPending) {
        std::memset(pixels.get(), 0, kPixelBytes);
        uploadRgbPixels(pixels.get(), kTextureWidth, kTextureHeight);
        clearPending = false;
    }
    // The kit's rows come top first, so the picture's top is at v = 0.
    spriteBatch->start();
    spriteBatch->draw(destination.x, destination.y, 0, destination.width, destination.height, 0, 0,
                      source.width / kTextureWidth, source.height / kTextureHeight, gameplay::Vector4(1, 1, 1, 1));
    spriteBatch->finish();
}

// After a frame is shown in the replay (also the first, and one sought to):
// a shot fired on that frame of that stretch pauses the replay there, with
// its marker (a key press has none).
void VideoManager::replayShots()
{
    const ReplayEntry* entry = currentEntry();
    if (!entry)
        return;
    const int frame = currentVideo->lastShownFrame();
    const auto run = getGameMain();
    bool pause = false;
    for (const ShotRecord& shot : replayShotList) {
        if (shot.segment != entry->record || shot.shownFrame != frame || shot.name != currentVideo->name)
            continue;
        pause = true;
        if (run && shot.x != -1 && shot.y != -1)
            run->addShotMarker(0, gameplay::Vector2(float(shot.x), float(shot.y)), shot.hit);
    }
    if (!pause)
        return;
    replayPaused = true;
    if (run)
        run->setPaused(true);
}

void VideoManager::stop()
{
    if (currentVideo && currentVideo->clip && currentVideo->clip->kitClip())
        currentVideo->clip->kitClip()->stop();
    replayRunning = false;
}

void VideoManager::setCurrentPaused(bool paused)
{
    KitClip* clip = currentVideo && currentVideo->clip ? currentVideo->clip->kitClip() : nullptr;
    if (!clip)
        return;
    if (paused)
        clip->pause();
    else
        clip->play();
}

float VideoManager::getCurrentFrameRate() const
{
    return currentVideo && currentVideo->clip ? currentVideo->clip->fps : 0.0f;
}

void VideoManager::playEntry(int index, int frame)
{
    replayIndex = index;
    playClip(frame, findClip(replayList[size_t(index)].key));
}

bool VideoManager::startReplay()
{
    reset();
    replayIndex = 0;
    replayMode = replayPaused = true;
    replayRunning = false;
    clearPending = true;
    kit->setAudioFactory(nullptr);  // the replay is silent

    const auto scene = getSceneManager();
    const auto branches = scene ? scene->branchManager : nullptr;
    if (branches) {
        for (size_t i = 0; i < branches->segments.size(); ++i) {
            const PlaySegmentRecord& record = branches->segments[i];
            const int key = loadVideo(record.name, -1);
            if (key == -1)
                continue;
            const int last = findClip(key)->clip->frames - 1;
            ReplayEntry entry;
            entry.key = key;
            entry.startFrame = std::clamp(record.startFrame, 0, last);
            entry.endFrame = std::clamp(record.endFrame, 0, last);
            entry.offset = totalFrames;
            entry.record = int(i);
            // A second hit on the frame of the first records an empty stretch.
            if (record.endFrame < record.startFrame)
                continue;
            replayList.push_back(entry);
            totalFrames += entry.length();
        }
        replayShotList = branches->shots;
    }
    if (!replayList.empty())
        playEntry(0, replayList[0].startFrame);
    if (const auto run = getGameMain())
        run->clearShotMarkers();
    return true;
}

void VideoManager::resumeReplay()
{
    if (!replayMode)
        return;
    if (replayPaused) {
        replayPaused = false;
        if (const auto run = getGameMain())
            run->clearShotMarkers();
    }
    replayRunning = true;
}

void VideoManager::pauseReplay()
{
    replayRunning = false;
}

void VideoManager::rewindReplay()
{
    replayIndex = 0;
    replayPaused = true;
    if (!replayList.empty())
        playEntry(0, replayList[0].startFrame);
    if (const auto run = getGameMain()) {
        run->setPaused(true);
        run->clearShotMarkers();
    }
}

int VideoManager::getReplayFrame() const
{
    const ReplayEntry* entry = currentEntry();
    if (!entry || !currentVideo)
        return 0;
    return entry->offset + std::clamp(currentVideo->lastShownFrame() - entry->startFrame, 0, entry->length() - 1);
}

int VideoManager::getReplayPosition() const
{
    if (!currentEntry() || totalFrames == 0)
        return 0;
    return int(float(getReplayFrame()) * 100.0f / float(totalFrames));
}

void VideoManager::seekReplay(int percent)
{
    if (!replayMode || totalFrames == 0)
        return;
    const int target = int(percent / 100.0 * totalFrames);
    for (size_t i = 0; i < replayList.size(); ++i) {
        const ReplayEntry& entry = replayList[i];
        if (target < entry.offset || target >= entry.offset + entry.length())
            continue;
        const int frame = entry.startFrame + target - entry.offset;
        if (int(i) == replayIndex && currentVideo && currentVideo->clip && currentVideo->clip->kitClip()) {
            currentVideo->clip->lastFrame = frame;
            currentVideo->clip->kitClip()->seekToFrame(frame);
        } else {
            playEntry(int(i), frame);
        }
        return;
    }
}

PixelPoint VideoManager::toVideoPixels(float x, float y) const
{
    return windowToVideo(destination, videoWidth, x, y);
}

PixelPoint VideoManager::toWindowPixels(int x, int y) const
{
    return videoToWindow(destination, videoWidth, x, y);
}
