#include "GUISound.h"

#include "GUISoundEngine.h"
#include "Log.h"
#include "core/Logger.h"
#include "os/os.h"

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
        const std::string path = folder + entry.file;
        // The engine's loader would only warn on stderr, without the
        // system's reason; a file it cannot open never reaches it.
        const std::string problem = os::whyUnreadable(path);
        std::shared_ptr<GUISound> sound;
        if (problem.empty()) {
            // the engine ends the program on a sound it cannot decode, with
            // words that do not always name it
            const gameplay::FatalContext loading("Unable to load GUI sound " + path);
            sound = GUISound::create(path);
        }
        if (!sound) {
            Log::error("Unable to load GUI sound %s: %s", path.c_str(),
                       problem.empty() ? "it cannot be opened as a sound" : problem.c_str());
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
