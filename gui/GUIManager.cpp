/*
 * Implements the shared GUI state: a program-wide holder for the manager, a name-to-element map, a
 * root that wraps such a map, a first-in-first-out message queue filled through a variadic push,
 * and the manager itself. The manager loads the font, the three atlases, the queue and the sounds
 * in that order. create constructs and then initializes, so a manager it returns has every part
 * but the root set.
 */
#include "GUIManager.h"

#include <cstdarg>

#include "GUISound.h"
#include "GlobalSettings.h"
#include "Log.h"
#include "os/os.h"

namespace {

ProgramWide<GUIManager> programManager;

}  // namespace

std::shared_ptr<GUIManager> getGUIManager() { return programManager.get(); }
void setGUIManager(std::shared_ptr<GUIManager> manager) { programManager.set(std::move(manager)); }

// ---------------------------------------------------------------- control map

std::shared_ptr<GUIControlMap> GUIControlMap::create() { return std::shared_ptr<GUIControlMap>(new GUIControlMap()); }

bool GUIControlMap::insert(const std::string& name, GUIElement* element)
{
    // emplace keeps an existing entry, so a second element under a taken name is refused and the
    // first keeps the name.
    return controls.emplace(name, element).second;
}

void GUIControlMap::erase(const std::string& name, const GUIElement* element)
{
    const auto found = controls.find(name);
    // The element is compared as well, so an element that lost its name to another cannot remove
    // the new holder's entry.
    if (found != controls.end() && found->second == element)
        controls.erase(found);
}

GUIElement* GUIControlMap::find(const std::string& name) const
{
    const auto found = controls.find(name);
    return found == controls.end() ? nullptr : found->second;
}

// ---------------------------------------------------------------- root

std::shared_ptr<GUIRoot> GUIRoot::create()
{
    std::shared_ptr<GUIRoot> root(new GUIRoot());
    root->controls = GUIControlMap::create();
    if (!root->controls)
        return nullptr;
    return root;
}

void GUIRoot::setText(const std::string& elementName, const std::string& text)
{
    if (GUIElement* element = controls->find(elementName))
        element->setText(text);
}

// ---------------------------------------------------------------- queue

std::shared_ptr<GUIMessageQueue> GUIMessageQueue::create()
{
    return std::shared_ptr<GUIMessageQueue>(new GUIMessageQueue());
}

void GUIMessageQueue::push(const std::string& sender, int type, int count, ...)
{
    GUIMessage message;
    message.sender = sender;
    message.type = type;
    va_list arguments;
    va_start(arguments, count);
    for (int i = 0; i < count; ++i) {
        // Each variadic argument is read as const char*, so callers must pass exactly count C
        // strings. A null one becomes an empty argument.
        const char* argument = va_arg(arguments, const char*);
        message.arguments.emplace_back(argument ? argument : "");
    }
    va_end(arguments);
    messages.push_back(std::move(message));
}

bool GUIMessageQueue::pop(GUIMessage& out)
{
    if (messages.empty())
        return false;
    out = std::move(messages.front());
    messages.pop_front();
    return true;
}

// ---------------------------------------------------------------- manager

GUIManager::GUIManager(const std::string& given) : folder(given)
{
    // A backslash anywhere in the path makes it the separator, otherwise '/' is used. "GUI"
    // becomes "GUI/", a path with backslashes gets a trailing backslash, and an empty folder
    // becomes "/".
    const char separator = given.find('\\') != std::string::npos ? '\\' : '/';
    if (folder.empty() || folder.back() != separator)
        folder += separator;
}

GUIManager::~GUIManager()
{
    // reverse order of the fields
    root.reset();
    soundManager.reset();
    messageQueue.reset();
    editGraphic.reset();
    dialogGraphic.reset();
    buttonsGraphic.reset();
    font.reset();
}

std::shared_ptr<GUIManager> GUIManager::create(const std::string& folder)
{
    std::shared_ptr<GUIManager> manager(new GUIManager(folder));
    if (!manager->initialize())
        return nullptr;
    return manager;
}

bool GUIManager::initialize()
{
    // Stops at the first failure. Parts already loaded stay set until the manager is destroyed.
    if (!loadFont() || !loadGraphics())
        return false;
    messageQueue = GUIMessageQueue::create();
    if (!messageQueue)
        return false;
    soundManager = GUISoundManager::create(folder);
    return soundManager != nullptr;
}

bool GUIManager::loadFont()
{
    // The settings refuse a language that could not be one file name.
    const auto settings = getGlobalSettings();
    const std::string language = settings ? settings->language : "English";
    const std::string chosen = folder + language + ".ttf";
    const std::string english = folder + "English.ttf";
    const char* chosenRefusal = "";
    font = GUIFont::create("Font", chosen, &chosenRefusal);
    if (font)
        return true;
    // the same file again would be refused for the same reason
    const char* englishRefusal = chosenRefusal;
    if (english != chosen)
        font = GUIFont::create("Font", english, &englishRefusal);
    if (font) {
        // Most languages have no font of their own; one that has and is
        // refused is worth a line.
        if (os::exists(chosen)) {
            if (const auto log = Log::getInstance())
                log->write(Log::Warning, "Unable to load GUI font %s: %s; %s is used", chosen.c_str(), chosenRefusal,
                           english.c_str());
        }
        return true;
    }
    // Without a font the trainer cannot start: the user must learn which
    // file to replace and why.
    if (english != chosen)
        Log::error("Unable to load GUI font %s: %s", chosen.c_str(), chosenRefusal);
    Log::error("Unable to load GUI font %s: %s", english.c_str(), englishRefusal);
    return false;
}

bool GUIManager::loadGraphics()
{
    // The atlases load in a fixed order, and the first failure ends loading and leaves the later
    // ones unset.
    buttonsGraphic = GUIGraphic::create(folder + "Buttons.xml", folder);
    if (!buttonsGraphic)
        return false;
    dialogGraphic = GUIGraphic::create(folder + "Dialog.xml", folder);
    if (!dialogGraphic)
        return false;
    editGraphic = GUIGraphic::create(folder + "Edit.xml", folder);
    return editGraphic != nullptr;
}
