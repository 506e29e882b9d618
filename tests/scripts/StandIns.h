// Stand-ins for the programs a script calls, written into a test's folder.
#pragma once

#include <string>

#include <sys/stat.h>

#include "support/TempFolder.h"

// `script` as a shell program at `relative` in the folder, made executable.
inline void writeProgram(const TempFolder& folder, const std::string& relative, const std::string& script)
{
    folder.write(relative, "#!/bin/sh\n" + script);
    ::chmod((folder.path() / relative).c_str(), 0755);
}
