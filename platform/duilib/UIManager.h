// The paint manager of one window: its control tree, fonts and images, focus,
// hot and pressed controls, mouse capture, control timers, option groups,
// layout and painting, and the synchronous notifications controls send to
// the window. One per window; used only on the window's thread.
//
// Notification rules the windows rely on:
//  - notifications are delivered synchronously, in the order they are sent;
//  - a control removed from the tree while a message or notification is
//    being dispatched is destroyed only after that dispatch has ended, so a
//    handler may empty the list whose row sent the notification;
//  - a press moves the keyboard focus first, so the control that loses it
//    reports "killfocus" before the pressed control reports "click".
#pragma once

#include "UIBase.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace DuiLib {

class Control;
class Font;
class Option;
class WindowImplBase;
struct Image;
struct UIEvent;

class PaintManager {
public:
    explicit PaintManager(WindowImplBase* window);
    ~PaintManager();
    PaintManager(const PaintManager&) = delete;
    PaintManager& operator=(const PaintManager&) = delete;

    WindowImplBase* window() const { return window_; }
    // Forgets what the last skin set (fonts, window values, the first-layout
    // report), before a window loads its skin again.
    void resetSkin();

    // ---- resources ----
    // Folders searched for image files, in order (the skin file's own folder,
    // then the skin folder).
    void setResourceFolders(std::vector<std::string> folders);
    const Image* image(std::wstring_view file);
    // The images the skin names (by attributes ending in "image"), noted as
    // it is read.
    void noteSkinImage(std::wstring file) { skinImages_.push_back(std::move(file)); }
    // Reads every image the skin names now, not when first drawn: false,
    // with the first that cannot be read and why in `error`.
    bool readSkinImages(std::string& error);
    // Fonts by index in the order the skin defines them.
    int addFont(std::unique_ptr<Font> font);
    int fontCount() const { return static_cast<int>(fonts_.size()); }
    // The skin font used for index -1 (a font marked default="true").
    void setDefaultFontIndex(int index) { defaultFont_ = index; }
    // The font of `index`; the default font for -1 or an index the skin
    // does not define.
    const Font* font(int index) const;
    Size measureText(std::wstring_view text, int fontIndex) const;

    // Window values from the skin.
    Size initialSize() const { return initialSize_; }
    void setInitialSize(Size size) { initialSize_ = size; }
    Size minSize() const { return minSize_; }
    void setMinSize(Size size) { minSize_ = size; }
    // Rectangle (left, top, right, bottom insets; bottom counted from the
    // top) where a press drags the window.
    const Rect& caption() const { return caption_; }
    void setCaption(const Rect& caption) { caption_ = caption; }

    // ---- the tree ----
    // Takes ownership of the root (the old root is released).
    bool attachRoot(Control* root);
    Control* root() const { return root_; }
    Control* findControl(std::wstring_view name) const;
    Control* findControl(Point pt) const;
    static Control* findSubControl(Control* parent, std::wstring_view name);

    // ---- notifications ----
    void sendNotify(Control* sender, std::wstring_view type, uintptr_t wParam = 0, intptr_t lParam = 0);

    // ---- timers (period in milliseconds; ids are per control) ----
    bool setTimer(Control* control, unsigned id, unsigned periodMs);
    bool killTimer(Control* control, unsigned id);
    void killTimers(Control* control);

    // ---- mouse capture: while set, the window keeps getting mouse moves
    // and the release even outside it ----
    void setCapture();
    void releaseCapture();
    bool isCaptured() const { return captured_; }

    // ---- focus and hot tracking ----
    Control* focus() const { return focus_; }
    // Sends "killfocus" for the control losing the focus, then "setfocus".
    void setFocus(Control* control);
    Control* hotControl() const { return hot_; }

    // ---- tooltips: the hot control's tooltip shows after the pointer has
    // rested on it for a moment, and goes at a press, a key or a move away.
    // Timer id TooltipTimer is the toolkit's own. ----
    static constexpr unsigned TooltipTimer = 0x7FFF0001;
    static constexpr unsigned TooltipDelayMs = 500;
    // The text of the tooltip on screen, empty when none shows.
    std::wstring shownToolTip() const;

    // ---- layout and painting ----
    void invalidate(const Rect& rect);
    void invalidate();
    void needUpdate() { needUpdate_ = true; }
    bool isUpdateNeeded() const { return needUpdate_; }
    // Something to lay out or paint.
    bool isPaintDue() const { return needUpdate_ || !dirty_.empty() || !surface_; }
    // Lays the tree out now when something asked for it; sends
    // "windowinit" after the first layout.
    void updateLayout();
    Size clientSize() const { return clientSize_; }
    // Sizes beyond MaxClientSize are clamped.
    void setClientSize(Size size);
    static constexpr int MaxClientSize = 8192;
    // Paints what is invalid into the window's surface; returns the painted
    // rectangle (empty when nothing was due).
    Rect paint();
    cairo_surface_t* surface() const { return surface_; }

    // ---- input: the toolkit's own handling of a window message ----
    bool handleMessage(const Message& msg);
    // Sends a control event as one dispatch.
    void sendEvent(Control* control, UIEvent& event);

    // ---- control lifetime ----
    // Detaches the control (and its subtree) and destroys it once no
    // dispatch is running on this thread.
    void releaseControl(Control* control);
    // Called by a control leaving this manager: forgets every reference.
    void controlDetached(Control* control);

    // ---- option groups ----
    void addOptionToGroup(Option* option);
    void removeOptionFromGroup(Option* option);
    std::vector<Option*> optionGroup(std::wstring_view group) const;

    // ---- clipboard of this thread's backend ----
    static void setClipboardText(std::wstring_view text);
    static std::wstring clipboardText();

private:
    void mouseMove(const Message& msg);
    void setHot(Control* control, Point pt);
    void showToolTip(Control* control);
    void hideToolTip();
    void ensureSurface();
    std::string imagePath(std::wstring_view file) const;

    WindowImplBase* window_;
    std::vector<std::string> resourceFolders_;
    std::vector<std::wstring> skinImages_;
    std::vector<std::unique_ptr<Font>> fonts_;
    int defaultFont_ = -1;
    Size initialSize_;
    Size minSize_;
    Rect caption_;
    Control* root_ = nullptr;
    Control* focus_ = nullptr;
    Control* hot_ = nullptr;
    Control* pressed_ = nullptr;
    bool captured_ = false;
    bool needUpdate_ = true;
    bool initSent_ = false;
    Size clientSize_;
    Rect dirty_;
    cairo_surface_t* surface_ = nullptr;
    std::map<std::wstring, std::vector<Option*>, std::less<>> groups_;
    Point lastMouse_;
    std::unique_ptr<WindowImplBase> toolTip_;
};

// Marks a running dispatch on this thread; controls released meanwhile are
// destroyed when the outermost scope ends.
class DispatchScope {
public:
    DispatchScope();
    ~DispatchScope();
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;
};

}  // namespace DuiLib
