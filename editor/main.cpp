// Quorlan, the scenario editor: its command-line words, the screens, and the
// log ended at the end.
#include "Editor.h"
#include "Log.h"
#include "Utility.h"
#include "os/EndSignals.h"

#ifdef QUORLAN_ZONE_EDIT
WindowEnd runZoneEditWindow();
#endif

int main(int argc, char** argv)
{
#ifdef QUORLAN_ZONE_EDIT
    showZoneEditWindow = runZoneEditWindow;
#endif
    // a logout or a kill closes the windows and ends the editor in order,
    // its log included
    os::EndSignals endSignals;
    const int exitCode = editorMain(joinArguments(argc, argv));
    Log::releaseInstance();
    if (const int signal = os::endSignal())
        os::endBySignal(signal);
    return exitCode;
}
