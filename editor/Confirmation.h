// The yes/no question the branch list and the zone window ask before they
// exit, close or remove something. The asking window implements
// ConfirmCallback: it sets `answer` to its preset, shows the question and
// reads `answer` afterwards; closing the question without a button keeps
// the preset.
#pragma once

#include "EditorWindow.h"

#include <memory>
#include <string>

class ConfirmCallback {
public:
    virtual ~ConfirmCallback() = default;
    virtual void setAnswer(bool value) { answer = value; }
    // The window that owns the question (disabled while it is shown).
    virtual DuiLib::WindowImplBase* ownerWindow() = 0;

    bool answer = false;

protected:
    // Asks a yes/no question over ownerWindow(); `preset` is the answer
    // when the question is closed without a button. A question that cannot
    // be made answers no, and the asking window's "LabelProblem" says why.
    bool ask(const std::string& title, const std::string& message, bool preset);
    // What the problem line got when the last question could not be made;
    // "" when it was asked. For a window that closes on the no it gave.
    std::string questionNotMade;
};

// The question before the editor ends, with the scene in memory (preset
// yes: closed without a button, the editor ends).
inline constexpr const char* kExitTitle = "Exit?";
inline constexpr const char* kExitQuestion = "Are you sure you want to exit?";

class Confirmation : public EditorWindow {
public:
    // `asker` must outlive the question. Texts are UTF-8.
    static std::shared_ptr<Confirmation> create(ConfirmCallback* asker, const std::string& title,
                                                const std::string& message);

    // Shows the question modally over the asker's window (centred on the
    // screen without one) until it is answered or closed. A question that
    // could not be shown leaves the asker's answer as it was.
    WindowEnd show();

    // Makes the question and shows it: how it ended, also when it could not
    // be made at all.
    static WindowEnd put(ConfirmCallback* asker, const std::string& title, const std::string& message);

    std::wstring windowClassName() const override { return L"ConfirmationWindow"; }
    void onSkinLoaded() override;
    void onClick(DuiLib::Notification& notification) override;

private:
    Confirmation(ConfirmCallback* asker, std::string title, std::string message);
    void ignore(DuiLib::Notification&) {}

    ConfirmCallback* asker_;
    std::string title_;
    std::string message_;
};
