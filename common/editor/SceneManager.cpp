#include "SceneManager.h"

#include <cerrno>

#include "File.h"
#include "FilesTogether.h"
#include "Log.h"
#include "ModelCheck.h"
#include "SceneFile.h"
#include "Utility.h"
#include "XmlText.h"
#include "os/os.h"

namespace {
const std::string noText;
}  // namespace

bool SceneManager::load(const std::string& sceneName)
{
    const std::string folderName = sceneName.empty() ? name : sceneName;
    if (!isSafeName(folderName)) {
        Log::error("Invalid scene name: %s", folderName.c_str());
        return false;
    }
    // Looked at before it is read: a file saved meanwhile is found changed.
    fileRead_.remember({sceneFilePath(folderName)});
    if (readScene(folderName))
        return true;
    // Nothing of a half-read file stays: a new scene made next would
    // otherwise start with its branches and save them.
    fileRead_.forget();
    init();
    firstBranch.clear();
    return false;
}

void SceneManager::rememberFile(const std::string& folder) { fileRead_.remember({folder + "Scene.xml"}); }

std::string SceneManager::sceneText() const
{
    std::string text = "<Scene>\n";
    appendElementLine(text, "\t", "Name", name);
    appendElementLine(text, "\t", "FirstBranch", firstBranch);
    if (branchManager)
        branchManager->write(text);
    text += "</Scene>\n";
    return text;
}

bool SceneManager::save(const std::string& folder)
{
    changedByAnother_ = false;
    if (!manager())
        return false;
    if (firstBranch.empty())
        firstBranch = branchManager->getBranchID(0);
    // Failures here show up when the file is written.
    os::makeFolders("Scenes");
    os::makeFolders(folder);
    const std::string path = folder + "Scene.xml";
    const auto fail = [&path](const std::string& reason) {
        Log::error("Unable to save scene file %s (%s)", path.c_str(), reason.c_str());
        return false;
    };
    // The look at what stands and the replacement are one step against
    // every other writer in the folder of the file written (that of the file
    // a link there names), whose lock is the one a video's zone files there
    // take.
    std::string lockFolder;
    if (!filesTogetherLockFolder({path}, lockFolder))
        return fail(describeFileError(errno));
    const os::FolderLock lock = os::FolderLock::take(lockFolder, kFilesTogetherWait);
    if (lock.state() == os::FolderLock::State::Taken)
        return fail("another program is saving in this scene's folder");
    if (!fileRead_.unchangedAt({path})) {
        changedByAnother_ = true;
        return false;
    }
    // What saves killed before left beside the file goes first, room included.
    clearKilledSaves({path});
    os::FileKind found = os::FileKind::File;
    if (!writeFileAtomically(path, sceneText(), true, true, &found))
        return fail(describeFileError(errno, found));
    // The file this editor wrote last is its own: its next save asks nothing.
    if (fileRead_.known())
        fileRead_.remember({path});
    return true;
}

void SceneManager::getBranchIDs(std::vector<std::string>& out) const
{
    if (const BranchManager* m = manager())
        m->getBranchIDs(out);
}

const std::string& SceneManager::getBranchID(int index) const
{
    const BranchManager* m = manager();
    return m ? m->getBranchID(index) : noText;
}

const std::string& SceneManager::getBranchFilename(int index) const
{
    const BranchManager* m = manager();
    return m ? m->getBranchFilename(index) : noText;
}

void SceneManager::setBranchFilename(int index, const std::string& filename)
{
    if (BranchManager* m = manager())
        m->setBranchFilename(index, filename);
}

void SceneManager::getBranchActions(int index, std::vector<std::shared_ptr<Action>>& out) const
{
    if (const BranchManager* m = manager())
        m->getBranchActions(index, out);
}

void SceneManager::addBranchAction(int index, const std::shared_ptr<Action>& action)
{
    if (BranchManager* m = manager())
        m->addBranchAction(index, action);
}

void SceneManager::removeBranchAction(int index, int actionIndex)
{
    if (BranchManager* m = manager())
        m->removeBranchAction(index, actionIndex);
}

std::shared_ptr<Action> SceneManager::getBranchAction(int index, int actionIndex) const
{
    const BranchManager* m = manager();
    return m ? m->getBranchAction(index, actionIndex) : nullptr;
}

int SceneManager::getBranchCount() const
{
    const BranchManager* m = manager();
    return m ? m->getBranchCount() : 0;
}

bool SceneManager::newBranch()
{
    BranchManager* m = manager();
    if (!m || !m->newBranch())
        return false;
    if (m->getBranchCount() == 1)
        firstBranch = m->getBranchID(0);
    return true;
}

void SceneManager::setBranchID(int index, const std::string& id)
{
    BranchManager* m = manager();
    if (!m)
        return;
    if (index < 0 || index >= m->getBranchCount()) {
        m->setBranchID(index, id);  // logs the bad index
        return;
    }
    const std::string oldID = m->getBranchID(index);
    m->setBranchID(index, id);
    if (firstBranch == oldID)
        firstBranch = id;
    // Actions that led to the branch keep leading to it; left alone when
    // another branch still answers to the old ID, or there was none.
    if (oldID.empty() || oldID == id)
        return;
    for (const auto& branch : m->branches)
        if (branch && branch->ID == oldID)
            return;
    for (const auto& branch : m->branches)
        if (branch)
            for (const auto& action : branch->actions)
                if (action && action->branchID == oldID)
                    action->branchID = id;
}
