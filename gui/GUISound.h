// The click sounds of the GUI. The built-in table holds one sound,
// ("ClickSound", "UI_Click.wav"); asking for any other name plays nothing.
// Main thread only.
#pragma once

#include <map>
#include <memory>
#include <string>

// What a GUI sound plays through. The program's sources come from the
// engine's audio; tests install their own opener to hear what is played.
class GUISoundSource {
public:
    virtual ~GUISoundSource() = default;
    virtual void play() = 0;
};

// Opens the sound file at `path`, unstreamed; null when it cannot.
using GUISoundOpener = std::unique_ptr<GUISoundSource> (*)(const std::string& path);
// Null restores the engine's opener.
void setGUISoundOpener(GUISoundOpener opener);

class GUISound {
public:
    // Empty when the file cannot be opened as a sound.
    static std::shared_ptr<GUISound> create(const std::string& path);

    void play();
    bool hasSource() const { return source != nullptr; }

private:
    GUISound() = default;

    std::unique_ptr<GUISoundSource> source;
};

class GUISoundManager {
public:
    // Every sound of the table from `folder` (ending with a separator);
    // empty, with the missing file logged, when one cannot be loaded.
    static std::shared_ptr<GUISoundManager> create(const std::string& folder);

    bool load(const std::string& folder);
    // Nothing for a name that is not loaded.
    void play(const std::string& name);

private:
    GUISoundManager() = default;

    std::map<std::string, std::shared_ptr<GUISound>> sounds;
};
