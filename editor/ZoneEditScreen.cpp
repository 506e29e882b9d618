// The zone-editing screen's window, built into the program with the zone
// window's library.
#include "Editor.h"
#include "ZoneEdit.h"

WindowEnd runZoneEditWindow()
{
    auto window = ZoneEdit::create();
    if (!window)
        return windowNotMade(L"ZoneEditWindow", "not enough memory");
    setZoneEdit(window);
    const WindowEnd end = window->show();
    setZoneEdit(nullptr);
    return end;
}
