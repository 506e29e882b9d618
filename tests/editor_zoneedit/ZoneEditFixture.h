// A zone-editing window on the headless toolkit over a generated clip: the
// real skins from data/, the program-wide zone state reset per test, and
// helpers that press, drag and answer the confirmation dialog.
#pragma once

#include "support/LogCapture.h"
#include "support/Pump.h"
#include "support/TempFolder.h"
#include "support/Wait.h"

#include "Log.h"
#include "TestVideo.h"
#include "Video.h"
#include "VideoUI.h"
#include "ZoneEdit.h"
#include "ZoneManager.h"
#include "duilib/DuiLib.h"
#include "duilib/HeadlessBackend.h"
#include "duilib/UIThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

struct ZoneEditFixture : ::testing::Test {
    TempFolder folder;
    std::shared_ptr<ZoneEdit> window;
    testvideo::VideoInfo info;

    void SetUp() override
    {
        DuiLib::headless::use();
        std::filesystem::create_directories("UI/English");
        for (const char* skin : {"ZoneEdit.xml", "ZoneEditSmall.xml", "Confirmation.xml"})
            std::filesystem::copy_file(std::string(TREMAVEN_SOURCE_DIR "/data/UI/English/") + skin,
                                       std::string("UI/English/") + skin);
    }

    void TearDown() override
    {
        closeWindow();
        setZoneEdit(nullptr);
        setZoneManager(nullptr);
        window.reset();
        currentVideoPath.clear();
        Log::releaseInstance();
        Log::resetForTesting();
    }

    // A clip in the scene folder, made the video being zone-edited.
    void makeVideo(int frames, int width = 320, int height = 180)
    {
        std::filesystem::create_directories("Scenes/Test");
        testvideo::VideoSpec spec;
        spec.width = width;
        spec.height = height;
        spec.frames = frames;
        spec.keyframeInterval = 8;
        std::string error;
        ASSERT_TRUE(testvideo::writeVideo("Scenes/Test/Clip.ogv", spec, &info, &error)) << error;
        currentVideoPath = "Scenes/Test/Clip.ogv";
    }

    // Makes the window (skin, video, zone manager) and shows it without
    // entering its modal loop, so the test drives it step by step.
    void open()
    {
        window = ZoneEdit::create();
        ASSERT_TRUE(window);
        setZoneEdit(window);
        ASSERT_TRUE(window->WindowImplBase::create(nullptr, L"Zone Edit", 0x96C80000, 0x60000));
        window->centerWindow();
        window->showCurrentFrame();
        window->showTotalFrames();
        window->showWindow(true);
        pumpUntilIdle();
    }

    // Destroys the window and takes the quit message its end posts, as the
    // window sequence does.
    void closeWindow()
    {
        if (window && window->isWindow()) {
            window->destroyWindow();
            DuiLib::messageLoop();
        }
    }

    ZoneManager& zones() { return *getZoneManager(); }
    template <class T>
    T* control(const wchar_t* name)
    {
        DuiLib::Control* c = window->paintManager().findControl(name);
        return c ? dynamic_cast<T*>(c) : nullptr;
    }
    std::wstring text(const wchar_t* name) { return control<DuiLib::Control>(name)->text(); }
    bool selected(const wchar_t* name) { return control<DuiLib::Option>(name)->isSelected(); }
    int frame() { return window->videoControl()->currentFrame(); }

    // Screen position of a display pixel of the video.
    DuiLib::Point onVideo(int x, int y)
    {
        window->paintManager().updateLayout();
        const DuiLib::Rect video = window->videoControl()->pos();
        const DuiLib::Rect client = window->windowRect();
        return {client.left + video.left + x, client.top + video.top + y};
    }
    void click(const wchar_t* name)
    {
        DuiLib::headless::click(DuiLib::headless::screenPoint(*window, name));
        pumpUntilIdle();
    }
    void clickVideo(int x, int y)
    {
        DuiLib::headless::click(onVideo(x, y));
        pumpUntilIdle();
    }
    void drag(DuiLib::Point from, DuiLib::Point to)
    {
        DuiLib::headless::mouseDown(onVideo(from.x, from.y));
        DuiLib::headless::mouseMove(onVideo((from.x + to.x) / 2, (from.y + to.y) / 2));
        DuiLib::headless::mouseMove(onVideo(to.x, to.y));
        DuiLib::headless::mouseUp(onVideo(to.x, to.y));
        pumpUntilIdle();
    }
    void key(unsigned key, unsigned modifiers = 0)
    {
        DuiLib::headless::keyDown(key, modifiers);
        DuiLib::headless::keyUp(key, modifiers);
        pumpUntilIdle();
    }
    // Types into a field and moves the focus away from it.
    void typeInto(const wchar_t* name, const std::wstring& value)
    {
        click(name);
        auto* edit = control<DuiLib::Edit>(name);
        edit->setSelection(0, int(edit->text().size()));
        DuiLib::headless::type(value);
        pumpUntilIdle();
        click(L"ComboZone");
        if (auto* combo = control<DuiLib::Combo>(L"ComboZone"))
            combo->closeDropDown();
        pumpUntilIdle();
    }

    // The next confirmation dialog gets this button (or, with "", is
    // closed without one), after `first`, when given, has looked at it.
    static void answerNextQuestion(const std::wstring& button,
                                   const std::function<void(DuiLib::WindowImplBase& dialog)>& first = {})
    {
        DuiLib::headless::script([button, first] {
            DuiLib::WindowImplBase* dialog = DuiLib::detail::windows().back();
            if (first)
                first(*dialog);
            if (button.empty())
                DuiLib::headless::requestClose(*dialog);
            else
                DuiLib::headless::click(DuiLib::headless::screenPoint(*dialog, button));
        });
    }

    // Repaints until the video shows `expected` (the kit decodes on its own
    // thread); the number read from the window's pixels, or -1.
    int shownFrameNumber(int expected)
    {
        int shown = -1;
        waitUntil(
            [&] {
                window->videoControl()->invalidate();
                window->paintNow();
                return (shown = readVideoPixels()) == expected;
            },
            kWaitBound, std::chrono::milliseconds(5));
        return shown;
    }
    int readVideoPixels()
    {
        const DuiLib::Rect r = window->videoControl()->pos();
        std::vector<uint8_t> rgb(size_t(r.width()) * size_t(r.height()) * 3);
        for (int y = 0; y < r.height(); ++y)
            for (int x = 0; x < r.width(); ++x) {
                const DuiLib::Color c = DuiLib::headless::pixel(*window, {r.left + x, r.top + y});
                uint8_t* p = &rgb[(size_t(y) * size_t(r.width()) + size_t(x)) * 3];
                p[0] = uint8_t(c >> 16);
                p[1] = uint8_t(c >> 8);
                p[2] = uint8_t(c);
            }
        return testvideo::readFrameNumber(rgb.data(), r.width(), r.height(), r.width() * 3);
    }

    // The log's page as written when the log ends; the next message starts
    // a new one.
    static std::string logText() { return takeLogText(); }
    static int count(const std::string& text, const std::string& what)
    {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }
};
