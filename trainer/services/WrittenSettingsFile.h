// A settings file the trainer reads at start-up and writes over at its end
// ("ProgramSettings.ini", "Options/SystemOptions.ini"). A user's file that
// exists but cannot be read is named in Log.html and the trainer runs on its
// defaults; before the end's save replaces it, the user's bytes are kept
// beside it under a free name that Log.html gives, so that a slip in an
// editor never costs the user the file. Anything but a regular file in its
// place when it is written (a folder, a named pipe, a socket, a device) is
// named the same way and never written over. A symbolic link there stays a
// link: the file it names is written, and kept, beside the link's target.
// A save first removes what killed saves of the file left beside it.
#pragma once

#include <memory>
#include <string>

class INIReader;

class WrittenSettingsFile {
public:
    explicit WrittenSettingsFile(std::string path) : path(std::move(path)) {}

    // The file's values; empty when it is missing or cannot be read (then
    // named in Log.html, and kept before the next write).
    std::shared_ptr<INIReader> read();

    // Replaces the file whole with `text` (text mode, through a temporary
    // file). A user's file that could not be read is kept first; when it
    // cannot be kept it is not written over (logged why). False when the
    // file was not written, with `why` in words (the system's reason, or
    // what stands in the file's place).
    bool write(const std::string& text, std::string& why);

    const std::string& getPath() const { return path; }

private:
    std::string path;
    // The user's file could not be read and has not been kept yet.
    bool keepBeforeWriting = false;
};
