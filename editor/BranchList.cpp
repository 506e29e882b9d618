#include "BranchList.h"

#include "Action.h"
#include "Editor.h"
#include "File.h"
#include "Log.h"
#include "SceneManager.h"
#include "Translations.h"
#include "Utility.h"
#include "VideoCheck.h"
#include "ZoneManager.h"
#include "os/os.h"

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace DuiLib;

namespace {

// Copies a file whole; false (and the destination untouched) on any error.
bool copyFileContents(const std::string& source, const std::string& destination)
{
    std::FILE* in = os::openFile(source, "rb");
    if (!in)
        return false;
    std::FILE* out = os::openFile(destination, "wb");
    if (!out) {
        std::fclose(in);
        return false;
    }
    std::vector<char> buffer(1 << 16);
    bool ok = true;
    size_t got;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), in)) > 0)
        if (std::fwrite(buffer.data(), 1, got, out) != got) {
            ok = false;
            break;
        }
    ok = ok && !std::ferror(in);
    std::fclose(in);
    ok = (std::fflush(out) == 0) && ok;
    ok = (std::fclose(out) == 0) && ok;
    return ok;
}

// The scene videos a Theora file may be: the import's filter.
bool isTheoraFileName(const std::string& name)
{
    return os::wildcardMatch("*.ogg", name) || os::wildcardMatch("*.ogv", name);
}

// Zone files are named after the video without its extension, so two
// videos whose names differ only there would share them (compared without
// letter case, as the scene may be opened where names ignore it).
bool shareZoneFiles(const std::string& a, const std::string& b)
{
    const std::string baseA = File::getFileName(a), baseB = File::getFileName(b);
    return a != b && baseA.size() == baseB.size() &&
           std::equal(baseA.begin(), baseA.end(), baseB.begin(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// The window's sentence for a video it will not take or cannot vouch for:
// the translated opening, the file's name, and what follows it.
std::string videoSentence(const char* key, const std::string& fileName, const std::string& detail = std::string())
{
    return formatString("%s %s%s", translate(key).c_str(), fileName.c_str(), detail.c_str());
}

}  // namespace

BranchList::BranchList() : EditorWindow("BranchList.xml")
{
    mapNotification(L"click", &BranchList::onClick);
    mapNotification(L"itemselect", &BranchList::onItemSelect);
    mapNotification(L"selectchanged", &BranchList::onSelectChanged);
    mapNotification(L"killfocus", &BranchList::onKillFocus);
}

std::shared_ptr<BranchList> BranchList::create()
{
    return std::shared_ptr<BranchList>(new (std::nothrow) BranchList());
}

void BranchList::showProblem(const std::string& text) { setControlText(paintManager(), "LabelProblem", text); }

// ---- filling and notifications ---------------------------------------------

void BranchList::onSkinLoaded()
{
    auto scene = getSceneManager();
    if (!scene)
        return;
    const std::string folder = sceneFolderName.empty() ? scene->name : sceneFolderName;
    sceneFolder_.clear();
    if (isSafeName(folder))
        sceneFolder_ = File::getCurrentFolder() + "Scenes/" + folder + "/";
    else
        Log::error("Invalid scene name: %s", folder.c_str());

    // The branches' videos in branch order, then every other Theora file of
    // the folder: an import no branch uses yet must stay in sight.
    std::vector<std::string> names;
    for (int i = 0; i < scene->getBranchCount(); ++i)
        names.push_back(scene->getBranchFilename(i));
    std::vector<os::DirEntry> entries;
    if (!sceneFolder_.empty() && os::listMatching(sceneFolder_ + "*.*", entries))
        for (const auto& entry : entries)
            if (!entry.isFolder && isTheoraFileName(entry.name))
                names.push_back(entry.name);
    for (const std::string& name : names)
        if (!name.empty() && addVideoName(name))
            loadVideoZones(sceneFolder_ + name, name);

    fillBranchNames();
    refreshBranchChoices();
    if (auto* combo = find<Combo>(L"ComboBranchName"); combo && combo->count() > 0)
        combo->selectItem(chosenBranch >= 0 && chosenBranch < combo->count() ? chosenBranch : 0, false);
    if (!branchListMessage.empty()) {
        showProblem(branchListMessage);
        branchListMessage.clear();
    }
}

void BranchList::onClick(Notification& notification)
{
    const std::wstring& name = notification.sender->name();
    if (name == L"ButtonExit") {
        if (confirmExit()) {
            quitRequested = true;
            close(1);
        }
    } else if (name == L"ButtonSave") {
        saveScene();
    } else if (name == L"ButtonAddBranch") {
        addBranch();
    } else if (name == L"ButtonAddVideo") {
        addVideo();
    } else if (name == L"ButtonEditZones") {
        if (editZones())
            close(1);
    } else if (name == L"ButtonAddAction") {
        addAction();
    } else if (name == L"ButtonRemoveAction") {
        removeAction();
    }
}

void BranchList::onItemSelect(Notification& notification)
{
    Control* sender = notification.sender;
    const std::wstring& name = sender->name();
    if (name == L"ComboBranchName") {
        chosenBranch = selectedBranchIndex();
        if (auto* edit = find<Edit>(L"EditBranchName"))
            edit->setText(sender->text());
        showFirstBranch();
        fillActionList();
    } else if (name == L"ComboVideoName") {
        setBranchVideo(controlText(sender));
    } else if (name == L"ComboConditions") {
        auto* combo = dynamic_cast<Combo*>(sender);
        if (!combo)
            return;
        // The parameter list follows the condition; the stored parameter stays.
        if (Control* row = sender->parent())
            fillParameterList(dynamic_cast<Combo*>(PaintManager::findSubControl(row, L"ComboParameter")),
                              combo->currentSelection());
        setActionType(combo);
    } else if (name == L"ComboBranches") {
        setActionBranch(dynamic_cast<Combo*>(sender));
    } else if (name == L"ComboParameter") {
        setActionParameter(dynamic_cast<Combo*>(sender));
    }
}

void BranchList::onSelectChanged(Notification& notification)
{
    const std::wstring& name = notification.sender->name();
    if (name == L"CheckImmediate") {
        setActionImmediate(dynamic_cast<Option*>(notification.sender));
    } else if (name == L"CheckFirst") {
        auto* check = dynamic_cast<Option*>(notification.sender);
        auto scene = getSceneManager();
        const int index = selectedBranchIndex();
        if (!check || !scene)
            return;
        if (check->isSelected() && index != -1) {
            scene->firstBranch = scene->getBranchID(index);
        } else {
            // Unchecking never leaves the scene without a first branch.
            check->selected(false, false);
            check->invalidate();
        }
    }
}

void BranchList::onKillFocus(Notification& notification)
{
    if (notification.sender->name() != L"EditBranchName")
        return;
    const std::string text = controlText(notification.sender);
    if (text.empty()) {
        showProblem(translate("EmptyBranchName"));
        showBranchName();
    } else if (isBranchNameUnused(text)) {
        renameBranch(text);
    } else {
        showBranchName();
    }
}

// ---- branches ----------------------------------------------------------------

int BranchList::selectedBranchIndex()
{
    auto* combo = find<Combo>(L"ComboBranchName");
    return combo ? combo->currentSelection() : -1;
}

void BranchList::selectBranch(int index)
{
    auto* combo = find<Combo>(L"ComboBranchName");
    if (!combo)
        return;
    if (index == -1)
        index = combo->count() > 0 ? combo->count() - 1 : 0;
    if (index < combo->count())
        combo->selectItem(index, false);
}

void BranchList::fillBranchNames() { fillBranchChoices(find<Combo>(L"ComboBranchName")); }

bool BranchList::isBranchNameUnused(const std::string& name)
{
    return findComboItem(find<Combo>(L"ComboBranchName"), name) == -1;
}

void BranchList::showBranchName()
{
    auto scene = getSceneManager();
    const int index = selectedBranchIndex();
    if (!scene || index == -1)
        return;
    setControlText(paintManager(), "EditBranchName", scene->getBranchID(index));
}

void BranchList::showFirstBranch()
{
    auto* check = find<Option>(L"CheckFirst");
    auto scene = getSceneManager();
    if (!check || !scene)
        return;
    const int index = selectedBranchIndex();
    check->selected(index != -1 && scene->getBranchID(index) == scene->firstBranch, false);
    check->invalidate();
}

void BranchList::renameBranch(const std::string& name)
{
    auto scene = getSceneManager();
    const int index = selectedBranchIndex();
    if (!scene || index == -1)
        return;
    scene->setBranchID(index, name);
    fillBranchNames();
    refreshBranchChoices();
    selectBranch(index);
}

void BranchList::addBranch()
{
    auto scene = getSceneManager();
    if (!scene)
        return;
    scene->newBranch();
    if (auto* videos = find<Combo>(L"ComboVideoName"))
        videos->invalidate();
    fillBranchNames();
    refreshBranchChoices();
    selectBranch(-1);
}

// ---- videos ------------------------------------------------------------------

bool BranchList::hasVideoName(const std::string& name)
{
    return findComboItem(find<Combo>(L"ComboVideoName"), name) != -1;
}

bool BranchList::addVideoName(const std::string& name)
{
    auto* combo = find<Combo>(L"ComboVideoName");
    if (!combo || hasVideoName(name))
        return false;
    addComboItem(combo, name);
    return true;
}

void BranchList::removeVideoName(const std::string& name)
{
    auto* combo = find<Combo>(L"ComboVideoName");
    const int index = findComboItem(combo, name);
    if (index != -1)
        combo->removeAt(index);
}

void BranchList::setBranchVideo(const std::string& name)
{
    auto scene = getSceneManager();
    const int index = selectedBranchIndex();
    if (scene && index != -1)
        scene->setBranchFilename(index, name);
    refreshZoneChoices();
    showVideoProblem(name);
}

void BranchList::showVideoProblem(const std::string& name)
{
    // A video that reached the folder without the import's check (copied by
    // hand, an older scene) is named as the import would name it; the scene
    // keeps it. Checked once per window: opening a video is not free.
    std::string problem;
    if (!name.empty() && !sceneFolder_.empty() && isSafeName(name)) {
        auto known = videoProblems_.find(name);
        if (known == videoProblems_.end()) {
            std::string reason;
            const bool plays = videoPlays(sceneFolder_ + name, reason);
            const std::string sentence = plays ? std::string() : videoSentence("VideoNotPlayable", name, " (" + reason + ")");
            known = videoProblems_.emplace(name, sentence).first;
        }
        problem = known->second;
    }
    if (!problem.empty()) {
        showProblem(problem);
    } else if (!shownVideoProblem_.empty()) {
        // Only this sentence goes; the line may say something else by now.
        if (controlText(find<Control>(L"LabelProblem")) == shownVideoProblem_)
            showProblem("");
    }
    shownVideoProblem_ = problem;
}

void BranchList::showBranchVideo(const std::string& name)
{
    auto* combo = find<Combo>(L"ComboVideoName");
    // A branch without a video (or with one not listed) shows none, so that
    // choosing any entry is a change that assigns it.
    if (combo && findComboItem(combo, name) == -1)
        combo->selectItem(-1);
    else
        selectComboItemByText(combo, name);
    showVideoProblem(name);
}

void BranchList::addVideo()
{
    OpenFileOptions options;
    options.title = L"Select Video";
    options.filterName = L"Theora Video Files";
    options.patterns = L"*.ogg;*.ogv";
    options.initialFolder = File::getCurrentFolder() + "Scenes/";
    options.multiple = true;
    std::string folder;
    std::vector<std::string> files;
    if (!showOpenFileDialog(this, options, folder, files) || sceneFolder_.empty())
        return;
    // Each refused file is named with its reason, not only the last one.
    std::string problems;
    for (const std::string& file : files) {
        const std::string problem = importVideo(folder, file);
        if (!problem.empty())
            problems += (problems.empty() ? "" : "\n") + problem;
    }
    showProblem(problems);
}

std::string BranchList::importVideo(const std::string& sourceFolder, const std::string& fileName)
{
    const std::string problem = importProblem(sourceFolder, fileName);
    if (!problem.empty())
        showProblem(problem);
    return problem;
}

std::string BranchList::importProblem(const std::string& sourceFolder, const std::string& fileName)
{
    const auto refused = [&](const char* key, const std::string& detail = std::string()) {
        return videoSentence(key, fileName, detail);
    };
    if (!isSafeName(fileName))
        return refused("InvalidVideoName");
    if (hasVideoName(fileName))
        return refused("VideoAlreadyListed");
    if (auto* videos = find<Combo>(L"ComboVideoName"))
        for (int i = 0; i < videos->count(); ++i) {
            const std::string listed = controlText(videos->itemAt(i));
            if (shareZoneFiles(fileName, listed))
                return refused("VideoSharesZoneFiles", " (" + listed + ")");
        }
    const std::string source = sourceFolder + fileName;
    std::string reason;
    if (!videoPlays(source, reason)) {
        Log::error("Unable to import video %s: %s", source.c_str(), reason.c_str());
        return refused("VideoNotPlayable", " (" + reason + ")");
    }
    if (!addVideoName(fileName))
        return std::string();
    const std::string destination = sceneFolder_ + File::getFileNameAndExtension(fileName);
    // A file of that name there is the scene's already (an earlier import no
    // branch took): replacing it would also leave its zones on another video.
    if (os::exists(destination) && !os::sameFile(source, destination) &&
        !ask("Replace Video?",
             formatString("The scene already holds a video named %s. Replace it with the chosen one?",
                          fileName.c_str()),
             false)) {
        removeVideoName(fileName);
        return std::string();
    }
    if (!copyVideoIntoScene(source, destination)) {
        Log::error("Unable to copy video %s into %s", source.c_str(), destination.c_str());
        removeVideoName(fileName);
        return refused("VideoImportFailed");
    }
    return std::string();
}

bool BranchList::copyVideoIntoScene(const std::string& source, const std::string& destination)
{
    // The chosen file may already be the scene's own, spelled another way
    // or reached through a link: copying it onto itself would destroy it.
    if (os::sameFile(source, destination))
        return true;
    if (!os::isFile(source) || os::isFolder(destination))
        return false;
    const std::string folder = File::getFolder(destination);
    os::makeFolders(folder);
    // Through a temporary file, so a failed copy leaves the old video whole.
    const std::string temporary = folder + "." + File::getFileNameAndExtension(destination) + ".import";
    if (!copyFileContents(source, temporary) || !os::replaceFile(temporary, destination)) {
        os::removeFile(temporary);
        return false;
    }
    return true;
}

void BranchList::loadVideoZones(const std::string& videoPath, const std::string& fileName)
{
    if (!isSafeName(fileName))
        return;
    bool taken = false;
    auto zones = loadZonesOfVideo(File::getFolder(videoPath) + File::getFileName(videoPath), 0, false, &taken,
                                  &heldZoneFolders_);
    if (taken) {
        heldVideos_.push_back(fileName);
        std::string names;
        for (const std::string& held : heldVideos_)
            names += (names.empty() ? "" : ", ") + held;
        showProblem(formatString("%s %s", translate("ZoneNamesTaken").c_str(), names.c_str()));
        return;
    }
    if (!zones) {
        showProblem(formatString("%s %s", translate("ZoneFileUnreadable").c_str(), fileName.c_str()));
        return;
    }
    videoZones_.emplace(fileName, std::move(zones));
}

bool BranchList::editZones()
{
    auto scene = getSceneManager();
    auto* videos = find<Combo>(L"ComboVideoName");
    const int index = selectedBranchIndex();
    if (!scene || index == -1 || !videos || videos->currentSelection() == -1)
        return false;
    const std::string name = scene->getBranchFilename(index);
    if (name.empty() || sceneFolder_.empty())
        return false;
    if (!isSafeName(name)) {
        Log::error("Invalid video file name: %s", name.c_str());
        return false;
    }
    currentVideoPath = sceneFolder_ + name;
    zoneEditRequested = true;
    chosenBranch = index;
    return true;
}

// ---- scene -------------------------------------------------------------------

void BranchList::saveScene()
{
    auto scene = getSceneManager();
    if (!scene || sceneFolder_.empty() || scene->getBranchCount() < 1)
        return;
    // The scene file holds only branches with an ID and a video; the others
    // would be gone after the save while actions may still lead to them.
    std::string dropped;
    for (int i = 0; i < scene->getBranchCount(); ++i) {
        const std::string& id = scene->getBranchID(i);
        if (!id.empty() && !scene->getBranchFilename(i).empty())
            continue;
        dropped += (dropped.empty() ? "" : ", ") + (id.empty() ? std::string("(no ID)") : "\"" + id + "\"");
    }
    if (!dropped.empty() &&
        !ask("Save without branches?",
             formatString("These branches have no video and are left out of the saved scene: %s. Save anyway?",
                          dropped.c_str()),
             false))
        return;
    bool saved = scene->save(sceneFolder_);
    // Another program saved the scene since this editor read it: replaced
    // only on the user's word, asked again should it change once more.
    while (!saved && scene->changedByAnother()) {
        if (!ask("Replace Scene?",
                 "Another program has saved this scene since you opened it. Replace it with yours?", false)) {
            if (questionNotMade.empty())
                showProblem(translate("SceneNotReplaced"));
            return;
        }
        scene->replaceChangedFile();
        saved = scene->save(sceneFolder_);
    }
    if (saved)
        showProblem("");
    else
        showProblem(translate("SceneSaveFailed"));
}

bool BranchList::confirmExit() { return ask(kExitTitle, kExitQuestion, true); }
