// The trainer's one video player: every video of the loaded scene opened
// (paused) with its zones, keyed by a hash of its file name; the clip on
// screen uploaded into one 1280 x 720 RGB texture and drawn letterboxed; the
// scene told when the clip ends; and the after-action replay, which plays the
// run's recorded stretches one after another, silent, pausing at every
// recorded shot on the frame that was on screen when it was fired.
//
// Depends on the playback kit (VideoKit), the engine's texture and sprite
// batch, the scenario model (records, zones, the scene to tell) and the run
// on screen (markers and the review's pause state through getGameMain).
// Main thread only; the GL context must be current from create to the end.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "PlayableVideo.h"
#include "math/Rectangle.h"
#include "model/PlayRecords.h"
#include "model/VideoPlayer.h"
#include "video/Video.h"

namespace gameplay {
class SpriteBatch;
class Texture;
}  // namespace gameplay

class TheoraAudioInterfaceFactory;
class VideoKit;
class ZoneManager;

class VideoManager : public VideoPlayer {
public:
    // As large as the largest picture the trainer plays.
    static constexpr int kTextureWidth = kPlayableVideoWidth;
    static constexpr int kTextureHeight = kPlayableVideoHeight;
    // File names are keyed as the text they would be in a buffer this long.
    static constexpr size_t kNameBufferSize = 520;
    static constexpr int kKitWorkers = 2;

    // The program's player: the Theora kit with two decoding threads (one
    // would fall behind at 720p), sound through the engine's OpenAL context,
    // the game window's size. Empty, with the failed step logged, when any
    // step fails.
    static std::shared_ptr<VideoManager> create();
    // Over `kit`, drawing into a window of the given size; sound goes to
    // `audio` (null: every clip is silent). Creation logs the step that
    // failed and gives no player.
    static std::shared_ptr<VideoManager> create(std::shared_ptr<VideoKit> kit,
                                                std::shared_ptr<TheoraAudioInterfaceFactory> audio,
                                                int windowWidth, int windowHeight);
    ~VideoManager() override;
    VideoManager(const VideoManager&) = delete;
    VideoManager& operator=(const VideoManager&) = delete;

    // Videos the kit cannot open or the trainer cannot show
    // (unplayableVideoReason), and file names of 520 bytes or more, are
    // refused (-1, logged with the reason).
    int loadVideo(const std::string& fileName, int endFrame) override;
    std::shared_ptr<Video> findClip(int key) const override;
    std::string getVideoName(const Video& video) const override { return video.name; }
    void playClip(int startFrame, const std::shared_ptr<Video>& video) override;
    int getCurrentFrame() const override;
    bool hitTest(int x, int y, int frame, int key, std::string& name) const override;
    bool zonesUnreadable(int key) const override { return unreadableZones.count(key) > 0; }
    // Also forgets the previous replay's shots.
    void reset() override;
    void prepareClips(const std::vector<int>& keys) override;
    // Lets unwanted clips go (the one a switch replaced among them) and
    // opens the next wanted one.
    void prepareStep();
    void setSceneName(const std::string& sceneName) override { this->sceneName = sceneName; }

    void update(float seconds) override;
    void render() override;
    void stop() override;
    void setCurrentPaused(bool paused) override;
    float getCurrentFrameRate() const override;

    bool startReplay() override;
    void resumeReplay() override;
    void pauseReplay() override;
    void seekReplay(int percent) override;
    int getReplayPosition() const override;
    // Back to the replay's first frame, paused.
    void rewindReplay();
    // The frame on screen counted from the replay's start.
    int getReplayFrame() const;

    PixelPoint toVideoPixels(float x, float y) const override;
    PixelPoint toWindowPixels(int x, int y) const override;

    // Where the clip on screen is drawn.
    const gameplay::Rectangle& getDestination() const { return destination; }
    std::shared_ptr<Video> getCurrentVideo() const { return currentVideo; }

    // One stretch of the replay: its video from `startFrame` to `endFrame`,
    // the `offset`-th frame of the replay onwards. `record` is its index
    // among the run's segments, which the shots refer to.
    struct ReplayEntry {
        int key = -1;
        int startFrame = 0;
        int endFrame = 0;
        int offset = 0;
        int record = 0;
        int length() const { return endFrame - startFrame + 1; }
    };
    const std::vector<ReplayEntry>& getReplayEntries() const { return replayList; }
    int getTotalFrames() const { return totalFrames; }
    bool isReplayRunning() const { return replayRunning; }
    bool isReplayPaused() const { return replayPaused; }

private:
    VideoManager() = default;
    bool createVideoTexture(int windowWidth, int windowHeight);
    bool createSpriteBatch();

    // The key a name is stored under, or the key it will get: its djb2 hash,
    // moved on past keys held by other names and past -1.
    int keyFor(const std::string& fileName) const;
    void layoutFor(const std::shared_ptr<Video>& video);
    // The frame past which the clip on screen must not go: its replay
    // stretch's end, or its own end frame in live play.
    int lastAllowedFrame() const;
    // Live play keeps up with the clock; the replay shows every frame.
    VideoClip::Pacing pacing() const;
    void onClipFinished();
    void replayShots();
    void playEntry(int index, int frame);
    const ReplayEntry* currentEntry() const;

    std::shared_ptr<unsigned char[]> pixels;
    std::shared_ptr<VideoKit> kit;
    std::shared_ptr<TheoraAudioInterfaceFactory> audioFactory;
    std::unordered_map<int, std::shared_ptr<Video>> clips;
    std::unordered_map<int, std::shared_ptr<ZoneManager>> zones;
    std::unordered_set<int> unreadableZones;  // keys whose zone file is there but refused
    std::string sceneName;
    std::vector<ReplayEntry> replayList;
    gameplay::Texture* texture = nullptr;
    gameplay::SpriteBatch* spriteBatch = nullptr;
    gameplay::Rectangle source;
    gameplay::Rectangle destination;
    int videoWidth = kTextureWidth, videoHeight = kTextureHeight;
    int windowWidth = 0, windowHeight = 0;
    int totalFrames = 0;
    std::vector<ShotRecord> replayShotList;
    std::shared_ptr<Video> currentVideo;
    int replayIndex = -1;
    bool replayMode = false;
    bool replayPaused = false;
    bool clearPending = true;
    bool replayRunning = false;
    // The videos the current branch may switch to; opened one a frame once
    // the clip on screen has shown its first frame, when the clip it
    // replaced is let go too.
    std::vector<int> toPrepare;
    bool prepareDue = false;
    // The clip on screen has shown a frame since it was played; until then
    // its clock holds in live play.
    bool shownSinceSwitch = false;
    // Live play's clip reached its end by its clock, maybe before its last
    // frames were shown: its picture stands at the frame the scene recorded
    // as the stretch's end, where a held scene's shots are placed.
    bool endedLive = false;
};
