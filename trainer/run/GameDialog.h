// What the run's two panels share: a layout of the trainer's GUI loaded
// into a GUI root of its own, whose first element is the dialog the run
// shows, hides, draws and (for the review) passes the mouse to. A shown
// dialog is an enabled one; showing makes its root the GUI manager's
// current root, so label texts set by name reach this layout. The layer
// holds the GUI manager's textures: release the dialog before the manager.
// Main thread only.
#pragma once

#include <memory>
#include <string>

class GUIElement;
class GUILayer;
class GUIRoot;

class GameDialog {
public:
    virtual ~GameDialog();
    GameDialog(const GameDialog&) = delete;
    GameDialog& operator=(const GameDialog&) = delete;

    // The layout's dialog element; never null once created.
    GUIElement* getDialog() const { return dialog; }
    const std::shared_ptr<GUIRoot>& getRoot() const { return root; }

    bool isShown() const;
    // Enables (or disables) the dialog; showing makes this root the GUI
    // manager's current one, hiding leaves the manager without one.
    void setShown(bool shown);
    // The layout, shown or not (the run asks isShown first).
    void draw(float elapsedMs) const;

protected:
    GameDialog() = default;

    // A new root made the GUI manager's current root, then the layout
    // `file` of the manager's folder loaded into it. Logs "Unable to create
    // GUI root", "GUI manager is invalid", or `noDialog` when the layout
    // gives no dialog element, and returns false; a layout file that cannot
    // be read or holds no dialog is logged first with why, and its path put
    // in `unloadable` when given.
    bool loadLayout(const std::string& file, const char* noDialog, std::string* unloadable = nullptr);

    std::shared_ptr<GUIRoot> root;
    std::shared_ptr<GUILayer> layer;
    GUIElement* dialog = nullptr;  // owned by the layer
};
