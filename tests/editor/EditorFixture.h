// A headless editor for one test: a fresh working folder holding the
// shipped skins and translations, a new scene manager, and helpers that
// find the editor's windows and press their controls as a user would.
#pragma once

#include "BranchList.h"
#include "DuiLib.h"
#include "Editor.h"
#include "File.h"
#include "HeadlessBackend.h"
#include "SceneManager.h"
#include "Translations.h"
#include "UIThread.h"
#include "Utility.h"
#include "TestVideo.h"
#include "ZoneManager.h"
#include "support/Pump.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class EditorFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        DuiLib::headless::use();
        std::filesystem::create_directory_symlink(TREMAVEN_SOURCE_DIR "/data/UI", folder.path() / "UI");
        std::filesystem::copy_file(TREMAVEN_SOURCE_DIR "/data/Translations.ini", folder.path() / "Translations.ini");
        resetEditorState();
        languageName = "English";
        setTranslations(Translations::create("Translations.ini", "English"));
        setSceneManager(SceneManager::create());
        showZoneEditWindow = nullptr;
    }
    void TearDown() override
    {
        setSceneManager(nullptr);
        setTranslations(nullptr);
        setZoneManager(nullptr);
        currentVideoPath.clear();
        showZoneEditWindow = nullptr;
    }

    std::shared_ptr<SceneManager> scene() { return getSceneManager(); }

    // A scene in memory with the given branches (ID, video) and the folder
    // it is saved in.
    void makeScene(const std::string& name, const std::vector<std::pair<std::string, std::string>>& branches)
    {
        scene()->name = name;
        sceneFolderName = name;
        for (size_t i = 0; i < branches.size(); ++i) {
            scene()->newBranch();
            scene()->setBranchID(int(i), branches[i].first);
            scene()->setBranchFilename(int(i), branches[i].second);
        }
    }

public:
    // The newest open window of a class.
    static DuiLib::WindowImplBase* windowOf(const std::wstring& className)
    {
        DuiLib::WindowImplBase* found = nullptr;
        for (DuiLib::WindowImplBase* w : DuiLib::detail::windows())
            if (w->isWindow() && w->windowClassName() == className && (!found || w->windowId() > found->windowId()))
                found = w;
        return found;
    }

    static void press(const std::wstring& className, const wchar_t* control)
    {
        DuiLib::WindowImplBase* window = windowOf(className);
        ASSERT_NE(window, nullptr) << "no window " << DuiLib::toUtf8(className);
        ASSERT_NE(window->paintManager().findControl(control), nullptr) << DuiLib::toUtf8(control);
        DuiLib::headless::click(DuiLib::headless::screenPoint(*window, control));
    }

    // A small Ogg Theora clip (its folder made on the way); its bytes.
    static std::string writeClip(const std::string& path, int frames = 3)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        testvideo::VideoSpec spec;
        spec.width = testvideo::kMinWidth;
        spec.height = testvideo::kMinHeight;
        spec.frames = frames;
        std::string error;
        EXPECT_TRUE(testvideo::writeVideo(path, spec, nullptr, &error)) << error;
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

protected:
    // A branch list shown without its modal loop, for calling its handlers.
    std::shared_ptr<BranchList> openBranchList()
    {
        auto window = BranchList::create();
        EXPECT_TRUE(window->WindowImplBase::create(nullptr, L"Quorlan", kEditorWindowStyle, kEditorWindowExStyle));
        window->showWindow(true);
        pumpUntilIdle();
        return window;
    }

    TempFolder folder;
};
