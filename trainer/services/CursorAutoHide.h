// The mouse cursor of the game window hides a while after the last real
// mouse movement or press and shows again on the next one. Camera shots
// arrive as mouse presses tagged with the camera marker and never show it;
// the dialog thread's windows ask for a wake through `cursorWakeRequested`.
// Main thread only; the caller shows or hides the engine's cursor as told.
#pragma once

class CursorAutoHide {
public:
    enum class Change { None, Show, Hide };

    explicit CursorAutoHide(float delaySeconds = 1.25f) : delay(delaySeconds), remaining(delaySeconds) {}

    // A new delay (the shared settings' "mouseHideTime"), counted afresh.
    void setDelay(float seconds);

    // Each frame: takes a wake asked by the dialog thread, then counts down.
    Change update(float elapsedMs);

    // A mouse event of the game window (the engine's event numbers: 0 left
    // press, 7 move; `extra` the extra-information word).
    Change mouseEvent(int event, int x, int y, int extra);

    // Counts the delay afresh; Show when the cursor was hidden.
    Change wake();

    bool isHidden() const { return hidden; }

private:
    float delay;
    float remaining;  // seconds
    bool hidden = false;
};
