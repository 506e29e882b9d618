// Any bytes as the optional "SpaceToStart.ini".
#include "FuzzSupport.h"
#include "services/SpaceToStart.h"

// Each input replaces "SpaceToStart.ini" before create runs with an empty argument; the log is
// reset afterwards.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::enterWorkingFolder();
    fuzz::writeFile("SpaceToStart.ini", {reinterpret_cast<const char*>(data), size});
    SpaceToStart::create("");
    fuzz::resetLog();
    return 0;
}
