// The zone-editing window: one branch video shown frame by frame at a fixed
// display size, its zones listed by name, four point tools, frame stepping,
// and saving into the video's two zone files. It edits the program-wide zone
// manager of `currentVideoPath` and is the ZoneDisplay the zone shapes scale
// with. UI thread only.
//
// For the end-to-end test (controls are found by these names):
//  - "ButtonAddZone" adds "Zone N" and selects it; the tool options
//    "OptionMovePoint", "OptionAddPoint", "OptionAddMultiPoint",
//    "OptionDeletePoint" pick the tool. With "OptionAddMultiPoint" every
//    left press on the video adds a point there (three presses: a triangle);
//    with "OptionAddPoint" one press adds a point and drags it until release,
//    then the tool is move-point again.
//  - The video control is the skin's <Video> element, named "VideoArea";
//    its top-left is display pixel (0, 0) of the zones.
//  - "ButtonNext"/"ButtonNext10"/"ButtonPrevious"/"ButtonPrevious10" or the
//    Left/Right keys (with Shift: 10 frames) step; "EditCurrentFrame" shows
//    the frame number.
//  - "ButtonSave" writes base + "-ZoneInfo.xml" and ".bin" beside the video
//    at once (no dialog), unless the zone list is empty and the files on disk
//    hold zones: then a Confirmation asks first (preset No).
//  - "ButtonClose" asks Confirmation "Close?" (Yes closes); unsaved edits go.
//  - When the video's zone files exist but cannot be read, the window asks
//    as soon as it shows (Yes: start with no zones; No: back to the branch
//    list), before any of its buttons can be used.
//  - Display size: 1280 x 720 ("ZoneEdit.xml") on screens at least
//    1600 x 860, else 1024 x 600 ("ZoneEditSmall.xml"). Arrow keys step
//    frames unless the keyboard focus is in a text field.
#pragma once

#include "Confirmation.h"
#include "ControlPainter.h"
#include "EditorWindow.h"
#include "ZoneDisplay.h"

#include <memory>
#include <string>

class CVideoUI;

class ZoneEdit : public ConfirmCallback, public EditorWindow, public ZoneDisplay {
public:
    // Registers the window as the zone display (the caller keeps it alive).
    static std::shared_ptr<ZoneEdit> create();
    ~ZoneEdit() override;

    // Runs the window sequence until the window has closed, or how it could
    // not.
    WindowEnd show();

    // ---- ConfirmCallback ----
    DuiLib::WindowImplBase* ownerWindow() override { return this; }

    // ---- ZoneDisplay ----
    int getDisplayWidth() const override { return displayWidth; }
    int getDisplayHeight() const override { return displayHeight; }
    int getVideoWidth() const override;
    int getVideoHeight() const override;
    const PainterFont* getPointLabelFont() const override;

    // ---- toolkit operations ----
    std::wstring windowClassName() const override { return L"ZoneEditWindow"; }
    long handleMessage(const DuiLib::Message& msg) override;
    void onSkinLoaded() override;
    void onClick(DuiLib::Notification& n) override;
    DuiLib::Control* createCustomControl(std::wstring_view className) override;
    long onLeftButtonDown(const DuiLib::Message& msg, bool& handled) override;
    long onLeftButtonUp(const DuiLib::Message& msg, bool& handled) override;
    long onMouseMove(const DuiLib::Message& msg, bool& handled) override;
    virtual void onItemSelect(DuiLib::Notification& n);
    virtual void onSelectChanged(DuiLib::Notification& n);
    virtual void onKillFocus(DuiLib::Notification& n);

    // ---- window operations ----
    bool confirmClose();
    void addZone();
    void removeZone();
    // Saves both zone files; an empty set over files that hold zones only
    // after the user agrees. True when the files were written.
    bool saveZones();
    void fillZoneList();
    void renameZone(const std::string& name);
    void showZoneName();
    int selectedZoneIndex();
    void selectZone(int index);
    bool isZoneNameUnused(const std::string& name);
    void gotoFrame(int frame);
    void showCurrentFrame();
    void showTotalFrames();
    void syncZoneState();
    bool isOnVideo(int& x, int& y);
    void toVideoCoordinates(int& x, int& y);
    void showTool();
    void showProgressChanges();

    int currentTool() const { return tool; }
    CVideoUI* videoControl() const { return video; }
    // The zone files existed but could not be read; the window started empty.
    bool zoneFilesUnreadable() const { return unreadableZoneFiles; }

private:
    ZoneEdit(int displayWidth, int displayHeight);
    // Once the window is first laid out: reports zone files it could not read.
    void onWindowInit(DuiLib::Notification& n);
    bool hasVideoControl(int line);
    int currentFrame() const;

    CVideoUI* video = nullptr;  // owned by the control tree
    int tool = 0;               // 0 move, 1 add, 2 add several, 3 delete
    int zoneCounter = 0;
    int displayWidth = 1280;
    int displayHeight = 720;
    bool updatingOptions = false;
    bool unreadableZoneFiles = false;
    ToolkitFont labelFont;
};

// The zone-editing window while its screen runs; setting it also makes it
// the zone display.
std::shared_ptr<ZoneEdit> getZoneEdit();
void setZoneEdit(const std::shared_ptr<ZoneEdit>& window);

// Makes the current zone manager from the zone files of `currentVideoPath`
// for a video of `frameCount` frames: the files' zones, or no zones when
// there are no files. When files exist but cannot be read, the manager is
// empty too and `unreadable` (if given) is set, so the caller can tell the
// user before anything is saved over them. False when no manager can be
// made, and, with `taken` (if given) set and no manager, while another
// program holds the zone files through the whole wait (Log.html says so).
bool createZoneManagerInterface(int frameCount, bool* unreadable = nullptr, bool* taken = nullptr);
