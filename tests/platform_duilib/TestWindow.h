// A window for the toolkit's tests: its skin comes from a string, every
// notification it gets is recorded as "type:sender", and a hook may run
// code on a notification.
#pragma once

#include "DuiLib.h"
#include "HeadlessBackend.h"
#include "support/Pump.h"

#include <functional>
#include <string>
#include <vector>

class TestWindow : public DuiLib::WindowImplBase {
public:
    explicit TestWindow(std::string xml, std::wstring className = L"TestWindow")
        : xml_(std::move(xml)), className_(std::move(className))
    {
        for (const wchar_t* type : {L"click", L"itemselect", L"selectchanged", L"killfocus", L"textchanged",
                                    L"windowinit", L"return"})
            mapNotification(type, &TestWindow::record);
    }

    std::wstring windowClassName() const override { return className_; }

    DuiLib::Control* createRootControl() override
    {
        std::string error;
        DuiLib::Control* root = DuiLib::loadSkinText(
            xml_, paintManager(), [this](std::wstring_view tag) { return createCustomControl(tag); }, error);
        skinProblem = error;
        return root;
    }

    void record(DuiLib::Notification& n)
    {
        events.push_back(n.type + L":" + (n.sender ? n.sender->name() : L"?"));
        if (onNotify)
            onNotify(n);
    }

    // The events of one type, in order.
    std::vector<std::wstring> eventsOf(const std::wstring& type) const
    {
        std::vector<std::wstring> out;
        for (const auto& e : events)
            if (e.rfind(type + L":", 0) == 0)
                out.push_back(e);
        return out;
    }

    template <class T>
    T* find(const wchar_t* name)
    {
        DuiLib::Control* c = paintManager().findControl(name);
        return c ? dynamic_cast<T*>(c) : nullptr;
    }

    // Creates the window headless and lays it out.
    bool open(DuiLib::WindowImplBase* owner = nullptr)
    {
        if (!create(owner, L"Test", DuiLib::Style::Popup, 0))
            return false;
        showWindow(true);
        pumpUntilIdle();
        return true;
    }

    DuiLib::Point at(const wchar_t* name) { return DuiLib::headless::screenPoint(*this, name); }

    std::vector<std::wstring> events;
    std::function<void(DuiLib::Notification&)> onNotify;
    std::string skinProblem;

private:
    std::string xml_;
    std::wstring className_;
};

// Every test runs on a thread that uses the headless backend.
inline void useHeadless()
{
    DuiLib::headless::use();
}
