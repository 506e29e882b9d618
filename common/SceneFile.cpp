/*
 * Reads a scene's Scene.xml with tinyxml2 and walks the root's children in document order, handing
 * each known field to the caller's SceneFileHandler. readBranchElement does the same walk over a
 * Branch's children. Each refusal logs one error and returns false at once, so fields handed over
 * before it stay with the handler. Names that become paths are checked with isSafeName first.
 */
#include "SceneFile.h"

#include <tinyxml2.h>

#include "File.h"
#include "Log.h"
#include "Utility.h"
#include "XmlText.h"

std::string sceneFilePath(const std::string& sceneName)
{
    return File::addTrailingSeparator("Scenes/" + sceneName) + "Scene.xml";
}

bool isAcceptableVideoName(const std::string& fileName)
{
    return fileName.empty() || isSafeName(fileName);
}

bool readSceneFile(const std::string& sceneName, SceneFileHandler& handler)
{
    // Checked before any path is built, because the name becomes a folder under "Scenes/".
    if (!isSafeName(sceneName)) {
        Log::error("Invalid scene name: %s", sceneName.c_str());
        return false;
    }

    // Each refusal names the file, so the user knows which one to look at.
    const std::string path = sceneFilePath(sceneName);
    tinyxml2::XMLDocument document;
    std::string why;
    // `why` may stay empty, so the detail in parentheses is added only when the loader gave one.
    if (!loadXmlDocument(path, document, &why)) {
        if (why.empty())
            Log::error("Unable to load scene %s", path.c_str());
        else
            Log::error("Unable to load scene %s (%s)", path.c_str(), why.c_str());
        return false;
    }

    const tinyxml2::XMLNode* root = document.FirstChild();
    // A document that parsed but holds nothing has no first node.
    if (!root) {
        Log::error("Scene file is corrupt: %s", path.c_str());
        return false;
    }
    // A declaration or comment first has no children; the root's own name is
    // not checked.
    if (root->NoChildren()) {
        Log::error("Scene file has extraneous xml header: %s", path.c_str());
        return false;
    }

    for (const tinyxml2::XMLNode* child = root->FirstChild(); child; child = child->NextSibling()) {
        if (isElementNamed(*child, "Name")) {
            const std::string name = nodeText(*child);
            // An empty Name is passed on as it stands; only a non-empty one must be a safe name.
            if (!name.empty() && !isSafeName(name)) {
                Log::error("Invalid scene name: %s", name.c_str());
                return false;
            }
            handler.setName(name);
        } else if (isElementNamed(*child, "FirstBranch")) {
            handler.setFirstBranch(nodeText(*child));
        } else if (isElementNamed(*child, "Branch")) {
            // A failing branch stops the walk, and branches added before it stay in the handler.
            if (!handler.addBranch(*child->ToElement())) {
                Log::error("Unable to load branch: %s", path.c_str());
                return false;
            }
        } else {
            logUnknownNode(*child);
        }
    }
    return true;
}

bool readBranchElement(const tinyxml2::XMLElement& element, std::string& id,
                       std::vector<std::shared_ptr<Action>>& actions,
                       const std::function<void(const std::string&)>& onFilename)
{
    for (const tinyxml2::XMLNode* child = element.FirstChild(); child; child = child->NextSibling()) {
        if (isElementNamed(*child, "ID")) {
            // A repeated ID overwrites the earlier one, so the last one wins.
            id = nodeText(*child);
        } else if (isElementNamed(*child, "Filename")) {
            const std::string fileName = nodeText(*child);
            if (!isAcceptableVideoName(fileName)) {
                Log::error("Invalid video file name: %s", fileName.c_str());
                return false;
            }
            // Called once for each Filename element, so several of them reach the callback in
            // document order.
            onFilename(fileName);
        } else if (isElementNamed(*child, "Action")) {
            auto action = Action::create(*child->ToElement());
            if (!action) {
                Log::error("Unable to create action");
                return false;
            }
            actions.push_back(std::move(action));
        } else {
            logUnknownNode(*child);
        }
    }
    return true;
}
