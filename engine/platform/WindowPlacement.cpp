#include "platform/WindowPlacement.h"

namespace gameplay {

WindowPosition placeWindow(const WindowParams& params, const std::vector<MonitorArea>& monitors)
{
    const MonitorArea& primary = monitors.front();
    const int width = params.right - params.left;
    const int height = params.bottom - params.top;
    const int screenWidth = params.screenWidth ? params.screenWidth : primary.width;
    const int screenHeight = params.screenHeight ? params.screenHeight : primary.height;
    // Integer division toward zero, as a window larger than its screen
    // overhangs it evenly.
    return WindowPosition{primary.x + params.left + (screenWidth - width) / 2,
                          primary.y + params.top + (screenHeight - height) / 2};
}

}  // namespace gameplay
