/*
 * Runs the modal yes/no window and the ConfirmCallback::ask helper built on it. ask stores the
 * preset answer, then put makes a Confirmation and shows it. A click on either button writes the
 * answer back through the asker's setAnswer before the window closes. When the window cannot be
 * made, ask answers no and puts the reason in the owner's "LabelProblem".
 */
#include "Confirmation.h"

#include "Utility.h"

using namespace DuiLib;

Confirmation::Confirmation(ConfirmCallback* asker, std::string title, std::string message)
    : EditorWindow("Confirmation.xml"), asker_(asker), title_(std::move(title)), message_(std::move(message))
{
    mapNotification(L"click", &Confirmation::onClick);
    // The question reacts only to clicks; these other notification types go to a handler that does
    // nothing.
    for (const wchar_t* type : {L"itemselect", L"selectchanged", L"killfocus", L"textchanged"})
        mapNotification(type, &Confirmation::ignore);
}

std::shared_ptr<Confirmation> Confirmation::create(ConfirmCallback* asker, const std::string& title,
                                                   const std::string& message)
{
    // The nothrow new yields null when memory runs out, and put turns that null into a NotMade
    // end.
    return std::shared_ptr<Confirmation>(new (std::nothrow) Confirmation(asker, title, message));
}

WindowEnd Confirmation::show()
{
    // With no asker the owner is null, so the window is made without an owner.
    return runWindowSequence(*this, asker_ ? asker_->ownerWindow() : nullptr, fromUtf8(title_), kQuestionStyle,
                             kQuestionExStyle);
}

WindowEnd Confirmation::put(ConfirmCallback* asker, const std::string& title, const std::string& message)
{
    const auto question = create(asker, title, message);
    return question ? question->show() : windowNotMade(L"ConfirmationWindow", "not enough memory");
}

void Confirmation::onSkinLoaded()
{
    setControlText(paintManager(), "Title", title_);
    setControlText(paintManager(), "ConfirmationLabel", message_);
}

void Confirmation::onClick(Notification& notification)
{
    const std::wstring& name = notification.sender->name();
    // A click on any other control does nothing, so only the two buttons give an answer.
    if (name != L"ButtonYes" && name != L"ButtonNo")
        return;
    if (asker_)
        asker_->setAnswer(name == L"ButtonYes");
    // Both buttons close with the same code; the answer travels through asker_, not through the
    // close code.
    close(1);
}

bool ConfirmCallback::ask(const std::string& title, const std::string& message, bool preset)
{
    // The preset is stored before the window shows, so a close without a button leaves it as the
    // answer.
    setAnswer(preset);
    // Cleared first so that after a question that was asked, the caller reads "".
    questionNotMade.clear();
    const WindowEnd end = Confirmation::put(this, title, message);
    // A normal close or an InputEnded end both return whatever answer was stored by then.
    if (end.kind != WindowEnd::NotMade)
        return answer;
    // Unasked, nothing is done: an exit or a close would drop edits the user
    // was never asked about. The asking window says why nothing happened.
    questionNotMade = formatString("%s %s", translate("QuestionNotMade").c_str(), end.reason.c_str());
    if (DuiLib::WindowImplBase* owner = ownerWindow())
        setControlText(owner->paintManager(), "LabelProblem", questionNotMade);
    return false;
}
