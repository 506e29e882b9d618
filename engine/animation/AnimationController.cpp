/*
 * Keeps a referenced list of playing clips and steps them once per update. schedule and unschedule
 * each add or drop one entry with one reference, and move the state to RUNNING when the list gains
 * a first entry or to IDLE when it empties; stopAllAnimations empties it and sets STOPPED. update
 * works on its own held copy of the list, so clip callbacks may change the real list while a pass
 * runs.
 */
#include "animation/AnimationController.h"

#include <algorithm>

#include "animation/AnimationClip.h"
#include "scene/Transform.h"

namespace gameplay {

AnimationController::AnimationController() : _state(STOPPED) {}

AnimationController::~AnimationController()
{
    stopAllAnimations();
}

void AnimationController::initialize()
{
    _state = IDLE;
}

void AnimationController::finalize()
{
    stopAllAnimations();
}

bool AnimationController::isScheduled(const AnimationClip* clip) const
{
    return std::find(_runningClips.begin(), _runningClips.end(), clip) != _runningClips.end();
}

// Switches to RUNNING even from STOPPED; each call adds one entry and one reference, with no check
// for an entry already listed.
void AnimationController::schedule(AnimationClip* clip)
{
    if (_runningClips.empty())
        _state = RUNNING;
    clip->addRef();
    _runningClips.push_back(clip);
}

void AnimationController::unschedule(AnimationClip* clip)
{
    auto found = std::find(_runningClips.begin(), _runningClips.end(), clip);
    if (found == _runningClips.end())
        return;
    // Erased before the release, so a clip destroyed by that release is never left listed.
    _runningClips.erase(found);
    if (_runningClips.empty())
        _state = IDLE;
    clip->release();
}

void AnimationController::update(float elapsedTime)
{
    if (_state != RUNNING)
        return;

    Transform::suspendTransformChanged();

    // The clips of this pass, each held while the pass lasts: a clip's
    // events and its targets' setters may play, stop or release clips and
    // destroy animations, so the list itself is only consulted.
    std::vector<AnimationClip*> pass = _runningClips;
    std::vector<AnimationClip*> restarted;
    for (AnimationClip* clip : pass)
        clip->addRef();

    // Indexed, because a restart appends to pass inside the loop. Example: pass [A, B] with A
    // restarting becomes [A, B, A] and the list [B, A]; the third step finds A in restarted and
    // updates it, so a clip restarts at most once per pass.
    for (size_t i = 0; i < pass.size(); ++i) {
        AnimationClip* clip = pass[i];
        if (!isScheduled(clip))
            continue;
        const bool restart = clip->isClipStateBitSet(AnimationClip::CLIP_IS_RESTARTED_BIT);
        if (restart && std::find(restarted.begin(), restarted.end(), clip) == restarted.end()) {
            restarted.push_back(clip);
            clip->onEnd();
            clip->setClipStateBit(AnimationClip::CLIP_IS_PLAYING_BIT);
            // To the end of the list, where this pass reaches it again.
            auto found = std::find(_runningClips.begin(), _runningClips.end(), clip);
            if (found != _runningClips.end()) {
                _runningClips.erase(found);
                _runningClips.push_back(clip);
                // The appended entry takes its own reference, which the release loop below
                // balances.
                clip->addRef();
                pass.push_back(clip);
            }
        } else if (clip->update(elapsedTime)) {
            unschedule(clip);
        }
    }

    for (AnimationClip* clip : pass)
        clip->release();

    Transform::resumeTransformChanged();
    // A stop made during the pass keeps STOPPED.
    if (_runningClips.empty() && _state == RUNNING)
        _state = IDLE;
}

void AnimationController::stopAllAnimations()
{
    std::vector<AnimationClip*> clips;
    // Swapped out first, so releases that run clip code see an empty list.
    clips.swap(_runningClips);
    for (AnimationClip* clip : clips) {
        clip->_stateBits = 0;
        clip->release();
    }
    _state = STOPPED;
}

}  // namespace gameplay
