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
    // a button queues its name on the press and again on the release; asking
    // the host twice in one frame still replays once
    GUIMessage message;
    while (queue->pop(message)) {
        if (message.sender == "ReplayButton") {
            owner->disableReviewForm();
            if (RunHost* host = getRunHost())
                host->requestReplay();
        } else if (message.sender == "BackButton") {
            owner->disableReviewForm();
            if (RunHost* host = getRunHost())
                host->openSceneList();
        }
    }
}
