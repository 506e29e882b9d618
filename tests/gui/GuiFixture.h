// A GL context, a working folder holding the shipped GUI files (data/GUI
// and the generated font and click sound), a GUI manager over them set
// program-wide, and a current root. Sounds are recorded, not played.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GUILayer.h"
#include "GUIManager.h"
#include "GUISound.h"
#include "ScopedXMLDocument.h"
#include "game/GameLink.h"
#include "graphics/RenderState.h"
#include "support/GlContext.h"
#include "support/TempFolder.h"

namespace guitest {

inline float screenWidth = 1920;
inline float screenHeight = 1080;
inline std::vector<std::string> playedSounds;

inline gameplay::Rectangle screen() { return gameplay::Rectangle(0, 0, screenWidth, screenHeight); }

// Remembers each play of a sound by its file name.
class RecordedSource : public GUISoundSource {
public:
    explicit RecordedSource(std::string file) : file(std::move(file)) {}
    void play() override { playedSounds.push_back(file); }

private:
    std::string file;
};

inline std::unique_ptr<GUISoundSource> openRecorded(const std::string& path)
{
    if (!std::filesystem::exists(path))
        return nullptr;
    return std::make_unique<RecordedSource>(std::filesystem::path(path).filename().string());
}

// The shipped GUI folder copied to `to`.
inline void copyShippedGUI(const std::filesystem::path& to)
{
    std::filesystem::create_directories(to);
    for (const char* from : {TREMAVEN_SOURCE_DIR "/data/GUI", TREMAVEN_BINARY_DIR "/gui_data/GUI"})
        for (const auto& entry : std::filesystem::directory_iterator(from))
            std::filesystem::copy_file(entry.path(), to / entry.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
}

// The engine's record of the GL state it has set belongs to one context:
// made after the context, dropped before it goes, as the game does at
// start-up and shut-down. Kept past its context, it tells the next one's
// draws that blending is already on.
struct EngineGlState {
    EngineGlState() { gameplay::RenderState::initialize(); }
    ~EngineGlState() { gameplay::RenderState::finalize(); }
    EngineGlState(const EngineGlState&) = delete;
    EngineGlState& operator=(const EngineGlState&) = delete;
};

// Every message waiting in the manager's queue, as "sender type", oldest first.
inline std::vector<std::string> drainMessages(const GUIManager& manager)
{
    std::vector<std::string> out;
    GUIMessage message;
    while (manager.getMessageQueue()->pop(message))
        out.push_back(message.sender + " " + std::to_string(message.type));
    return out;
}

class GuiFixture : public ::testing::Test {
protected:
    explicit GuiFixture(int width = 64, int height = 64) : context(width, height) {}

    void SetUp() override
    {
        gameplay::GameLink::install(nullptr, screen);
        playedSounds.clear();
        setGUISoundOpener(openRecorded);
        copyShippedGUI("GUI");
        std::filesystem::copy(TREMAVEN_SOURCE_DIR "/data/res", "res", std::filesystem::copy_options::recursive);
        manager = GUIManager::create("GUI");
        ASSERT_TRUE(manager);
        setGUIManager(manager);
        root = GUIRoot::create();
        manager->setRoot(root);
    }

    void TearDown() override
    {
        layers.clear();
        root.reset();
        manager.reset();
        setGUIManager(nullptr);
        setGUISoundOpener(nullptr);
        gameplay::GameLink::install(nullptr, nullptr);
    }

    // A layout from text; null when it fails to load. Kept until the test ends.
    GUILayer* layout(const std::string& xml)
    {
        ScopedXMLDocument document;
        if (!document.parse(xml.data(), xml.size()))
            return nullptr;
        auto layer = std::make_shared<GUILayer>();
        if (!layer->load(document))
            return nullptr;
        layers.push_back(layer);
        return layer.get();
    }

    GUIElement* named(const std::string& name) const { return root->getControls()->find(name); }

    // Every message waiting, as "sender type".
    std::vector<std::string> drain() const { return drainMessages(*manager); }

    GlContext context;
    EngineGlState glState;
    TempFolder folder;
    std::shared_ptr<GUIManager> manager;
    std::shared_ptr<GUIRoot> root;
    std::vector<std::shared_ptr<GUILayer>> layers;
};

}  // namespace guitest
