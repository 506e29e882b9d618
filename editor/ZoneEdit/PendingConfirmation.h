// Stand-in for the editor's yes/no dialog until the shared one is merged in;
// same interface. Deleted on that merge.
#pragma once

#include "duilib/DuiLib.h"

#include <memory>
#include <string>

// Implemented by whoever asks the question: it names the window that owns the dialog and receives
// the answer, and answer stays false until a button is clicked.
class ConfirmCallback {
public:
    virtual ~ConfirmCallback() = default;
    virtual void setAnswer(bool value) { answer = value; }
    virtual DuiLib::WindowImplBase* ownerWindow() = 0;
    bool answer = false;
};

class Confirmation : public DuiLib::WindowImplBase {
public:
    // The asker is kept as a raw pointer, so it must outlive the dialog's showing.
    static std::shared_ptr<Confirmation> create(ConfirmCallback* asker, const std::string& title,
                                                const std::string& message)
    {
        auto dialog = std::shared_ptr<Confirmation>(new Confirmation());
        dialog->asker = asker;
        dialog->title = title;
        dialog->message = message;
        return dialog;
    }
    bool show()
    {
        if (!create(asker->ownerWindow(), DuiLib::fromUtf8(title), DuiLib::Style::Popup, DuiLib::ExStyle::StaticEdge))
            return true;
        centerWindow();
        // After the modal showing, runs a message loop of its own; that loop ends only when
        // handleMessage posts the quit message as the window is destroyed.
        showModal();
        DuiLib::messageLoop();
        return true;
    }
    std::wstring windowClassName() const override { return L"ConfirmationWindow"; }
    long handleMessage(const DuiLib::Message& msg) override
    {
        if (msg.type == DuiLib::MessageType::Destroy)
            DuiLib::postQuitMessage(0);
        return WindowImplBase::handleMessage(msg);
    }
    DuiLib::Control* createRootControl() override
    {
        std::string error;
        return DuiLib::loadSkinText("<Window size='300,120'><VerticalLayout><Label name='ConfirmationLabel'/>"
                                    "<HorizontalLayout height='30'><Button name='ButtonYes' text='Yes'/>"
                                    "<Button name='ButtonNo' text='No'/></HorizontalLayout></VerticalLayout></Window>",
                                    paintManager(), nullptr, error);
    }
    void onClick(DuiLib::Notification& n) override
    {
        // Only the two buttons answer: Yes sets true and No sets false, and either one closes the
        // window, which ends the loop in show.
        if (n.sender->name() == L"ButtonYes" || n.sender->name() == L"ButtonNo") {
            asker->setAnswer(n.sender->name() == L"ButtonYes");
            close(1);
        }
    }

private:
    // Clicks reach onClick only through this mapping.
    Confirmation() { mapNotification(L"click", &Confirmation::onClick); }
    using WindowImplBase::create;
    ConfirmCallback* asker = nullptr;
    std::string title, message;
};
