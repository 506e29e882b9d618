// The editor's zones of one video and their two files beside it:
// base + "-ZoneInfo.xml" (the zone names and the video control's size, read
// by the branch window) and base + "-ZoneInfo.bin" (names and one polygon
// per frame, read by the trainer too). Saving builds both files in memory and
// replaces the old pair together (writeFilesTogether), so a failed save
// leaves both old files as they were and a killed one leaves every reader
// the old pair or the new; opening the pair takes a killed save of it to
// its end and clears what it left. A save and an open hold the pair against
// every other writer (lockFilesTogether): a second one waits a little, then
// is refused with that reason. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "FilesRead.h"
#include "Zone.h"
#include "os/FolderLock.h"

class ZoneManager {
public:
    static std::shared_ptr<ZoneManager> create();
    // Settles a save of the pair that was cut short (where this process may
    // write), then reads the ".xml" file (a missing one gives no zones) and,
    // with `withBinary`, the ".bin" file, padding or cutting every zone to
    // `frameCount` frames, all under the pair's lock (holdZoneFilesToOpen),
    // so it reads one save's pair. Empty when a file is refused, or when
    // another program holds the pair through the whole wait.
    static std::shared_ptr<ZoneManager> load(const std::string& basePath, int frameCount, bool withBinary);

    // Writes both files of `currentVideoPath` (a link in either place stays
    // a link; anything but a regular file there is refused); on failure
    // neither changes and Log.html says which file failed and why. When the
    // files are no longer the ones this set was read from (load,
    // rememberFiles) or last saved to (another program saved them since; a
    // set only ever made in memory looks at nothing), nothing is written and
    // changedByAnother() says so: replaceChangedFiles() then lets the next
    // save replace what this one found. The look and the writing are one
    // step against every other writer of the pair.
    bool save();
    bool changedByAnother() const { return changedByAnother_; }
    void replaceChangedFiles() { filesRead_.takeWhatWasSeen(); }
    // The files at `basePath` as they stand now become the ones this set
    // was read from (load does this under the pair's lock).
    void rememberFiles(const std::string& basePath);

    void addZone(const std::shared_ptr<Zone>& zone);
    void removeZone(int index);
    std::string getZoneName(int index) const;
    void setZoneName(int index, const std::string& name);

    // Forwarded to the zone at `index` (logged and ignored when there is none).
    bool isZoneActive(int index, int frame) const;
    void setZoneActive(int index, int frame, bool active);
    bool selectPoint(int index, int frame, int x, int y);
    void movePoint(int index, int frame, int x, int y);
    void addPoint(int index, int frame, int x, int y);
    void deletePoint(int index, int frame, int x, int y);

    // File steps, also used alone. The readers as described for load.
    // Each writer replaces ONE file of the pair and leaves the other as it
    // is, so the two may go out of step for every reader: for tests and
    // tools that make a file, never for the editor's saves (save() replaces
    // both together). Each holds the pair's lock while it writes, as every
    // writer of those names must; false when the file could not be
    // replaced, or another program held the pair through the whole wait.
    bool writeXml(const std::string& basePath) const;
    bool writeBinary(const std::string& basePath) const;
    bool loadXml(const std::string& basePath);
    bool loadBinary(const std::string& basePath);
    bool parseBinary(const unsigned char* data, size_t size);

    // The file contents the writers store (LF line ends for the ".xml" text).
    std::string xmlText() const;
    bool binaryBytes(std::string& out) const;

    std::vector<std::shared_ptr<Zone>> zones;
    int currentZone = -1;        // the zone drawn and edited; -1 none
    int width = 0;               // the video control's size in display pixels
    int height = 0;
    int frameCount = 0;          // slots of zones met in the ".bin" file
    bool progressChanges = true; // edits at a frame carry forward to later frames

private:
    ZoneManager() = default;
    Zone* zoneForEdit(int index) const;

    FilesRead filesRead_;
    bool changedByAnother_ = false;
};

// The zone manager of the video being edited; empty when none is.
std::shared_ptr<ZoneManager> getZoneManager();
void setZoneManager(const std::shared_ptr<ZoneManager>& manager);

// The path of the video being zone-edited (scene folder + file name), set by
// the branch window; ZoneManager::save writes beside it.
extern std::string currentVideoPath;

// The zone files of `basePath` held against every writer for as long as the
// result lives, for an open that reads them more than once (the save waits
// meanwhile). When another program holds them through the whole wait, the
// result is Taken and Log.html says so.
os::FolderLock holdZoneFilesToOpen(const std::string& basePath);
// Says in Log.html that another program held the zone files of `basePath`
// through the whole wait, as holdZoneFilesToOpen does.
void logZoneFilesHeld(const std::string& basePath);
