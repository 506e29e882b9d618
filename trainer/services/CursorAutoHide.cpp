#include "services/CursorAutoHide.h"

#include "services/CameraInterface.h"
#include "services/ProgramState.h"

namespace {
constexpr int kLeftPress = 0;
constexpr int kMove = 7;
}  // namespace

void CursorAutoHide::setDelay(float seconds)
{
    delay = seconds;
    remaining = seconds;
}

CursorAutoHide::Change CursorAutoHide::update(float elapsedMs)
{
    if (cursorWakeRequested.exchange(false))
        return wake();
    if (hidden)
        return Change::None;
    remaining -= elapsedMs * 0.001f;
    if (remaining > 0)
        return Change::None;
    hidden = true;
    return Change::Hide;
}

CursorAutoHide::Change CursorAutoHide::mouseEvent(int event, int x, int y, int extra)
{
    if (isCameraInput(extra))
        return Change::None;
    if (event == kLeftPress)
        return wake();
    // the position is shared with the scene list's windows, so returning
    // to the game at the same spot is no movement
    if (event == kMove && storeMousePosition(x, y))
        return wake();
    return Change::None;
}

CursorAutoHide::Change CursorAutoHide::wake()
{
    remaining = delay;
    if (!hidden)
        return Change::None;
    hidden = false;
    return Change::Show;
}
