// The trainer's branch: one video of the scene, loaded by the video player
// while the scene is read, and the actions that choose what plays next.
// (The editor keeps its own Branch, which holds the file name instead.)
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Action.h"

namespace tinyxml2 {
class XMLElement;
}

class Branch {
public:
    // Empty when the element cannot be read (see load).
    static std::shared_ptr<Branch> create(const tinyxml2::XMLElement& element);

    // "ID", "Filename" (handed to the video player, which also loads the
    // video's zones) and "Action" children. False when an action cannot be
    // made or the file name would leave the scene folder.
    bool load(const tinyxml2::XMLElement& element);

    // The target of the first action of `type` whose parameter equals
    // `parameter` exactly; `immediate` receives its flag. An empty string,
    // and `immediate` untouched, when none matches.
    const std::string& findAction(int type, const std::string& parameter, bool& immediate) const;

    // Where playback goes when the video ends: one RandomAction target drawn
    // at random when there are any, else the last DefaultAction's target,
    // else empty (the scene ends).
    std::string getNextBranchID() const;

    std::vector<std::shared_ptr<Action>> actions;  // in file order
    std::string ID;
    int videoIndex = -1;  // the video player's key for the video; -1 when it did not load

private:
    Branch() = default;
};
