/*
 * Runs the zone-editing window. It picks its skin and display size from the screen, and it builds
 * the video control while the skin loads; at that point it loads currentVideoPath and that video's
 * zone manager. It then links the buttons, the zone list, the tool options, the frame fields and
 * the mouse to the manager and the video control. State is shared through module-level globals:
 * the current ZoneEdit, the zone manager, and the video path, which is read when the skin builds
 * the control. If the load fails, the window closes at once and leaves a message for the branch
 * list.
 */
#include "ZoneEdit.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "Editor.h"
#include "File.h"
#include "FilesTogether.h"
#include "Log.h"
#include "ModelCheck.h"
#include "Utility.h"
#include "Video.h"
#include "VideoUI.h"
#include "ZoneFormat.h"
#include "ZoneManager.h"
#include "os/os.h"

namespace {

// The window the rest of the editor reaches through getZoneEdit; setZoneEdit also makes it the
// zone display.
std::shared_ptr<ZoneEdit> currentZoneEdit;

// Screens lower than this get the smaller skin and display size; so do
// screens too narrow for the larger skin beside its side panel.
constexpr int kLargeScreenHeight = 860;
constexpr int kLargeScreenWidth = 1600;

// Indexed by tool: 0 moves points, 1 adds one point, 2 adds several, 3 deletes; showTool and
// onSelectChanged map between an index and these options.
const wchar_t* const kToolOptions[] = {L"OptionMovePoint", L"OptionAddPoint", L"OptionAddMultiPoint",
                                       L"OptionDeletePoint"};

// What the files beside the video hold, as far as can be told.
enum class ZoneFilesHold { Nothing, Zones, Held };

// Tells whether saving an empty list would wipe zones. A file that opens counts as holding zones
// when its size is not zero or cannot be read. Otherwise the zones are loaded: a held lock gives
// Held, a failed load or any zone gives Zones, and only a loaded empty list gives Nothing.
ZoneFilesHold zoneFilesHold(const std::string& basePath)
{
    // Never waits on a pipe standing in the file's place. Read without the
    // pair's lock: a save may rename the file named here away before the open.
    std::string binary;
    os::FileKind found = os::FileKind::File;
    if (std::FILE* file = openRegularFileTogether(zoneFilePaths(basePath), 1, binary, found)) {
        os::FileStamp stamp;
        const bool holds = !os::stampOf(file, stamp) || stamp.size != 0;
        std::fclose(file);
        if (holds)
            return ZoneFilesHold::Zones;
    }
    bool taken = false;
    auto names = loadZonesOfVideo(basePath, 0, false, &taken);
    if (taken)
        return ZoneFilesHold::Held;
    return !names || !names->zones.empty() ? ZoneFilesHold::Zones : ZoneFilesHold::Nothing;
}

}  // namespace

// Logs the caller's line through hasVideoControl and returns the given value (nothing in a void
// method) when the window has no video control.
#define VIDEO_CONTROL_REQUIRED(...)          \
    if (!hasVideoControl(__LINE__))          \
        return __VA_ARGS__;

std::shared_ptr<ZoneEdit> getZoneEdit()
{
    return currentZoneEdit;
}

void setZoneEdit(const std::shared_ptr<ZoneEdit>& window)
{
    currentZoneEdit = window;
    setZoneDisplay(window);
}

// Replaces the zone manager with one for the current video's zone files, read under the folder
// lock. It returns false only when another holds that lock or no manager can be made. When the
// load fails it starts an empty manager and sets unreadable when the binary file exists or the XML
// file exists but cannot be read; with neither file present, unreadable stays false.
bool createZoneManagerInterface(int frameCount, bool* unreadable, bool* taken)
{
    if (unreadable)
        *unreadable = false;
    if (taken)
        *taken = false;
    // Cleared first, so a failure below leaves no manager from the previous video in place.
    setZoneManager(nullptr);
    std::shared_ptr<ZoneManager> manager;
    if (!currentVideoPath.empty()) {
        const std::string base = zoneBasePath(currentVideoPath);
        // Every look below at one save's pair.
        const os::FolderLock lock = holdZoneFilesToOpen(base);
        if (lock.state() == os::FolderLock::State::Taken) {
            if (taken)
                *taken = true;
            return false;
        }
        manager = ZoneManager::load(base, frameCount, true);
        // No ".bin" file beside a readable ".xml" file is a video without
        // drawn zones; anything else that failed is a damaged file.
        const bool binaryExists = os::isFile(zoneBinaryPath(base));
        const bool xmlReadable = !os::isFile(zoneXmlPath(base)) || loadZonesOfVideo(base, frameCount, false);
        if (!manager && unreadable)
            *unreadable = binaryExists || !xmlReadable;
        // Started empty, the window still knows which files it found: files
        // that are another's by the save were saved by another program.
        if (!manager) {
            manager = ZoneManager::create();
            if (manager)
                manager->rememberFiles(base);
        }
    }
    // Without a video path the manager starts empty and remembers no files.
    if (!manager)
        manager = ZoneManager::create();
    if (!manager) {
        Log::error("Unable to create zone manager interface");
        return false;
    }
    setZoneManager(manager);
    return true;
}

std::shared_ptr<ZoneEdit> ZoneEdit::create()
{
    const DuiLib::Size screen = DuiLib::screenSize();
    // Both limits must be met: a 1920x1080 screen gets the 1280x720 display, and a 1366x768 screen
    // gets the 1024x600 one.
    const bool large = screen.cy >= kLargeScreenHeight && screen.cx >= kLargeScreenWidth;
    auto window = std::shared_ptr<ZoneEdit>(new (std::nothrow) ZoneEdit(large ? 1280 : 1024, large ? 720 : 600));
    // The zone files scale with the window, so it is the display from the
    // moment its skin (and with it the video) loads.
    if (window)
        setZoneDisplay(window);
    return window;
}

// The skin is chosen from the width alone, so any width other than 1280 gets the small skin.
ZoneEdit::ZoneEdit(int width, int height)
    : EditorWindow(width == 1280 ? "ZoneEdit.xml" : "ZoneEditSmall.xml"), displayWidth(width), displayHeight(height)
{
    mapNotification(L"click", &ZoneEdit::onClick);
    mapNotification(L"itemselect", &ZoneEdit::onItemSelect);
    mapNotification(L"selectchanged", &ZoneEdit::onSelectChanged);
    mapNotification(L"killfocus", &ZoneEdit::onKillFocus);
    mapNotification(L"windowinit", &ZoneEdit::onWindowInit);
}

ZoneEdit::~ZoneEdit() = default;

WindowEnd ZoneEdit::show()
{
    return runWindowSequence(*this, nullptr, L"Zone Edit", kEditorWindowStyle, kEditorWindowExStyle);
}

// Acts only when createCustomControl found the zone files unreadable; a refusal closes the window
// before anything can be edited.
void ZoneEdit::onWindowInit(DuiLib::Notification&)
{
    // Asked while the window cannot be used yet, so nothing is saved over
    // the damaged files unless the user chooses to start without zones.
    if (unreadableZoneFiles &&
        !ask("Zone files unreadable",
             "The zone files of this video cannot be read. Start with no zones? Saving would then "
             "replace those files.",
             false)) {
        // Closed before it is seen: the branch list says why no question came.
        if (!questionNotMade.empty())
            branchListMessage = questionNotMade;
        close(1);
    }
}

bool ZoneEdit::hasVideoControl(int line)
{
    if (video)
        return true;
    Log::error("%s:%d VideoUI is invalid", modelSourceName(__FILE__), line);
    return false;
}

int ZoneEdit::currentFrame() const
{
    return video ? video->currentFrame() : 0;
}

int ZoneEdit::getVideoWidth() const
{
    return video && video->video() ? video->video()->width() : 0;
}

int ZoneEdit::getVideoHeight() const
{
    return video && video->video() ? video->video()->height() : 0;
}

const PainterFont* ZoneEdit::getPointLabelFont() const
{
    return &labelFont;
}

long ZoneEdit::handleMessage(const DuiLib::Message& msg)
{
    // Only Left and Right key-downs move the video, and Shift makes the step 10 frames; the
    // handler returns 1 so the key goes no further.
    const bool arrow = msg.type == DuiLib::MessageType::KeyDown &&
                       (msg.key == DuiLib::Key::Left || msg.key == DuiLib::Key::Right);
    // Arrows inside a text field move its caret, not the video.
    DuiLib::Control* focus = paintManager().focus();
    if (!arrow || (focus && focus->getInterface(L"Edit")))
        return EditorWindow::handleMessage(msg);
    // Without a video control the arrow is logged and still swallowed.
    VIDEO_CONTROL_REQUIRED(1)
    const bool ten = msg.modifiers & DuiLib::ModShift;
    if (msg.key == DuiLib::Key::Left)
        ten ? video->stepBack10() : video->stepBack();
    else
        ten ? video->stepForward10() : video->stepForward();
    showCurrentFrame();
    return 1;
}

// Called by the skin loader for each custom tag, and only "Video" is made here. Because of the
// short-circuit, the zone manager is built only after the video has loaded, so frameCount comes
// from an open clip. The control is returned even when loading fails and the window is closing.
DuiLib::Control* ZoneEdit::createCustomControl(std::wstring_view className)
{
    if (className != L"Video")
        return nullptr;
    video = new CVideoUI();
    bool taken = false;
    // An empty path makes a control with no video and leaves the zone manager as it was.
    if (!currentVideoPath.empty() &&
        (!video->loadVideo(currentVideoPath) ||
         !createZoneManagerInterface(video->video()->frameCount(), &unreadableZoneFiles, &taken))) {
        const std::string name = File::getFileNameAndExtension(currentVideoPath);
        // The zones of the video edited before must not fill this window.
        setZoneManager(nullptr);
        // The window closes at once, before anything can be edited: the
        // branch list says why.
        if (taken) {
            branchListMessage = formatString("%s %s", translate("ZoneFilesTaken").c_str(), name.c_str());
        } else {
            Log::error("Unable to load video %s", currentVideoPath.c_str());
            // video() is null only when Video::create ran out of memory; in that case the message
            // gives no reason from the kit.
            const std::string reason = video->video() ? video->video()->loadError() : std::string();
            branchListMessage = formatString("%s %s (%s)", translate("ZoneVideoFailed").c_str(), name.c_str(),
                                             reason.empty() ? "no zones can be kept for it" : reason.c_str());
        }
        close(1);
    }
    return video;
}

void ZoneEdit::onSkinLoaded()
{
    // The tool, the progress option and the zone list are filled before syncZoneState reads the
    // selection; the first zone is selected so that edits have a target.
    labelFont.font = paintManager().font(3);
    showTool();
    showProgressChanges();
    fillZoneList();
    auto* combo = find<DuiLib::Combo>(L"ComboZone");
    if (combo && combo->count() > 0)
        combo->selectItem(0);
    syncZoneState();
    // The frame fields and the first frame, before the window shows.
    if (video && video->video()) {
        showTotalFrames();
        gotoFrame(0);
    }
}

// Close asks first. The frame buttons step by 1 or 10 and then refresh the frame field and the
// active toggle.
void ZoneEdit::onClick(DuiLib::Notification& n)
{
    const std::wstring& name = n.sender->name();
    if (name == L"ButtonSave") {
        saveZones();
    } else if (name == L"ButtonClose") {
        if (confirmClose())
            close(1);
    } else if (name == L"ButtonAddZone") {
        addZone();
    } else if (name == L"ButtonRemoveZone") {
        removeZone();
    } else if (name == L"ButtonPrevious10" || name == L"ButtonPrevious" || name == L"ButtonNext" ||
               name == L"ButtonNext10") {
        VIDEO_CONTROL_REQUIRED()
        if (name == L"ButtonPrevious10")
            video->stepBack10();
        else if (name == L"ButtonPrevious")
            video->stepBack();
        else if (name == L"ButtonNext")
            video->stepForward();
        else
            video->stepForward10();
        showCurrentFrame();
    }
}

// Picking a zone copies its name into the name field and makes it the manager's current zone,
// which the video control draws.
void ZoneEdit::onItemSelect(DuiLib::Notification& n)
{
    if (n.sender->name() != L"ComboZone")
        return;
    if (DuiLib::Control* edit = paintManager().findControl(L"EditZone"))
        edit->setText(n.sender->text());
    if (auto manager = getZoneManager())
        manager->currentZone = selectedZoneIndex();
    syncZoneState();
    if (video)
        video->invalidate();
}

void ZoneEdit::onSelectChanged(DuiLib::Notification& n)
{
    // updatingOptions is set while syncZoneState sets the toggle, so that programmatic change is
    // not taken as the user flipping the zone's activity.
    if (updatingOptions || !n.sender->getInterface(L"Option"))
        return;
    auto* option = static_cast<DuiLib::Option*>(n.sender->getInterface(L"Option"));
    const std::wstring& name = option->name();
    // Of the four tool options, only the one that became selected sets the tool; the deselection
    // of the previous one is ignored.
    for (int i = 0; i < 4; ++i)
        if (name == kToolOptions[i]) {
            if (option->isSelected())
                tool = i;
            return;
        }
    auto manager = getZoneManager();
    if (!manager)
        return;
    if (name == L"OptionToggleActive") {
        const int zone = selectedZoneIndex();
        if (zone >= 0) {
            // The option means "inactive": selected turns the zone off at this frame, which
            // matches the inverted read in syncZoneState.
            manager->setZoneActive(zone, currentFrame(), !option->isSelected());
            if (video)
                video->invalidate();
        }
    } else if (name == L"OptionProgressChanges") {
        manager->progressChanges = option->isSelected();
    }
}

void ZoneEdit::onKillFocus(DuiLib::Notification& n)
{
    const std::string text = convertWideStringToString(n.sender->text());
    if (n.sender->name() == L"EditZone") {
        // A name already in the list is refused and the field shows the zone's name again;
        // retyping the zone's own name also takes this path.
        if (isZoneNameUnused(text))
            renameZone(text);
        else
            showZoneName();
    } else if (n.sender->name() == L"EditCurrentFrame") {
        // gotoFrame clamps the typed number: in a 100-frame clip, 250 goes to 99 and -5 goes to 0.
        gotoFrame(convertStringToInt(text));
    }
}

long ZoneEdit::onLeftButtonDown(const DuiLib::Message& msg, bool& handled)
{
    // isOnVideo rewrites x and y relative to the video control before the manager sees them.
    int x = msg.pt.x, y = msg.pt.y;
    auto manager = getZoneManager();
    const int zone = selectedZoneIndex();
    if (!manager || zone < 0 || !isOnVideo(x, y))
        return 0;
    const int frame = currentFrame();
    // Move and the add tools capture the mouse so the move and release handlers follow the drag;
    // delete acts once.
    switch (tool) {
    case 0:
        manager->selectPoint(zone, frame, x, y);
        paintManager().setCapture();
        break;
    case 1:
    case 2:
        manager->addPoint(zone, frame, x, y);
        paintManager().setCapture();
        // One point per press with "add point": it follows the mouse until
        // the release, and the next press moves points again.
        if (tool == 1) {
            tool = 0;
            showTool();
        }
        break;
    default:
        manager->deletePoint(zone, frame, x, y);
        break;
    }
    handled = true;
    // video is not null here, because isOnVideo returns true only when a video control exists.
    video->invalidate();
    return 0;
}

long ZoneEdit::onMouseMove(const DuiLib::Message& msg, bool& handled)
{
    // Only a press that captured the mouse on the video leads to points being moved.
    if (!paintManager().isCaptured())
        return 0;
    int x = msg.pt.x, y = msg.pt.y;
    auto manager = getZoneManager();
    const int zone = selectedZoneIndex();
    // Only tool 0 drags. "Add point" has already switched to tool 0 at the press, while "add
    // several" leaves its points where they were clicked.
    if (manager && zone >= 0 && tool == 0 && isOnVideo(x, y))
        manager->movePoint(zone, currentFrame(), x, y);
    if (video)
        video->invalidate();
    handled = true;
    return 0;
}

long ZoneEdit::onLeftButtonUp(const DuiLib::Message&, bool& handled)
{
    if (!paintManager().isCaptured())
        return 0;
    auto manager = getZoneManager();
    const int zone = selectedZoneIndex();
    // Once a move drag ends, checks the zone's shape at this frame, provided the selected zone is
    // still in the list.
    if (manager && tool == 0 && zone >= 0 && size_t(zone) < manager->zones.size())
        manager->zones[size_t(zone)]->checkFrame(currentFrame());
    paintManager().releaseCapture();
    handled = true;
    return 0;
}

bool ZoneEdit::confirmClose()
{
    return ask("Close?", "Are you sure you want to close Zone Edit?", true);
}

void ZoneEdit::addZone()
{
    VIDEO_CONTROL_REQUIRED()
    auto manager = getZoneManager();
    if (!manager || !video->video() || video->video()->frameCount() < 1)
        return;
    auto zone = Zone::create(video->video()->frameCount());
    if (!zone)
        return;
    // Zone actions choose zones by name: a new one never takes a name in use.
    do {
        // zoneCounter only ever rises. With "Zone 1" and "Zone 2" present and the counter at 0,
        // the loop tries 1 and 2 and settles on "Zone 3".
        ++zoneCounter;
        zone->name = formatString("Zone %d", zoneCounter);
    } while (std::any_of(manager->zones.begin(), manager->zones.end(),
                         [&](const auto& other) { return other && other->name == zone->name; }));
    manager->addZone(zone);
    fillZoneList();
    // -1 selects the last row, which is the zone just appended.
    selectZone(-1);
}

void ZoneEdit::removeZone()
{
    const int index = selectedZoneIndex();
    auto manager = getZoneManager();
    if (index < 0 || !manager)
        return;
    if (!ask("Remove Zone?", "Are you sure you want to remove the zone?", false))
        return;
    // The combo row index is the zone index, because fillZoneList lists the manager's zones in
    // order.
    manager->removeZone(index);
    fillZoneList();
    if (DuiLib::Control* edit = paintManager().findControl(L"EditZone"))
        edit->setText(L"");
    // With no current zone the control draws none until the user picks one again.
    manager->currentZone = -1;
    if (video)
        video->invalidate();
}

// Returns whether the zones were written; a refused question leaves both the files and the
// window's edits unchanged.
bool ZoneEdit::saveZones()
{
    auto manager = getZoneManager();
    if (!manager)
        return false;
    const std::string videoName = File::getFileNameAndExtension(currentVideoPath);
    // An empty list over files that hold zones is most likely a slip (or a
    // window that could not read them): only on request. Files another
    // program holds may hold zones too.
    if (manager->zones.empty()) {
        const ZoneFilesHold hold = zoneFilesHold(zoneBasePath(currentVideoPath));
        if (hold != ZoneFilesHold::Nothing &&
            !ask("Save no zones?",
                 hold == ZoneFilesHold::Zones
                     ? "This video's zone files hold zones. Saving now removes all of them. Save anyway?"
                     : "Another program is saving this video's zone files, so whether they hold zones cannot be "
                       "told. Saving now removes any they hold. Save anyway?",
                 false))
            return false;
    }
    bool saved = manager->save();
    // Another program saved the zones since this window read them: replaced
    // only on the user's word, asked again should they change once more.
    while (!saved && manager->changedByAnother()) {
        if (!ask("Replace Zones?",
                 "Another program has saved this video's zones since you opened them. Replace them with yours?",
                 false)) {
            // The note is set only when the question was really shown; otherwise questionNotMade
            // holds the reason it was not.
            if (questionNotMade.empty())
                setControlText(paintManager(), "LabelProblem",
                               formatString("%s %s", translate("ZonesNotReplaced").c_str(), videoName.c_str()));
            return false;
        }
        manager->replaceChangedFiles();
        saved = manager->save();
    }
    // A failed save is said in the window, which stays open with the edits.
    setControlText(paintManager(), "LabelProblem",
                   saved ? std::string() : formatString("%s %s", translate("ZoneSaveFailed").c_str(), videoName.c_str()));
    return saved;
}

void ZoneEdit::fillZoneList()
{
    auto* combo = find<DuiLib::Combo>(L"ComboZone");
    auto manager = getZoneManager();
    if (!combo)
        return;
    // Rebuilt from the manager's zones in their order, so row i is zone i; a null zone gets an
    // empty row.
    combo->removeAll();
    if (manager)
        for (const auto& zone : manager->zones) {
            auto* item = new DuiLib::ListLabelElement();
            item->setText(convertStringToWideString(zone ? zone->name : std::string()));
            combo->add(item);
        }
    combo->setPosition(combo->pos());
}

void ZoneEdit::renameZone(const std::string& name)
{
    const int index = selectedZoneIndex();
    auto manager = getZoneManager();
    if (index < 0 || !manager)
        return;
    manager->setZoneName(index, name);
    fillZoneList();
    // Selects the same row again after the rebuild removed every item.
    selectZone(index);
}

void ZoneEdit::showZoneName()
{
    const int index = selectedZoneIndex();
    auto manager = getZoneManager();
    DuiLib::Control* edit = paintManager().findControl(L"EditZone");
    if (index >= 0 && manager && edit)
        edit->setText(convertStringToWideString(manager->getZoneName(index)));
}

// The combo's selection is the zone index throughout this window; an empty list gives -1.
int ZoneEdit::selectedZoneIndex()
{
    auto* combo = find<DuiLib::Combo>(L"ComboZone");
    if (!combo || combo->count() == 0)
        return -1;
    return combo->currentSelection();
}

void ZoneEdit::selectZone(int index)
{
    auto* combo = find<DuiLib::Combo>(L"ComboZone");
    if (combo) {
        if (index == -1)
            index = combo->count() - 1;
        if (index >= 0 && index < combo->count())
            combo->selectItem(index);
    }
    syncZoneState();
}

// Compares against every row, including the selected zone's own name.
bool ZoneEdit::isZoneNameUnused(const std::string& name)
{
    auto* combo = find<DuiLib::Combo>(L"ComboZone");
    if (!combo)
        return true;
    const std::wstring wide = convertStringToWideString(name);
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemAt(i)->text() == wide)
            return false;
    return true;
}

void ZoneEdit::gotoFrame(int frame)
{
    VIDEO_CONTROL_REQUIRED()
    if (Video* clip = video->video()) {
        const int count = clip->frameCount();
        if (frame < 0)
            frame = 0;
        // With no frames, frame becomes -1 and nothing is sought, but the frame field is still
        // refreshed.
        if (frame >= count)
            frame = count - 1;
        if (frame >= 0 && frame < count) {
            clip->seek(frame);
            video->invalidate();
        }
    }
    showCurrentFrame();
}

void ZoneEdit::showCurrentFrame()
{
    VIDEO_CONTROL_REQUIRED()
    if (DuiLib::Control* edit = paintManager().findControl(L"EditCurrentFrame")) {
        edit->setText(std::to_wstring(currentFrame()));
        edit->needUpdate();
    }
    syncZoneState();
}

void ZoneEdit::showTotalFrames()
{
    VIDEO_CONTROL_REQUIRED()
    const int count = video->video() ? video->video()->frameCount() : 0;
    if (DuiLib::Control* edit = paintManager().findControl(L"EditTotalFrames"))
        edit->setText(std::to_wstring(count > 0 ? count - 1 : 0));
}

void ZoneEdit::syncZoneState()
{
    const int zone = selectedZoneIndex();
    auto manager = getZoneManager();
    DuiLib::Control* control = paintManager().findControl(L"OptionToggleActive");
    auto* option = control ? static_cast<DuiLib::Option*>(control->getInterface(L"Option")) : nullptr;
    // Shows the selected zone's activity at the current frame in the toggle; nothing changes
    // without a zone, a manager or the toggle.
    if (zone < 0 || !manager || !option)
        return;
    updatingOptions = true;
    option->selected(!manager->isZoneActive(zone, currentFrame()));
    updatingOptions = false;
}

// On success, rewrites x and y in place as offsets from the control's top-left corner; otherwise
// leaves them unchanged.
bool ZoneEdit::isOnVideo(int& x, int& y)
{
    VIDEO_CONTROL_REQUIRED(false)
    if (!video->pos().contains({x, y}))
        return false;
    toVideoCoordinates(x, y);
    return true;
}

void ZoneEdit::toVideoCoordinates(int& x, int& y)
{
    VIDEO_CONTROL_REQUIRED()
    x -= video->pos().left;
    y -= video->pos().top;
}

void ZoneEdit::showTool()
{
    // A tool outside 0..3 selects no option.
    if (tool < 0 || tool > 3)
        return;
    DuiLib::Control* control = paintManager().findControl(kToolOptions[tool]);
    if (auto* option = control ? static_cast<DuiLib::Option*>(control->getInterface(L"Option")) : nullptr)
        option->selected(true);
}

void ZoneEdit::showProgressChanges()
{
    auto manager = getZoneManager();
    DuiLib::Control* control = paintManager().findControl(L"OptionProgressChanges");
    if (auto* option = control ? static_cast<DuiLib::Option*>(control->getInterface(L"Option")) : nullptr)
        option->selected(manager ? manager->progressChanges : true);
}
