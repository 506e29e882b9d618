// The first two screens: OpenScene lists the scenes under "Scenes/" and
// opens one, starts a new one or exits; NewScene asks for the new scene's
// name. Both only set the scene's name and the screen flags; loading and
// saving are the screens' and the branch list's business.
#pragma once

#include "EditorWindow.h"

#include <memory>
#include <string>
#include <vector>

class OpenScene : public EditorWindow {
public:
    // Empty when the scenes cannot be listed.
    static std::shared_ptr<OpenScene> create();

    // The folders of "Scenes/" that hold a "Scene.xml" file and no file
    // "Replaced", in listing order.
    bool findScenes();
    // The chosen row's scene becomes the scene manager's name; false when
    // no row is chosen.
    bool chooseSelectedScene();
    const std::vector<std::string>& scenes() const { return sceneNames_; }

    std::wstring windowClassName() const override { return L"OpenSceneWindow"; }
    void onSkinLoaded() override;
    void onClick(DuiLib::Notification& notification) override;

private:
    OpenScene();
    void fillSceneList();
    void ignore(DuiLib::Notification&) {}

    std::vector<std::string> sceneNames_;
};

class NewScene : public EditorWindow {
public:
    static std::shared_ptr<NewScene> create();

    // Takes the typed name when it can be a folder name; otherwise shows why
    // in the window and returns false (the window stays open).
    bool createScene();

    std::wstring windowClassName() const override { return L"NewSceneWindow"; }
    // The name field has the focus as soon as the window shows.
    void onSkinLoaded() override;
    void onClick(DuiLib::Notification& notification) override;

protected:
    void onReturn(DuiLib::Notification& notification) override;

private:
    NewScene();
    void ignore(DuiLib::Notification&) {}
};
