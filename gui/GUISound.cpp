#include "GUISound.h"

#include "GUISoundEngine.h"
#include "Log.h"

namespace {

GUISoundOpener installedOpener = nullptr;

struct SoundFile {
    const char* name;
    const char* file;
};

const SoundFile soundTable[] = {
    {"ClickSound", "UI_Click.wav"},
};

}  // namespace

void setGUISoundOpener(GUISoundOpener opener) { installedOpener = opener; }

std::shared_ptr<GUISound> GUISound::create(const std::string& path)
{
    std::unique_ptr<GUISoundSource> source =
        installedOpener ? installedOpener(path) : openEngineSound(path);
    if (!source)
        return nullptr;
    std::shared_ptr<GUISound> sound(new GUISound());
    sound->source = std::move(source);
    return sound;
}

void GUISound::play()
{
    if (source)
        source->play();
}

std::shared_ptr<GUISoundManager> GUISoundManager::create(const std::string& folder)
{
    std::shared_ptr<GUISoundManager> manager(new GUISoundManager());
    if (!manager->load(folder))
        return nullptr;
    return manager;
}

bool GUISoundManager::load(const std::string& folder)
{
    for (const SoundFile& entry : soundTable) {
        std::shared_ptr<GUISound> sound = GUISound::create(folder + entry.file);
        if (!sound) {
            // the engine's warning goes to the standard error stream only
            Log::error("Unable to load GUI sound %s", (folder + entry.file).c_str());
            return false;
        }
        sounds.emplace(entry.name, sound);
    }
    return true;
}

void GUISoundManager::play(const std::string& name)
{
    const auto found = sounds.find(name);
    if (found != sounds.end() && found->second && found->second->hasSource())
        found->second->play();
}
