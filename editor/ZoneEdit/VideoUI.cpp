/*
 * The control holds a Video and a back buffer sized to its picture. The buffer is made at the
 * first layout after a video loads and is released on each reload and on destruction; making it
 * starts the repaint timer and releasing it stops the timer. Each timer tick invalidates the
 * control. Each paint pulls the sought frame into the buffer, stretches it over the control and
 * draws the current zone's shape for that frame from the control's corner.
 */
#include "VideoUI.h"

#include <algorithm>

#include "ControlPainter.h"
#include "Log.h"
#include "Video.h"
#include "ZoneManager.h"
#include "duilib/UIManager.h"
#include "duilib/UIRender.h"

CVideoUI::CVideoUI() = default;

CVideoUI::~CVideoUI()
{
    releaseBackBuffer();
}

std::wstring_view CVideoUI::className() const
{
    return L"Video";
}

DuiLib::Control* CVideoUI::getInterface(std::wstring_view name)
{
    if (name == L"Video")
        return this;
    return Container::getInterface(name);
}

bool CVideoUI::loadVideo(const std::string& path)
{
    releaseBackBuffer();
    video_ = Video::create();
    return video_ && video_->load(path);
}

int CVideoUI::currentFrame() const
{
    return video_ ? video_->currentFrame() : 0;
}

void CVideoUI::stepTo(int target)
{
    if (!video_)
        return;
    const int count = video_->frameCount();
    // With 100 frames, a step to 105 lands on 99 and a step to -3 lands on 0; with no frames the
    // range is 0..0 and the check below skips the seek.
    target = std::clamp(target, 0, std::max(count - 1, 0));
    if (target < count)
        video_->seek(target);
    invalidate();
}

void CVideoUI::stepBack() { stepTo(currentFrame() - 1); }
void CVideoUI::stepBack10() { stepTo(currentFrame() - 10); }
void CVideoUI::stepForward() { stepTo(currentFrame() + 1); }
void CVideoUI::stepForward10() { stepTo(currentFrame() + 10); }

void CVideoUI::setPosition(const DuiLib::Rect& pos, bool needInvalidate)
{
    Container::setPosition(pos, needInvalidate);
    if (backBufferReady_)
        return;
    // This fails while no video with a picture is loaded, so each layout tries again until one is;
    // the zone manager takes the control's size at every such layout.
    backBufferReady_ = createBackBuffer();
    // The zones clamp their points to the control, so the manager takes its
    // size from the first layout that made the buffer (and stops there).
    if (auto manager = getZoneManager()) {
        manager->width = pos_.width();
        manager->height = pos_.height();
    }
}

bool CVideoUI::createBackBuffer()
{
    if (!video_ || video_->width() <= 0 || video_->height() <= 0)
        return false;
    // Zero-filled, stride times height: a 1280x720 clip gives 3840 x 720 = 2764800 bytes.
    backBuffer_.assign(size_t(video_->backBufferStride()) * size_t(video_->height()), 0);
    if (manager_)
        manager_->setTimer(this, kRepaintTimer, kRepaintPeriodMs);
    return true;
}

void CVideoUI::releaseBackBuffer()
{
    if (manager_)
        manager_->killTimer(this, kRepaintTimer);
    backBuffer_.clear();
    backBuffer_.shrink_to_fit();
    backBufferReady_ = false;
}

void CVideoUI::handleEvent(DuiLib::UIEvent& event)
{
    // Only the repaint timer matters here; mouse input is the window's.
    if (event.type == DuiLib::UIEventType::Timer && event.timerId == kRepaintTimer)
        invalidate();
}

void CVideoUI::paint(DuiLib::PaintContext& context, const DuiLib::Rect& paintRect)
{
    const DuiLib::Rect part = paintRect.intersect(pos_);
    if (part.empty())
        return;
    // The frame always fills the control's own rectangle and the zone is
    // placed from its corner; the clip limits both to the part repainted.
    context.pushClip(part);
    int frame = 0;
    if (video_ && backBufferReady_) {
        // The result is not checked: when no new frame is given the buffer keeps the last one, so
        // the same picture is drawn again.
        video_->copyFrame(backBuffer_.data());
        context.drawPixels(pos_, backBuffer_.data(), video_->width(), video_->height(),
                           video_->backBufferStride(), true, true);
        frame = video_->currentFrame();
    } else {
        // Without a video or a buffer the control is painted black, and the zone is drawn at the
        // control's own current frame (0 without a video).
        context.fillRect(pos_, 0xFF000000);
        frame = currentFrame();
    }
    drawCurrentZone(context, frame);
    context.popClip();
}

void CVideoUI::drawCurrentZone(DuiLib::PaintContext& context, int frame)
{
    auto manager = getZoneManager();
    if (!manager || manager->currentZone < 0)
        return;
    const size_t index = size_t(manager->currentZone);
    const Zone* zone = index < manager->zones.size() ? manager->zones[index].get() : nullptr;
    // An out-of-range currentZone, a negative frame, or a zone with no shape for this frame is
    // logged rather than drawn.
    if (!zone || frame < 0 || size_t(frame) >= zone->shapes.size()) {
        // Reported once per zone and frame, not at every repaint.
        if (zone != reportedZone_ || frame != reportedFrame_) {
            reportedZone_ = zone;
            reportedFrame_ = frame;
            Log::error("Zone %d has no frame %d to draw", manager->currentZone, frame);
        }
        return;
    }
    ControlPainter painter(context);
    manager->zones[index]->draw(painter, frame, pos_.left, pos_.top);
}
