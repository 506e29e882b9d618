// The optional "SpaceToStart.ini": its presence makes each run wait for the
// space bar; it gives the text shown while waiting and whether the waiting
// panel is drawn at all. Keys before any section header. Read only.
#pragma once

#include <memory>
#include <string>

class SpaceToStart {
public:
    // Defaults, then load(folder); `folder` is empty or ends with a
    // separator. Empty only when out of memory.
    static std::shared_ptr<SpaceToStart> create(const std::string& folder);

    // Reads folder + "SpaceToStart.ini" when it is a file that parses (each
    // key with its current value as default; a file that does not parse is
    // named in Log.html). An empty StartMessage then becomes a single blank.
    void load(const std::string& folder);

    std::string StartMessage = "Press Space to Start";
    bool ShowStartDialog = false;

private:
    SpaceToStart() = default;
};
