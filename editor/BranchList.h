// The editor's main window: the scene's branches, each branch's ID, video
// and first-branch mark, the scene's videos (imported into its folder), the
// chosen branch's actions as rows of controls, saving, zone editing and
// exit. It edits the program-wide scene in memory; only "Save" writes.
#pragma once

#include "Confirmation.h"
#include "EditorWindow.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class ZoneManager;

class BranchList : public ConfirmCallback, public EditorWindow {
public:
    static std::shared_ptr<BranchList> create();

    DuiLib::WindowImplBase* ownerWindow() override { return this; }
    std::wstring windowClassName() const override { return L"QuorlanWindow"; }
    void onSkinLoaded() override;
    void onClick(DuiLib::Notification& notification) override;
    virtual void onItemSelect(DuiLib::Notification& notification);
    virtual void onSelectChanged(DuiLib::Notification& notification);
    virtual void onKillFocus(DuiLib::Notification& notification);

    // ---- branches ----
    int selectedBranchIndex();
    void selectBranch(int index);
    void fillBranchNames();
    bool isBranchNameUnused(const std::string& name);
    void showBranchName();
    void showFirstBranch();
    void renameBranch(const std::string& name);
    void addBranch();

    // ---- videos ----
    bool hasVideoName(const std::string& name);
    bool addVideoName(const std::string& name);
    void removeVideoName(const std::string& name);
    void showBranchVideo(const std::string& name);
    void setBranchVideo(const std::string& name);
    // Says in the message line when the scene's video `name` is one the
    // trainer cannot show; takes that sentence back once a video that plays
    // (or none) is shown.
    void showVideoProblem(const std::string& name);
    void addVideo();
    // Imports one file into the scene folder and lists it; a refused file is
    // named with the reason in the message line. Returns that text ("" when
    // imported, or when the user kept the scene's own file of that name).
    std::string importVideo(const std::string& sourceFolder, const std::string& fileName);
    // Copies through a temporary file beside the destination; a source that
    // is the destination itself (however spelled) is left alone.
    static bool copyVideoIntoScene(const std::string& source, const std::string& destination);
    void loadVideoZones(const std::string& videoPath, const std::string& fileName);
    bool editZones();

    // ---- scene ----
    void saveScene();
    bool confirmExit();
    const std::string& sceneFolder() const { return sceneFolder_; }

    // ---- action rows ----
    void fillActionList();
    void fillActionRows(int branchIndex);
    void fillConditionList(DuiLib::Combo* combo, int type);
    void fillParameterList(DuiLib::Combo* combo, int type);
    void fillZoneChoices(DuiLib::Combo* combo);
    void fillBranchChoices(DuiLib::Combo* combo);
    void refreshBranchChoices();
    void refreshZoneChoices();
    int actionIndexOfRow(DuiLib::Control* control);
    void setActionType(DuiLib::Combo* combo);
    void setActionParameter(DuiLib::Combo* combo);
    void setActionBranch(DuiLib::Combo* combo);
    void setActionImmediate(DuiLib::Option* option);
    void addAction();
    void removeAction();

private:
    BranchList();
    // A line under the buttons that tells the user what went wrong.
    void showProblem(const std::string& text);
    std::string importProblem(const std::string& sourceFolder, const std::string& fileName);

    std::map<std::string, std::shared_ptr<ZoneManager>> videoZones_;
    std::string sceneFolder_;
    // The folders whose lock another program held through a whole wait in
    // this showing, and the videos whose zones are not offered for it: one
    // wait per folder, then every video there is named held at once.
    std::set<std::string> heldZoneFolders_;
    std::vector<std::string> heldVideos_;
    // What the check said of each video shown ("" plays), and the sentence
    // now in the message line on its behalf.
    std::map<std::string, std::string> videoProblems_;
    std::string shownVideoProblem_;
};
