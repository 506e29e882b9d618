#include "services/ProgramState.h"

#include "platform/Platform.h"

std::atomic<bool> pauseOnLastFrame{false};
std::atomic<bool> quitRequested{false};
std::atomic<bool> showNotification{true};
std::string selectedScene;
std::string sceneListNotice;
std::atomic<bool> cursorWakeRequested{false};
std::atomic<long long> lastMousePosition{0};
std::atomic<bool> gameInputBlocked{false};
std::atomic<bool> dialogEndRequested{false};

bool storeMousePosition(int x, int y)
{
    // y is cast to unsigned first so a negative y cannot sign-extend over x; (1, -1) packs to
    // 0x00000001FFFFFFFF.
    const long long packed = (static_cast<long long>(x) << 32) | static_cast<unsigned int>(y);
    // Storing and comparing in one exchange means each caller compares with the value it actually
    // replaced.
    return lastMousePosition.exchange(packed) != packed;
}

void requestCursorWake()
{
    // the main thread may draw seldom while the windows are open
    if (!cursorWakeRequested.exchange(true))
        gameplay::Platform::wake();
}
