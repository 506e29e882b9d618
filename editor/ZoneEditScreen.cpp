// The zone-editing screen's window, built into the program with the zone
// window's library.
#include "Editor.h"
#include "ZoneEdit.h"

bool runZoneEditWindow()
{
    auto window = ZoneEdit::create();
    if (!window)
        return false;
    setZoneEdit(window);
    const bool shown = window->show();
    setZoneEdit(nullptr);
    return shown;
}
