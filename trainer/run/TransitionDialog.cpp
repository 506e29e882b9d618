#include "run/TransitionDialog.h"

#include <cmath>
#include <cstdio>

#include "GUIElement.h"
#include "GUIManager.h"
#include "run/GameMain.h"
#include "services/GameSettings.h"
#include "services/Services.h"
#include "services/SpaceToStart.h"

std::shared_ptr<TransitionDialog> TransitionDialog::create(GameMain* owner, std::string* unloadable)
{
    std::shared_ptr<TransitionDialog> dialog(new TransitionDialog(owner));
    // The constructor is private, so every dialog comes through here; a failed initialize yields
    // an empty pointer.
    if (!dialog->initialize(unloadable))
        return nullptr;
    return dialog;
}

bool TransitionDialog::initialize(std::string* unloadable)
{
    // Without the space-to-start settings, spaceToStart stays false and showStartDialog keeps its
    // default.
    const auto spaceSettings = getSpaceToStart();
    if (spaceSettings) {
        spaceToStart = true;
        showStartDialog = spaceSettings->ShowStartDialog;
        // The program setting can only turn space-to-start off when program settings exist;
        // without them it stays on.
        if (const auto settings = getGameSettings())
            spaceToStart = settings->getBool("spacetostart", true);
    }
    if (!loadLayout("Transition.xml", "Unable to create GUI dialog", unloadable))
        return false;
    // The prompt is written into the time line once, at load.
    if (spaceSettings && spaceToStart)
        root->setText("TimeValue", spaceSettings->StartMessage);
    return true;
}

void TransitionDialog::setTitle(const std::string& text) { root->setText("TitleValue", text); }

void TransitionDialog::setMessage(const std::string& text) { root->setText("MessageValue", text); }

void TransitionDialog::update()
{
    GUIElement* time = root->getControls()->find("TimeValue");
    if (!time)
        return;
    // A single space, not an empty string, is written outside the start panel.
    if (!owner->isStarting()) {
        time->setText(" ");
        return;
    }
    char text[32];
    // Rounded up, so a countdown of 2.3 shows "3" and one of 0.2 shows "1".
    std::snprintf(text, sizeof text, "%.0f", std::ceil(owner->getCountdown()));
    time->setText(text);
}
