#include "ZoneManager.h"

#include <cerrno>
#include <new>

#include <tinyxml2.h>

#include "File.h"
#include "FilesTogether.h"
#include "Log.h"
#include "ModelCheck.h"
#include "Utility.h"
#include "XmlText.h"

std::string currentVideoPath;

namespace {
std::shared_ptr<ZoneManager> currentManager;

// The reason given when another program holds the pair: it is saving them,
// or opening them, which is as short.
constexpr const char* kHeldByAnother = "another program is saving these zone files";
}  // namespace

os::FolderLock holdZoneFilesToOpen(const std::string& basePath)
{
    os::FolderLock lock = lockFilesTogether(zoneFilePaths(basePath));
    if (lock.state() == os::FolderLock::State::Taken)
        logZoneFilesHeld(basePath);
    return lock;
}

void logZoneFilesHeld(const std::string& basePath)
{
    Log::error("Unable to open zone info file %s (%s)", zoneXmlPath(basePath).c_str(), kHeldByAnother);
}

std::shared_ptr<ZoneManager> getZoneManager() { return currentManager; }
void setZoneManager(const std::shared_ptr<ZoneManager>& manager) { currentManager = manager; }

std::shared_ptr<ZoneManager> ZoneManager::create()
{
    return std::shared_ptr<ZoneManager>(new (std::nothrow) ZoneManager());
}

std::shared_ptr<ZoneManager> ZoneManager::load(const std::string& basePath, int frameCount, bool withBinary)
{
    auto manager = create();
    if (!manager)
        return nullptr;
    manager->frameCount = frameCount;
    if (basePath.empty())
        return nullptr;
    const os::FolderLock lock = holdZoneFilesToOpen(basePath);
    if (lock.state() == os::FolderLock::State::Taken)
        return nullptr;
    // The editor opening the pair finishes what a killed save of it left,
    // where it may write; a reader reads what that save leaves either way.
    settleFilesTogether(zoneFilePaths(basePath));
    manager->rememberFiles(basePath);
    if (!manager->loadXml(basePath))
        return nullptr;
    if (withBinary && !manager->loadBinary(basePath))
        return nullptr;
    return manager;
}

void ZoneManager::rememberFiles(const std::string& basePath) { filesRead_.remember(zoneFilePaths(basePath)); }

bool ZoneManager::save()
{
    changedByAnother_ = false;
    const std::string videoName = File::getFileNameAndExtension(currentVideoPath);
    if (!isSafeName(videoName)) {
        Log::error("Invalid video path: %s", currentVideoPath.c_str());
        return false;
    }
    const std::string basePath = zoneBasePath(currentVideoPath);
    // The files pair zones by order alone, so they are replaced together:
    // both are written whole before either replaces its old one, a kill at
    // any step leaves the old pair or the new one to every reader, and a
    // failure leaves the old pair as it was.
    std::string bytes;
    if (!binaryBytes(bytes)) {
        Log::error("Unable to save zone binary file %s", zoneBinaryPath(basePath).c_str());
        return false;
    }
    const std::string text = xmlText();
    const std::vector<std::string> paths = zoneFilePaths(basePath);
    // The look at what stands and the replacement are one step against
    // every other writer of the pair: held from before the look to after
    // the writing (the lock is the same when writeFilesTogether takes it).
    const os::FolderLock lock = lockFilesTogether(paths);
    if (lock.state() == os::FolderLock::State::Taken) {
        Log::error("Unable to save zone info file %s (%s)", paths[0].c_str(), kHeldByAnother);
        return false;
    }
    // A save of the pair cut short is taken to its end first, so the look
    // sees what every reader reads (where it cannot be, the write below
    // fails and says why).
    settleFilesTogether(paths);
    if (!filesRead_.unchangedAt(paths)) {
        changedByAnother_ = true;
        return false;
    }
    const std::vector<FileWrite> files = {{paths[0], text, true}, {paths[1], bytes, false}};
    size_t failed = 0;
    TogetherFailure failure;
    if (!writeFilesTogether(files, failed, &failure)) {
        const int error = errno;
        const std::string reason = failure.taken ? kHeldByAnother
                                   : failure.sameAs < files.size()
                                       ? "it is the same file as " + files[failure.sameAs].path
                                       : describeFileError(error, failure.found);
        Log::error(failed == 0 ? "Unable to save zone info file %s (%s)" : "Unable to save zone binary file %s (%s)",
                   files[failed].path.c_str(), reason.c_str());
        return false;
    }
    // The files this editor wrote last are its own: its next save asks nothing.
    if (filesRead_.known())
        filesRead_.remember(paths);
    return true;
}

void ZoneManager::addZone(const std::shared_ptr<Zone>& zone) { zones.push_back(zone); }

void ZoneManager::removeZone(int index)
{
    if (index < 0 || size_t(index) >= zones.size()) {
        MODEL_CHECK_FAILED("Invalid zone index");
        return;
    }
    zones.erase(zones.begin() + index);
}

std::string ZoneManager::getZoneName(int index) const
{
    if (index < 0 || size_t(index) >= zones.size() || !zones[size_t(index)]) {
        MODEL_CHECK_FAILED("Invalid zone index");
        return {};
    }
    return zones[size_t(index)]->name;
}

void ZoneManager::setZoneName(int index, const std::string& name)
{
    if (index < 0 || size_t(index) >= zones.size() || !zones[size_t(index)]) {
        MODEL_CHECK_FAILED("Invalid zone index");
        return;
    }
    zones[size_t(index)]->name = name;
}

Zone* ZoneManager::zoneForEdit(int index) const
{
    if (index < 0 || size_t(index) >= zones.size() || !zones[size_t(index)]) {
        MODEL_CHECK_FAILED("Zone index is invalid");
        return nullptr;
    }
    return zones[size_t(index)].get();
}

bool ZoneManager::isZoneActive(int index, int frame) const
{
    const Zone* zone = zoneForEdit(index);
    return zone ? zone->isActive(frame) : true;
}

void ZoneManager::setZoneActive(int index, int frame, bool active)
{
    if (Zone* zone = zoneForEdit(index))
        zone->setActive(frame, active);
}

bool ZoneManager::selectPoint(int index, int frame, int x, int y)
{
    Zone* zone = zoneForEdit(index);
    return zone && zone->selectPoint(frame, x, y);
}

void ZoneManager::movePoint(int index, int frame, int x, int y)
{
    if (Zone* zone = zoneForEdit(index))
        zone->movePoint(frame, x, y);
}

void ZoneManager::addPoint(int index, int frame, int x, int y)
{
    if (Zone* zone = zoneForEdit(index))
        zone->addPoint(frame, x, y);
}

void ZoneManager::deletePoint(int index, int frame, int x, int y)
{
    if (Zone* zone = zoneForEdit(index))
        zone->deletePoint(frame, x, y);
}

std::string ZoneManager::xmlText() const
{
    std::string text = "<ZoneInfo>\n";
    text += formatString("\t<VideoWidth>%d</VideoWidth>\n", width);
    text += formatString("\t<VideoHeight>%d</VideoHeight>\n", height);
    for (const auto& zone : zones) {
        text += "\t<Zone>\n";
        appendElementLine(text, "\t\t", "Name", zone ? zone->name : std::string());
        text += "\t</Zone>\n";
    }
    text += "</ZoneInfo>\n";
    return text;
}

bool ZoneManager::binaryBytes(std::string& out) const
{
    out.clear();
    for (const auto& zone : zones)
        if (zone && !zone->writeBinary(out))
            return false;
    return true;
}

namespace {
// One file of the pair written alone, holding the pair's lock: its save
// makes the names a save of the pair makes, which the pair's clean-up,
// under that lock, takes for a killed save's.
bool writeOneZoneFile(const std::string& basePath, const std::string& path, const std::string& content, bool textMode)
{
    const os::FolderLock lock = lockFilesTogether(zoneFilePaths(basePath));
    if (lock.state() == os::FolderLock::State::Taken) {
        errno = EWOULDBLOCK;
        return false;
    }
    return writeFileAtomically(path, content, textMode);
}
}  // namespace

bool ZoneManager::writeXml(const std::string& basePath) const
{
    return writeOneZoneFile(basePath, zoneXmlPath(basePath), xmlText(), true);
}

bool ZoneManager::writeBinary(const std::string& basePath) const
{
    std::string bytes;
    return binaryBytes(bytes) && writeOneZoneFile(basePath, zoneBinaryPath(basePath), bytes, false);
}

bool ZoneManager::loadXml(const std::string& basePath)
{
    // Where the folder gives no lock this reads without one: a save may
    // rename the file named here away before the open.
    std::string path;
    os::FileKind found = os::FileKind::File;
    std::FILE* stream = openRegularFileTogether(zoneFilePaths(basePath), 0, path, found);
    tinyxml2::XMLDocument document;
    if (!stream || !loadXmlDocumentFrom(stream, document))
        return true;  // no zone names yet is not an error

    const tinyxml2::XMLNode* root = document.FirstChild();
    if (!root) {
        Log::error("Zone info file is corrupt: %s", path.c_str());
        return false;
    }
    for (const tinyxml2::XMLNode* child = root->FirstChild(); child; child = child->NextSibling()) {
        if (isElementNamed(*child, "VideoWidth")) {
            width = convertStringToInt(nodeText(*child));
        } else if (isElementNamed(*child, "VideoHeight")) {
            height = convertStringToInt(nodeText(*child));
        } else if (isElementNamed(*child, "Zone")) {
            if (auto zone = Zone::create(*child->ToElement()))
                zones.push_back(std::move(zone));
        }
    }
    return true;
}

bool ZoneManager::loadBinary(const std::string& basePath)
{
    return readZoneBinary(basePath, [this](const unsigned char* data, size_t size) { return parseBinary(data, size); });
}

bool ZoneManager::parseBinary(const unsigned char* data, size_t size)
{
    size_t index = 0;
    return forEachZoneChunk(data, size, [&](const unsigned char* body, size_t bodySize) {
        // Zones match between the two files by order alone.
        if (index >= zones.size() || !zones[index]) {
            // Its slots come from the chunk, so none are made here.
            auto zone = Zone::create(0);
            if (!zone)
                return true;  // skipped, as the file would be without it
            if (index >= zones.size())
                zones.push_back(std::move(zone));
            else
                zones[index] = std::move(zone);
        }
        if (!zones[index]->readBinary(body, bodySize, frameCount))
            return false;
        ++index;
        return true;
    });
}
