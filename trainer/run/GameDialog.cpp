#include "run/GameDialog.h"

#include "GUILayer.h"
#include "GUIManager.h"
#include "Log.h"

GameDialog::~GameDialog()
{
    // leave the manager with no root of a layout that is gone
    if (const auto manager = getGUIManager(); manager && root && manager->getRoot() == root)
        manager->setRoot(nullptr);
}

bool GameDialog::loadLayout(const std::string& file, const char* noDialog, std::string* unloadable)
{
    root = GUIRoot::create();
    if (!root) {
        Log::error("Unable to create GUI root");
        return false;
    }
    const auto manager = getGUIManager();
    if (!manager) {
        Log::error("GUI manager is invalid");
        return false;
    }
    // the layout's elements register their names in the current root
    manager->setRoot(root);
    const std::string path = manager->getFolder() + file;
    std::string problem;
    layer = GUILayer::create(path, &problem);
    if (!layer || layer->getChildren().empty()) {
        // a file every run loads: the user must learn which and why
        Log::error("Unable to load %s: %s", path.c_str(), layer ? "it holds no dialog" : problem.c_str());
        if (unloadable)
            *unloadable = path;
        Log::error("%s", noDialog);
        return false;
    }
    dialog = layer->getChildren().front();
    return true;
}

bool GameDialog::isShown() const { return dialog->isEnabled(); }

void GameDialog::setShown(bool shown)
{
    // the layer's own state does not reach its children: the dialog's does
    dialog->setEnabled(shown);
    if (const auto manager = getGUIManager())
        manager->setRoot(shown ? root : nullptr);
}

void GameDialog::draw(float elapsedMs) const { layer->draw(elapsedMs); }
