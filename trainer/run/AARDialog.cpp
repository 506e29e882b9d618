#include "run/AARDialog.h"

#include "GUIManager.h"
#include "run/GameMain.h"
#include "run/RunHost.h"

std::shared_ptr<AARDialog> AARDialog::create(GameMain* owner)
{
    std::shared_ptr<AARDialog> dialog(new AARDialog(owner));
    if (!dialog->loadLayout("AARDialog.xml", "Unable to load AAR dialog"))
        return nullptr;
    return dialog;
}

void AARDialog::update()
{
    const auto manager = getGUIManager();
    const auto queue = manager ? manager->getMessageQueue() : nullptr;
    if (!queue)
        return;
    // A button queues its name on the press and again on the release. The
    // first button to act ends the review: what was queued after it (the
    // release, or the other button pressed in the same frame) is dropped,
    // so a replay never starts under the scene list nor the other way round.
    GUIMessage message;
    bool acted = false;
    while (queue->pop(message)) {
        if (acted)
            continue;
        if (message.sender == "ReplayButton") {
            acted = true;
            owner->disableReviewForm();
            if (RunHost* host = getRunHost())
                host->requestReplay();
        } else if (message.sender == "BackButton") {
            acted = true;
            owner->disableReviewForm();
            if (RunHost* host = getRunHost())
                host->openSceneList();
        }
    }
}
