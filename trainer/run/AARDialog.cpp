#include "run/AARDialog.h"

#include <algorithm>

#include "GUILayer.h"
#include "GUIManager.h"
#include "game/GameLink.h"
#include "run/GameMain.h"
#include "run/RunHost.h"

std::shared_ptr<AARDialog> AARDialog::create(GameMain* owner, std::string* unloadable)
{
    std::shared_ptr<AARDialog> dialog(new AARDialog(owner));
    if (!dialog->loadLayout("AARDialog.xml", "Unable to load AAR dialog", unloadable))
        return nullptr;
    dialog->home = gameplay::Vector2(dialog->dialog->getAbsoluteX(), dialog->dialog->getAbsoluteY());
    return dialog;
}

namespace {

// How far a marker keeps from the dialog's edge: a marker touching the
// frame reads as half hidden.
constexpr float kClearance = 8.0f;

bool overlaps(const gameplay::Rectangle& a, const gameplay::Rectangle& b, float margin)
{
    return a.x < b.right() + margin && b.x < a.right() + margin && a.y < b.bottom() + margin &&
           b.y < a.bottom() + margin;
}

bool clearOf(const gameplay::Rectangle& place, const std::vector<gameplay::Rectangle>& others, float margin)
{
    for (const gameplay::Rectangle& other : others)
        if (overlaps(place, other, margin))
            return false;
    return true;
}

}  // namespace

gameplay::Rectangle AARDialog::getPlace() const
{
    return gameplay::Rectangle(dialog->getAbsoluteX(), dialog->getAbsoluteY(), dialog->getWidth(),
                               dialog->getHeight());
}

void AARDialog::moveTo(const gameplay::Vector2& place)
{
    // the layer moves with its dialog, so every element of the layout stays
    // where it draws and takes presses
    layer->moveBy(place.x - dialog->getAbsoluteX(), place.y - dialog->getAbsoluteY());
}

void AARDialog::keepClearOf(const std::vector<gameplay::Rectangle>& markers,
                            const std::vector<gameplay::Rectangle>& controls)
{
    const float width = dialog->getWidth(), height = dialog->getHeight();
    if (clearOf(gameplay::Rectangle(home.x, home.y, width, height), markers, kClearance)) {
        moveTo(home);
        return;
    }
    const gameplay::Rectangle window = gameplay::GameLink::getViewport();
    const float otherSide = window.width - home.x - width;
    float top = markers.front().y, bottom = markers.front().bottom();
    for (const gameplay::Rectangle& marker : markers) {
        top = std::min(top, marker.y);
        bottom = std::max(bottom, marker.bottom());
    }
    const gameplay::Vector2 places[] = {
        {otherSide, home.y},
        {home.x, bottom + kClearance},
        {otherSide, bottom + kClearance},
        {home.x, top - kClearance - height},
        {otherSide, top - kClearance - height},
    };
    // Off the form's controls where that can be; over them rather than
    // over the shot the review is there to show.
    for (const bool spareControls : {true, false})
        for (const gameplay::Vector2& place : places) {
            const gameplay::Rectangle at(place.x, place.y, width, height);
            const bool inside = at.x >= 0 && at.y >= 0 && at.right() <= window.width && at.bottom() <= window.height;
            if (inside && clearOf(at, markers, kClearance) && (!spareControls || clearOf(at, controls, 0))) {
                moveTo(place);
                return;
            }
        }
    moveTo(home);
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
