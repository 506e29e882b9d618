// The state both programs' scenes share, and the steps they take alike: a
// scene has a branch manager (each program its own class), a name (also its
// folder under "Scenes/") and the ID of the branch that plays first. Each
// program's SceneManager derives from this with its own classes and lets it
// make scenes through its private constructor:
//   class SceneManager : public SceneState<SceneManager, BranchManager, Branch> {
//       ...
//       friend SceneState;
//       SceneManager() = default;
//   };
// Main thread only.
#pragma once

#include <memory>
#include <new>
#include <source_location>
#include <string>

#include "Log.h"
#include "ModelCheck.h"
#include "SceneFile.h"

// Hands the file's fields to a scene: "Name" and "FirstBranch" set them,
// and each "Branch" element becomes the program's own Branch, appended to the
// scene's branch manager. A branch that cannot be read fails the scene.
template <class Scene, class BranchType>
class SceneReader final : public SceneFileHandler {
public:
    explicit SceneReader(Scene& scene) : scene(scene) {}
    void setName(const std::string& name) override { scene.name = name; }
    void setFirstBranch(const std::string& id) override { scene.firstBranch = id; }
    bool addBranch(const tinyxml2::XMLElement& element) override
    {
        auto branch = BranchType::create(element);
        if (!branch)
            return false;
        scene.branchManager->addBranch(branch);
        return true;
    }

private:
    Scene& scene;
};

template <class Scene, class BranchManagerType, class BranchType>
class SceneState {
public:
    // A new scene with an empty branch manager; empty when that cannot be made.
    static std::shared_ptr<Scene> create()
    {
        std::shared_ptr<Scene> scene(new (std::nothrow) Scene());
        if (!scene || !scene->init())
            return nullptr;
        return scene;
    }

    // A new, empty branch manager in place of the old one; false, with
    // "Unable to create branch manager", when it cannot be made.
    bool init()
    {
        branchManager = BranchManagerType::create();
        if (!branchManager) {
            Log::error("Unable to create branch manager");
            return false;
        }
        return true;
    }

    std::shared_ptr<BranchManagerType> branchManager;  // empty only when its creation failed
    std::string name;
    std::string firstBranch;

protected:
    // The branch manager; without one, logs "<file>:<line> Branch Manager
    // is invalid" with the caller's file and line, and returns null.
    BranchManagerType* manager(std::source_location where = std::source_location::current()) const
    {
        if (!branchManager)
            Log::error("%s:%d Branch Manager is invalid", modelSourceName(where.file_name()), int(where.line()));
        return branchManager.get();
    }

    // Reads "Scenes/<folderName>/Scene.xml" into a new branch manager. Nothing
    // of the previous scene carries over: the name becomes the folder's (then
    // the file's "Name"), the first branch the file's "FirstBranch" or empty.
    bool readScene(const std::string& folderName)
    {
        if (!init())
            return false;
        name = folderName;
        firstBranch.clear();
        SceneReader<Scene, BranchType> reader(static_cast<Scene&>(*this));
        return readSceneFile(folderName, reader);
    }
};
