// The zone-editing window's video control (skin tag "Video"): shows the
// sought frame of its Video stretched over its own rectangle, with the
// current zone of the current zone manager at that frame drawn on top. A
// 33 ms timer repaints it, so seeks and point edits show within one period.
// The control never takes mouse input itself: the window handles it.
// UI thread only.
#pragma once

#include "duilib/UIContainer.h"

#include <memory>
#include <string>
#include <vector>

class Video;

class CVideoUI : public DuiLib::Container {
public:
    static constexpr unsigned kRepaintTimer = 0x720;
    static constexpr unsigned kRepaintPeriodMs = 33;

    CVideoUI();
    ~CVideoUI() override;

    std::wstring_view className() const override;
    DuiLib::Control* getInterface(std::wstring_view name) override;
    void setPosition(const DuiLib::Rect& pos, bool needInvalidate = true) override;
    void handleEvent(DuiLib::UIEvent& event) override;
    void paint(DuiLib::PaintContext& context, const DuiLib::Rect& paintRect) override;

    // Replaces the video; false when the file cannot be opened.
    bool loadVideo(const std::string& path);
    // Moves the shown frame by 1 or 10, stopping at the first and last frame.
    void stepBack();
    void stepBack10();
    void stepForward();
    void stepForward10();

    // Null until a video is loaded.
    Video* video() const { return video_.get(); }
    // The frame shown, 0 without a video.
    int currentFrame() const;

protected:
    // Made at the first layout with a loaded video (the buffer takes the
    // video's size); starts the repaint timer.
    virtual bool createBackBuffer();
    virtual void releaseBackBuffer();

private:
    void stepTo(int target);
    void drawCurrentZone(DuiLib::PaintContext& context, int frame);

    std::shared_ptr<Video> video_;
    // Bottom-up rows, blue-green-red, each padded to 4 bytes.
    std::vector<uint8_t> backBuffer_;
    bool backBufferReady_ = false;
    // The last zone and frame reported as undrawable, so a paint every
    // 33 ms logs it once.
    const void* reportedZone_ = nullptr;
    int reportedFrame_ = -1;
};
