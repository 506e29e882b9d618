/*
 * Implements the two windows shown before a scene is open. OpenScene lists the folders under
 * "Scenes/" and picks one; NewScene takes a name for a new scene. Neither window loads or saves
 * anything. Each sets the shared SceneManager's name and the program-wide variables
 * (sceneFolderName, newSceneRequested, quitRequested, sceneCreated, chosenBranch) and closes.
 * runOpenSceneScreen and runNewSceneScreen then read those values to choose the next screen.
 */
#include "SceneWindows.h"

#include "Editor.h"
#include "File.h"
#include "SceneManager.h"
#include "Translations.h"
#include "Utility.h"
#include "os/os.h"

using namespace DuiLib;

// ---- OpenScene -------------------------------------------------------------

OpenScene::OpenScene() : EditorWindow("OpenScene.xml")
{
    mapNotification(L"click", &OpenScene::onClick);
    for (const wchar_t* type : {L"itemselect", L"selectchanged", L"killfocus"})
        mapNotification(type, &OpenScene::ignore);
}

std::shared_ptr<OpenScene> OpenScene::create()
{
    std::shared_ptr<OpenScene> window(new (std::nothrow) OpenScene());
    // As written, findScenes always returns true, so create returns null only when allocation
    // fails.
    if (!window || !window->findScenes())
        return nullptr;
    return window;
}

bool OpenScene::findScenes()
{
    // an unreadable "Scenes/" is an empty list here
    listSceneFolders(sceneNames_);
    return true;
}

void OpenScene::fillSceneList()
{
    auto* list = find<List>(L"SceneList");
    if (!list)
        return;
    // The list is emptied before it is filled, so filling it again does not duplicate rows.
    list->removeAll();
    for (const std::string& name : sceneNames_) {
        auto* row = new ListContainerElement;
        row->setName(L"Row");
        row->setFixedHeight(26);
        auto* layout = new HorizontalLayout;
        auto* text = new Label;
        text->setName(L"ListItem");
        text->setFont(2);
        text->setPadding({8, -1, 0, 0});
        text->setAttribute(L"endellipsis", L"true");
        text->setText(fromUtf8(name));
        text->setToolTip(fromUtf8("Open " + name + " scenario"));
        // The label and its layout ignore the mouse, so clicks land on the row, which the list
        // selects.
        text->setMouseEnabled(false);
        layout->add(text);
        layout->setMouseEnabled(false);
        row->add(layout);
        list->add(row);
    }
    // The first scene is selected from the start, so Load works without a click; an empty list
    // leaves nothing selected.
    if (list->count() > 0)
        list->selectItem(0, false);
}

void OpenScene::onSkinLoaded()
{
    fillSceneList();
    // The message is shown once, then cleared so the next showing does not repeat it.
    if (!openSceneMessage.empty()) {
        setControlText(paintManager(), "LabelProblem", openSceneMessage);
        openSceneMessage.clear();
    }
}

bool OpenScene::chooseSelectedScene()
{
    auto* list = find<List>(L"SceneList");
    auto scene = getSceneManager();
    if (!list || !scene)
        return false;
    const int index = list->currentSelection();
    // currentSelection is negative when nothing is selected; the upper bound guards against a list
    // that does not match sceneNames_.
    if (index < 0 || index >= static_cast<int>(sceneNames_.size()))
        return false;
    scene->name = sceneNames_[size_t(index)];
    // The folder name, not the name inside Scene.xml, decides where the branch list saves.
    sceneFolderName = scene->name;
    return true;
}

void OpenScene::onClick(Notification& notification)
{
    const std::wstring& name = notification.sender->name();
    // When no scene is chosen the window stays open.
    if (name == L"ButtonLoadScene") {
        if (chooseSelectedScene())
            close(1);
    } else if (name == L"ButtonNewScene") {
        // runOpenSceneScreen sees this flag and moves to the NewScene screen without loading
        // anything.
        newSceneRequested = true;
        close(1);
    } else if (name == L"ButtonExit") {
        // runOpenSceneScreen returns before any load, and runEditor's loop stops.
        quitRequested = true;
        close(1);
    }
}

// ---- NewScene --------------------------------------------------------------

NewScene::NewScene() : EditorWindow("NewScene.xml")
{
    mapNotification(L"click", &NewScene::onClick);
    for (const wchar_t* type : {L"itemselect", L"selectchanged", L"killfocus"})
        mapNotification(type, &NewScene::ignore);
}

std::shared_ptr<NewScene> NewScene::create() { return std::shared_ptr<NewScene>(new (std::nothrow) NewScene()); }

bool NewScene::createScene()
{
    auto* edit = find<Edit>(L"EditSceneName");
    auto scene = getSceneManager();
    if (!edit || !scene)
        return true;  // nothing to take; the window closes as before
    const std::string name = toUtf8(edit->text());
    // The name becomes the scene's folder under "Scenes/".
    if (!isSafeName(name)) {
        // Returning false keeps the window open, with the focus back in the name field for
        // correction.
        setControlText(paintManager(), "LabelProblem", translate("InvalidSceneName"));
        edit->setFocus();
        return false;
    }
    // Saving the new scene would replace the file of the scene there (even
    // one hidden by a "Replaced" marker).
    if (os::exists("Scenes/" + name)) {
        setControlText(paintManager(), "LabelProblem", translate("SceneExists"));
        edit->setFocus();
        return false;
    }
    // A new scene starts empty, whatever an earlier load left behind.
    scene->init();
    scene->firstBranch.clear();
    scene->name = name;
    // No file there yet: one that appears before the save is another program's.
    scene->rememberFile("Scenes/" + name + "/");
    sceneFolderName = name;
    chosenBranch = 0;
    // runNewSceneScreen reads this flag to go on to the branch list instead of back to the
    // open-or-create screen.
    sceneCreated = true;
    return true;
}

void NewScene::onSkinLoaded()
{
    if (auto* edit = find<Edit>(L"EditSceneName"))
        edit->setFocus();
}

// This override replaces EditorWindow::onReturn, so in this window Enter never just clears the
// focus.
void NewScene::onReturn(Notification& notification)
{
    // Enter in the name field is "Create".
    if (notification.sender->name() == L"EditSceneName" && createScene())
        close(1);
}

void NewScene::onClick(Notification& notification)
{
    const std::wstring& name = notification.sender->name();
    if (name == L"ButtonCreate") {
        if (createScene())
            close(1);
    } else if (name == L"ButtonBack") {
        // Back closes without setting sceneCreated, so the step returns to the open-or-create
        // screen.
        close(1);
    }
}
