// The trainer's branches of one scene with the state of its playback: the
// branch playing, the one queued to follow, and what the run recorded for
// the review (played stretches and shots). Shots, keys and video ends choose
// the next branch through the current branch's actions; once the scene has
// ended they are ignored. One manager per scene load. Main thread only.
//
// Reaches the video player through getVideoManager and the run on screen
// through getGameMain; either may be absent (nothing is played or shown).
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/Branch.h"
#include "model/PlayRecords.h"

class Video;
class VideoPlayer;

class BranchManager {
public:
    // No branches, nothing playing or queued, not ended.
    static std::shared_ptr<BranchManager> create();

    // Appends a branch; branches are added only through here, so that
    // findBranch's index stays true.
    void addBranch(const std::shared_ptr<Branch>& branch);

    // Plays the first branch whose ID is `firstBranchID` from frame 0, after
    // emptying the segments (not the shots). False when there is no such
    // branch or its video did not load.
    bool start(const std::string& firstBranchID);
    // The current video has finished: the queued branch plays, else the
    // branch's next target, else the scene ends (showing the end panel
    // unless pauseOnLastFrame is set). A target that names no branch leaves
    // the last frame on screen, recorded once however often the end repeats.
    void onVideoEnd();
    // Queues the first branch named `branchID` unless one is queued already:
    // a queued branch is never replaced. An unknown or empty ID queues
    // nothing. Always true.
    bool queueBranch(const std::string& branchID);
    // Records the stretch played so far; then the queued branch, if any,
    // becomes current and plays from frame 0.
    void switchToPendingBranch();
    // A key press: recorded, then a KeypressAction whose parameter is the
    // key's upper-case character chooses the next branch.
    void keyPress(int key);
    // A shot at (x, y) in video pixels: hit-tested against the zones of the
    // frame on screen, recorded and marked; a hit's ZoneAction queues its
    // target, or switches at once when immediate.
    void shoot(int x, int y);
    // Records the last stretch, marks the scene ended and shows the end
    // transition. A scene already ended records nothing more.
    void endScene(bool showComplete);

    std::vector<std::shared_ptr<Branch>> branches;  // in file order
    int currentIndex = -1;                  // the branch playing; -1 before start
    int pendingIndex = -1;                  // the branch queued; -1 none
    std::shared_ptr<Video> currentVideo;    // the current branch's video
    std::vector<PlaySegmentRecord> segments;
    std::vector<ShotRecord> shots;
    bool ended = false;

    // The index of the first branch whose ID is `id`; -1 when none is.
    // Looked up, not searched: a scene's load asks once per action.
    int findBranch(const std::string& id) const;

private:
    BranchManager() = default;
    bool playing() const { return !ended && currentIndex >= 0 && currentVideo; }
    // Appends {current video, frame on screen}; nothing without a current
    // video, after the end, or when the stretch was recorded at its end.
    void recordSegment();
    // Records the stretch up to the frame on screen; the next one starts
    // after it.
    void splitStretch();
    void playCurrentBranch();
    ShotRecord shotRecord() const;
    // The name the current video was loaded by; empty without one.
    std::string videoName(const VideoPlayer* player) const;

    // Each ID's first branch, made as the branches are added.
    std::unordered_map<std::string, int> branchIndex;

    // The current video ended on a target that names no branch and its
    // stretch is recorded; cleared when another video starts.
    bool heldAtEnd = false;
    // The current branch has no video to play: the clip on screen is the
    // previous branch's, paused; its end changes nothing.
    bool heldWithoutVideo = false;
    // First frame of the stretch being played: 0 when its branch started,
    // the frame after a hit's record when the hit did not switch.
    int stretchStart = 0;
};
