// What all GUI elements share: the text font, the three atlases the
// controls draw from ("Buttons.xml", "Dialog.xml", "Edit.xml"), the queue
// through which controls report presses and releases, the click sounds,
// and the current root, the name registry a loading layout registers its
// elements in. The trainer makes one at start-up for "GUI/" and holds it
// program-wide (setGUIManager); dialogs make a root each, set it current
// before they load, set label texts by name through it and drain the queue
// every update. Main thread only.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>

#include "GUIElement.h"
#include "GUIFont.h"
#include "GUIGraphic.h"
#include "ProgramWide.h"

class GUISoundManager;

// Element name to element. Does not own the elements; an element takes its
// own entry out when it is renamed or destroyed, so no entry outlives its
// element.
class GUIControlMap {
public:
    static std::shared_ptr<GUIControlMap> create();

    // Leaves the map as it was when the name is taken.
    bool insert(const std::string& name, GUIElement* element);
    // Only the entry of this element under this name.
    void erase(const std::string& name, const GUIElement* element);
    GUIElement* find(const std::string& name) const;
    size_t size() const { return controls.size(); }

private:
    GUIControlMap() = default;

    std::map<std::string, GUIElement*> controls;
};

class GUIRoot {
public:
    // A root with a new empty control map.
    static std::shared_ptr<GUIRoot> create();

    // The named element's setText; nothing for a name no element holds.
    void setText(const std::string& elementName, const std::string& text);

    const std::shared_ptr<GUIControlMap>& getControls() const { return controls; }

private:
    GUIRoot() = default;

    std::shared_ptr<GUIControlMap> controls;
};

// First in, first out; no limit. Controls push while they handle input, the
// dialogs pop during the update, both on the main thread.
class GUIMessageQueue {
public:
    static std::shared_ptr<GUIMessageQueue> create();

    // The `count` C strings that follow are the message's arguments.
    void push(const std::string& sender, int type, int count, ...);
    // The oldest message into `out`; false (out unchanged) when empty.
    bool pop(GUIMessage& out);
    bool empty() const { return messages.empty(); }

private:
    GUIMessageQueue() = default;

    std::deque<GUIMessage> messages;
};

class GUIManager {
public:
    // The manager for the GUI folder (a separator is added when missing),
    // initialised; empty when any part fails.
    static std::shared_ptr<GUIManager> create(const std::string& folder);

    // Font, atlases, queue, sounds, in that order; false at the first failure.
    bool initialize();
    // "<language>.ttf" of the global settings ("English" without them), else
    // "English.ttf", from the GUI folder. When neither loads, each refused
    // file is logged with its reason; a language font that is there but
    // refused is logged as a warning when English.ttf stands in.
    bool loadFont();
    bool loadGraphics();

    std::shared_ptr<GUIFont> getFont() const { return font; }
    std::shared_ptr<GUIGraphic> getButtonsGraphic() const { return buttonsGraphic; }
    std::shared_ptr<GUIGraphic> getDialogGraphic() const { return dialogGraphic; }
    std::shared_ptr<GUIGraphic> getEditGraphic() const { return editGraphic; }
    std::shared_ptr<GUIMessageQueue> getMessageQueue() const { return messageQueue; }
    std::shared_ptr<GUISoundManager> getSoundManager() const { return soundManager; }
    std::shared_ptr<GUIRoot> getRoot() const { return root; }
    const std::string& getFolder() const { return folder; }

    // An empty pointer leaves the manager without a current root.
    void setRoot(const std::shared_ptr<GUIRoot>& newRoot) { root = newRoot; }

    ~GUIManager();

private:
    explicit GUIManager(const std::string& folder);

    // Released in reverse order of declaration.
    std::shared_ptr<GUIFont> font;
    std::shared_ptr<GUIGraphic> buttonsGraphic;
    std::shared_ptr<GUIGraphic> dialogGraphic;
    std::shared_ptr<GUIGraphic> editGraphic;
    std::shared_ptr<GUIMessageQueue> messageQueue;
    std::shared_ptr<GUISoundManager> soundManager;
    std::shared_ptr<GUIRoot> root;
    std::string folder;
};

// The program-wide GUI manager: set by the trainer's start-up, reset at
// shut-down; a copy, empty when unset.
std::shared_ptr<GUIManager> getGUIManager();
void setGUIManager(std::shared_ptr<GUIManager> manager);
