// Stand-ins for the programs a script calls, written into a test's folder.
#pragma once

#include <filesystem>
#include <string>

#include <sys/stat.h>

#include "support/TempFolder.h"

// `script` as a shell program at `relative` in the folder, made executable.
inline void writeProgram(const TempFolder& folder, const std::string& relative, const std::string& script)
{
    folder.write(relative, "#!/bin/sh\n" + script);
    ::chmod((folder.path() / relative).c_str(), 0755);
}

// The scripts as a checkout at `relative` in the folder holds them, so that
// a test can put stand-ins among them; the checkout's scripts folder.
inline std::filesystem::path copyScripts(const TempFolder& folder, const std::string& relative)
{
    const std::filesystem::path scripts = folder.path() / relative / "scripts";
    std::filesystem::create_directories(scripts.parent_path());
    std::filesystem::copy(TREMAVEN_SOURCE_DIR "/scripts", scripts, std::filesystem::copy_options::recursive);
    return scripts;
}
