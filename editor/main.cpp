// Quorlan, the scenario editor: its command-line words, the screens, and the
// log written at the end.
#include "Editor.h"
#include "Log.h"
#include "Utility.h"

#ifdef QUORLAN_ZONE_EDIT
bool runZoneEditWindow();
#endif

int main(int argc, char** argv)
{
#ifdef QUORLAN_ZONE_EDIT
    showZoneEditWindow = runZoneEditWindow;
#endif
    const int exitCode = editorMain(joinArguments(argc, argv));
    Log::releaseInstance();
    return exitCode;
}
