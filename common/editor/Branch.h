// The editor's branch: one video of the scene with its actions, and its
// "Branch" block of "Scene.xml". (The trainer keeps its own Branch, which
// loads the video instead of keeping the file name.) Main thread only.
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
    static std::shared_ptr<Branch> create();
    // Empty when the element cannot be read (see load).
    static std::shared_ptr<Branch> create(const tinyxml2::XMLElement& element);

    // "ID", "Filename" and "Action" children; false when an action cannot be
    // made or the file name would leave the scene folder.
    bool load(const tinyxml2::XMLElement& element);
    // Appends the block; a branch without ID or file name is left out.
    void write(std::string& out) const;

    // Appends copies of the action pointers (the vector is not emptied).
    void getActions(std::vector<std::shared_ptr<Action>>& out) const;
    std::shared_ptr<Action> getAction(int index) const;  // empty when out of range

    std::vector<std::shared_ptr<Action>> actions;
    std::string ID;
    std::string filename;  // the video's file name inside the scene folder

private:
    Branch() = default;
};
