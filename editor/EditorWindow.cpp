/*
 * Gives every editor window its shared behaviour and runs a window modally, plus small helpers for
 * combos and labels. runWindowSequence creates the window, shows it and runs the message loop.
 * handleMessage posts the quit message on Destroy, and that quit ends the loop, so closing a
 * window hands control back to the screen step that showed it. The result is a WindowEnd: the
 * default for a normal close, NotMade (built by windowNotMade, with a logged line) when creation
 * failed, or InputEnded when the loop stopped without that quit.
 */
#include "EditorWindow.h"

#include "File.h"
#include "Log.h"
#include "Translations.h"
#include "os/EndSignals.h"

using namespace DuiLib;

long EditorWindow::handleMessage(const Message& msg)
{
    // Quit code 0 makes messageLoop return a value not below zero, which runWindowSequence reads
    // as the window's own end.
    if (msg.type == MessageType::Destroy)
        postQuitMessage(0);
    else if (msg.type == MessageType::EraseBackground)
        return 1;
    return WindowImplBase::handleMessage(msg);
}

void EditorWindow::onReturn(Notification& notification)
{
    // The focus is cleared only when the sender holds it; clearing it fires that field's
    // "killfocus".
    if (paintManager().focus() == notification.sender)
        paintManager().setFocus(nullptr);
}

std::wstring EditorWindow::skinFolder() { return getSkinFolder(); }

std::wstring EditorWindow::skinFile() { return getLocalizedSkinFile(skinName_); }

WindowEnd windowNotMade(std::wstring_view className, const std::string& reason)
{
    WindowEnd end;
    end.kind = WindowEnd::NotMade;
    end.reason = reason;
    // For example "Unable to create window QuorlanWindow: not enough memory"; the same text goes
    // to Log.html and into `logged`, which the editor can repeat on stderr.
    end.logged = "Unable to create window " + toUtf8(className) + ": " + reason;
    Log::error("%s", end.logged.c_str());
    return end;
}

WindowEnd runWindowSequence(EditorWindow& window, WindowImplBase* owner, std::wstring_view title, uint32_t style,
                            uint32_t exStyle)
{
    // The reason given is the skin's load error, as reported by skinError().
    if (!window.create(owner, title, style, exStyle))
        return windowNotMade(window.windowClassName(), window.skinError());
    window.centerWindow();
    window.showModal();
    // Without the window's own quit message, input has ended (the display
    // is gone, or a signal asks the editor to end): no window can be
    // answered any more.
    const bool ended = messageLoop() >= 0;
    // Runs after every showing, whichever way the loop ended.
    shutdownToolkit();
    WindowEnd end;
    if (ended)
        return end;
    end.kind = WindowEnd::InputEnded;
    // When an end signal stopped the loop, nothing is logged; the caller reports the signal.
    if (!os::endSignal()) {
        end.logged = "Input ended while window " + toUtf8(window.windowClassName()) + " was shown";
        Log::error("%s", end.logged.c_str());
    }
    return end;
}

void styleComboBox(Combo* combo, int dropHeight)
{
    if (!combo)
        return;
    static const wchar_t* const attributes[][2] = {
        {L"itembkimage", L"file='ComboItemNormal.png' corner='1,1,1,1'"},
        {L"itemselectedimage", L"file='ComboItemSelected.png' corner='1,1,1,1'"},
        {L"itemhotimage", L"file='ComboItemHover.png' corner='1,1,1,1'"},
        {L"normalimage", L"file='ComboNormal.png' corner='5,4,28,4'"},
        {L"hotimage", L"file='ComboHover.png' corner='5,4,28,4'"},
        {L"pushedimage", L"file='ComboClick.png' corner='5,4,28,4'"},
        {L"disabledimage", L"file='ComboInactive.png' corner='5,4,28,4'"},
        {L"itemtextcolor", L"#FF000000"},
        {L"itemselectedtextcolor", L"#FF000000"},
        {L"itemselectedbkcolor", L"#FFC1E3FF"},
        {L"itemhottextcolor", L"#FF000000"},
        {L"itemhotbkcolor", L"#FFE9F5FF"},
        {L"itemdisabledtextcolor", L"#FFCCCCCC"},
        {L"itemdisabledbkcolor", L"#FFFFFFFF"},
        {L"width", L"200"},
        {L"padding", L"5,1,5,1"},
        {L"itemtextpadding", L"5,1,5,1"},
        {L"itemfont", L"0"},
    };
    for (const auto& [name, value] : attributes)
        combo->setAttribute(name, value);
    combo->setDropBoxSize({0, dropHeight});
}

int findComboItem(const Combo* combo, const std::string& text)
{
    if (!combo)
        return -1;
    const std::wstring wide = fromUtf8(text);
    // A linear scan that compares in UTF-16 after one conversion; the first exact match wins, so a
    // later duplicate is never found.
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemAt(i)->text() == wide)
            return i;
    return -1;
}

void selectComboItemByText(Combo* combo, const std::string& text)
{
    const int index = findComboItem(combo, text);
    if (index != -1)
        combo->selectItem(index, false);
}

void setControlText(PaintManager& manager, const std::string& name, const std::string& text)
{
    if (Control* control = manager.findControl(fromUtf8(name))) {
        control->setText(fromUtf8(text));
        control->invalidate();
    }
}

void addComboItem(Combo* combo, const std::string& text)
{
    if (!combo)
        return;
    auto* item = new ListLabelElement;
    item->setText(fromUtf8(text));
    combo->add(item);
}

// A null control gives "".
std::string controlText(const Control* control) { return control ? toUtf8(control->text()) : std::string(); }
