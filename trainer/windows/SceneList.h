// The trainer's two windows on the dialog thread: the upgrade notice and the
// scene list. They run on the window toolkit with a connection of their own
// and never call the engine: what the main thread must do (wake the cursor,
// ignore game input while the notice shows, start or quit) they say through
// the flags of ProgramState.h.
#pragma once

#include "DuiLib.h"
#include "windows/DialogThread.h"

#include <memory>
#include <string>
#include <vector>

// What both windows share: the skin in the user's language, the end of the
// modal loop when the window goes, the mouse rules (camera shots never wake
// the cursor), and a timer that closes the window when the program ends
// meanwhile.
class TrainerWindow : public DuiLib::WindowImplBase {
public:
    long handleMessage(const DuiLib::Message& msg) override;
    std::wstring skinFolder() override;
    std::wstring skinFile() override;

    // Closed by the end timer rather than by the user.
    bool endedByProgram() const { return endedByProgram_; }
    void endByProgram();
    // The window could not be made (the toolkit's reason, logged here
    // rather than on stderr: the trainer says its failed start once).
    void onCreateFailed() override;

    // What the dialog thread ends with once show returned false or the
    // program closed the window: the program ends, as asked, or the window
    // failed, with the line logged for it.
    DialogsEnd ending() const;

protected:
    // The skin's pictures are the installation's: one that cannot be read
    // stops the window as a broken skin does, named, rather than leaving a
    // check box unseen.
    explicit TrainerWindow(std::string skinName) : skinName_(std::move(skinName)) { requireSkinImages(true); }
    // Creates the window over the game window, centred, and runs its loop
    // until the window is gone. False when it could not be made or input
    // ended first (the display went away, or an end signal came).
    bool runModal(const wchar_t* caption);
    void ignore(DuiLib::Notification&) {}

private:
    void fail(const std::string& line);

    std::string skinName_;
    bool endedByProgram_ = false;
    // Why the window failed; empty when it did not.
    std::vector<std::string> failure_;
};

class UpgradeAvailable : public TrainerWindow {
public:
    static std::shared_ptr<UpgradeAvailable> create();
    // Shows the notice modally; game input is ignored until it closes.
    bool show();

    std::wstring windowClassName() const override { return L"UpgradeAvailableWindow"; }
    void onClick(DuiLib::Notification& notification) override;
    void onSelectChanged(DuiLib::Notification& notification);

private:
    UpgradeAvailable();
};

class LoadScene : public TrainerWindow {
public:
    enum class Choice { None, Load, Update, UpdateScenes, Exit };

    // Empty when "Scenes/" cannot be listed; the line logged for it in
    // `failure` when given.
    static std::shared_ptr<LoadScene> create(std::string* failure = nullptr);
    // The folders of "Scenes/" holding a file "Scene.xml" and no file
    // "Replaced", in listing order.
    bool loadSceneList();
    bool show();

    Choice choice() const { return choice_; }
    const std::vector<std::string>& scenes() const { return scenes_; }

    std::wstring windowClassName() const override { return L"LoadSceneWindow"; }
    void onSkinLoaded() override;
    void onClick(DuiLib::Notification& notification) override;

private:
    LoadScene();
    void showVersion();
    void fillSceneList();
    void loadCheckBoxes();
    void saveCheckBoxes();
    bool storeSelection();
    // The line above the rows ("LoadError") shows `text`.
    void showNotice(const std::string& text);
    // After an update button: the trainer ends when the updater took over,
    // else the list stays and says so.
    void handOverToUpdater(bool started, Choice choice);

    std::vector<std::string> scenes_;
    Choice choice_ = Choice::None;
};

// The title of the game window, by which the windows find their owner.
extern std::string gameWindowTitle;

// The program's version, four numbers joined by dots.
std::wstring getFileVersionString();
