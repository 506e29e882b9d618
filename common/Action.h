// One action of a branch: under which condition playback goes on with which
// branch. Shared by the editor and the trainer, with its "Action" block of
// "Scene.xml". Main thread only.
#pragma once

#include <memory>
#include <string>

namespace tinyxml2 {
class XMLElement;
}

// Values of Action::type and their names in "Scene.xml".
enum ActionType : int {
    DefaultAction = 0,   // the video ended and no random action exists
    KeypressAction = 1,  // a key whose upper-case character equals the parameter
    ZoneAction = 2,      // a shot hit the zone named by the parameter
    RandomAction = 3,    // the video ended; one random action's target is chosen
};

class Action {
public:
    static std::shared_ptr<Action> create();
    // An action filled from an "Action" element; empty only when memory runs out.
    static std::shared_ptr<Action> create(const tinyxml2::XMLElement& element);

    // Reads the children "Type", "Parameter", "Immediate" and "BranchID";
    // others are logged and skipped. Always true.
    bool load(const tinyxml2::XMLElement& element);

    // Appends the action's block of "Scene.xml" (LF line ends; the file is
    // written in text mode).
    void write(std::string& out) const;

    // The table value of a name (exact, case-sensitive); DefaultAction for
    // any other name.
    static int typeFromName(const std::string& name);
    // The table name of a value; a reference to an empty string for any other value.
    static const std::string& nameFromType(int type);

    int type = DefaultAction;
    std::string parameter;  // key character or zone name; empty for the other types
    std::string branchID;   // the branch to activate
    bool immediate = false; // start the target at once instead of at the video's end

private:
    Action() = default;
};
