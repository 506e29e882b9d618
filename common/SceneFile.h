// Reading "Scene.xml", shared by the editor's and the trainer's scene
// classes: each program keeps its own SceneManager and Branch, and hands the
// fields to them through the small callbacks below. Main thread only.
//
// Names that become paths are checked here for both programs: a scene name
// or a video file name that would leave "Scenes/<name>/" (separators, "..",
// control characters, absolute paths) makes the read fail with a log line.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Action.h"

namespace tinyxml2 {
class XMLElement;
}

// "Scenes/" + name + "/Scene.xml".
std::string sceneFilePath(const std::string& sceneName);

// What a scene file gives its reader. A false from addBranch fails the read
// ("Unable to load branch").
class SceneFileHandler {
public:
    virtual void setName(const std::string& name) = 0;
    virtual void setFirstBranch(const std::string& id) = 0;
    virtual bool addBranch(const tinyxml2::XMLElement& element) = 0;

protected:
    ~SceneFileHandler() = default;
};

// Reads "Scene.xml" of the scene and reports its elements in document
// order; unknown ones are logged and skipped. False, with the log line,
// when the name is unsafe, the file cannot be read or parsed, it starts with
// a declaration or comment, a "Name" element holds an unsafe name, or a
// branch fails.
bool readSceneFile(const std::string& sceneName, SceneFileHandler& handler);

// Reads the children of a "Branch" element in order: "ID" into `id`,
// "Filename" through `onFilename` (after the name check), and each "Action"
// appended to `actions`. Unknown children are logged and skipped. False when
// an action cannot be made ("Unable to create action") or a file name is
// unsafe.
bool readBranchElement(const tinyxml2::XMLElement& element, std::string& id,
                       std::vector<std::shared_ptr<Action>>& actions,
                       const std::function<void(const std::string&)>& onFilename);

// A video file name a branch may hold: empty (not chosen yet) or one path component.
bool isAcceptableVideoName(const std::string& fileName);
