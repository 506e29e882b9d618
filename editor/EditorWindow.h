// What every editor window shares: its skin under "UI/<language>/", the end
// of its modal loop when it is destroyed, and the window sequence a screen
// runs it through. Plus the small helpers the windows use on controls.
#pragma once

#include "DuiLib.h"
#include "Translations.h"
#include "WindowEnd.h"

#include <cstdint>
#include <string>
#include <string_view>

// The main windows are captioned, with a system menu and a taskbar entry;
// the toolkit draws the caption from the skin. Questions are bare popups.
constexpr uint32_t kEditorWindowStyle = DuiLib::Style::Popup | DuiLib::Style::Visible | DuiLib::Style::ClipSiblings |
                                        DuiLib::Style::ClipChildren | DuiLib::Style::Caption | DuiLib::Style::SysMenu;
constexpr uint32_t kEditorWindowExStyle = DuiLib::ExStyle::AppWindow | DuiLib::ExStyle::StaticEdge;
constexpr uint32_t kQuestionStyle = DuiLib::Style::Popup;
constexpr uint32_t kQuestionExStyle = DuiLib::ExStyle::StaticEdge;

// A window that could not be made, for `reason`; said in Log.html.
WindowEnd windowNotMade(std::wstring_view className, const std::string& reason);

class EditorWindow : public DuiLib::WindowImplBase {
public:
    // Destroying the window posts the quit message its sequence waits for.
    long handleMessage(const DuiLib::Message& msg) override;
    void onWindowDestroyed() override {}
    std::wstring skinFolder() override;
    std::wstring skinFile() override;
    // The window sequence says it in Log.html, and the editor on stderr only
    // where it ends for it: a window it gets over must not leave a line there.
    void onCreateFailed() override {}

protected:
    // Enter in a text field ("return") commits it as leaving the field does:
    // the focus leaves it, so the window's "killfocus" handling runs.
    explicit EditorWindow(std::string skinName) : skinName_(std::move(skinName))
    {
        mapNotification(L"return", &EditorWindow::onReturn);
    }
    virtual void onReturn(DuiLib::Notification& notification);

private:
    std::string skinName_;
};

// Creates the native window, centres it, shows it modally and runs the
// message loop until its destruction's quit message; then releases the
// toolkit's shared resources. A window not made, or input that ended before
// it closed, is said in Log.html.
WindowEnd runWindowSequence(EditorWindow& window, DuiLib::WindowImplBase* owner, std::wstring_view title,
                            uint32_t style, uint32_t exStyle);

// The editor's look of a combo made in code; items at most dropHeight tall.
void styleComboBox(DuiLib::Combo* combo, int dropHeight);
// The index of the first item whose text is exactly `text` (UTF-8); -1
// when there is none or no combo.
int findComboItem(const DuiLib::Combo* combo, const std::string& text);
// Selects the first item whose text is `text` (UTF-8), without the focus;
// nothing without a match. A change of selection reports "itemselect".
void selectComboItemByText(DuiLib::Combo* combo, const std::string& text);
// Sets the text of a named control (UTF-8) and repaints it; nothing when
// the window has no such control.
void setControlText(DuiLib::PaintManager& manager, const std::string& name, const std::string& text);
// Appends a plain text item to a combo.
void addComboItem(DuiLib::Combo* combo, const std::string& text);
// The UTF-8 text of a control.
std::string controlText(const DuiLib::Control* control);
