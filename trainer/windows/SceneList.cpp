#include "windows/SceneList.h"

#include "File.h"
#include "Log.h"
#include "Translations.h"
#include "Utility.h"
#include "os/EndSignals.h"
#include "os/os.h"
#include "services/CameraInterface.h"
#include "services/GameSettings.h"
#include "services/Options.h"
#include "services/ProgramState.h"
#include "services/Services.h"
#include "services/SpaceToStart.h"
#include "windows/Updater.h"
#include "x11/Desktop.h"

using namespace DuiLib;

std::string gameWindowTitle;

namespace {

constexpr unsigned kEndTimer = 1;
constexpr unsigned kEndTimerPeriodMs = 100;

// An invisible control whose timer closes its window once the program asks
// the dialog thread to end.
class EndWatcher : public Control {
public:
    explicit EndWatcher(TrainerWindow& window) : window_(window) {}
    void handleEvent(UIEvent& event) override
    {
        if (event.type == UIEventType::Timer && event.timerId == kEndTimer) {
            if (dialogEndRequested.load())
                window_.endByProgram();
            return;
        }
        Control::handleEvent(event);
    }

private:
    TrainerWindow& window_;
};

constexpr uint32_t kDialogStyle = Style::Popup;
constexpr uint32_t kDialogExStyle = ExStyle::StaticEdge;

}  // namespace

std::wstring getFileVersionString() { return fromUtf8(TREMAVEN_VERSION); }

// ---- TrainerWindow ---------------------------------------------------------

long TrainerWindow::handleMessage(const Message& msg)
{
    switch (msg.type) {
    case MessageType::Create:
        if (auto* root = dynamic_cast<Container*>(paintManager().root())) {
            auto* watcher = new EndWatcher(*this);
            // hidden: it takes no room in the layout and no input
            watcher->setVisible(false);
            root->add(watcher);
            paintManager().setTimer(watcher, kEndTimer, kEndTimerPeriodMs);
        }
        break;
    case MessageType::Destroy:
        postQuitMessage(0);
        break;
    case MessageType::EraseBackground:
        return 1;
    case MessageType::MouseMove:
        // a camera shot moves the pointer too, but must not show the cursor
        if (storeMousePosition(msg.pt.x, msg.pt.y) && !isCameraInput(int(msg.extraInfo)))
            requestCursorWake();
        break;
    case MessageType::LeftButtonDown:
        if (!isCameraInput(int(msg.extraInfo)))
            requestCursorWake();
        break;
    default:
        break;
    }
    return WindowImplBase::handleMessage(msg);
}

std::wstring TrainerWindow::skinFolder() { return getSkinFolder(); }

std::wstring TrainerWindow::skinFile() { return getLocalizedSkinFile(skinName_); }

void TrainerWindow::endByProgram()
{
    endedByProgram_ = true;
    close(0);
}

void TrainerWindow::fail(const std::string& line)
{
    Log::error("%s", line.c_str());
    failure_.push_back(line);
}

void TrainerWindow::onCreateFailed()
{
    fail("Unable to create window " + toUtf8(windowClassName()) + ": " + skinError());
}

DialogsEnd TrainerWindow::ending() const
{
    return failure_.empty() ? DialogsEnd(1) : DialogsEnd::failed(failure_);
}

bool TrainerWindow::runModal(const wchar_t* caption)
{
    failure_.clear();
    if (const unsigned long game = x11::findWindow("gameplay", gameWindowTitle))
        setForeignOwner(game);
    if (!create(nullptr, caption, kDialogStyle, kDialogExStyle))
        return false;
    centerWindow();
    // the modal loop ends when the window closes; the quit message its
    // destruction posts ends the thread's loop
    const bool closed = showModal() != -1 && messageLoop() >= 0;
    // No one chose to end: the window was lost, not answered.
    if (!closed && !endedByProgram_ && !os::endSignal())
        fail("Input ended while window " + toUtf8(windowClassName()) + " was shown");
    if (isWindow()) {
        // Input ended with the window still open: the display is gone. Its
        // destruction posts the quit message the loop above never took;
        // left queued, it would end the next window's loop on this thread
        // before that window could show.
        destroyWindow();
        messageLoop();
    }
    shutdownToolkit();
    return closed;
}

// ---- UpgradeAvailable ------------------------------------------------------

UpgradeAvailable::UpgradeAvailable() : TrainerWindow("UpgradeAvailable.xml")
{
    mapNotification(L"click", &UpgradeAvailable::onClick);
    mapNotification(L"selectchanged", &UpgradeAvailable::onSelectChanged);
    mapNotification(L"itemselect", &UpgradeAvailable::ignore);
    mapNotification(L"killfocus", &UpgradeAvailable::ignore);
}

std::shared_ptr<UpgradeAvailable> UpgradeAvailable::create()
{
    return std::shared_ptr<UpgradeAvailable>(new UpgradeAvailable());
}

bool UpgradeAvailable::show()
{
    gameInputBlocked = true;
    const bool shown = runModal(L"Upgrade Available");
    gameInputBlocked = false;
    return shown;
}

void UpgradeAvailable::onClick(Notification& notification)
{
    const std::wstring& name = notification.sender->name();
    if (name == L"ImageButton") {
        openDownloadPage("../../Settings/Settings.ini");
    } else if (name == L"ButtonClose") {
        gameInputBlocked = false;
        close(1);
    }
}

void UpgradeAvailable::onSelectChanged(Notification& notification)
{
    if (notification.sender->name() != L"CheckDisable")
        return;
    auto* option = dynamic_cast<Option*>(notification.sender);
    if (auto options = getOptions(); options && option) {
        options->ShowNotification = !option->isSelected();
        // the lists that open later in this session ask the copy
        showNotification = options->ShowNotification;
    }
}

// ---- LoadScene -------------------------------------------------------------

LoadScene::LoadScene() : TrainerWindow("LoadScene.xml")
{
    mapNotification(L"click", &LoadScene::onClick);
    // The space-to-start box stands beside its label in the column of the
    // pause box below it; moving it left by half the label's width, meant
    // to centre it under the label, drew it over the text.
    mapNotification(L"windowinit", &LoadScene::ignore);
    mapNotification(L"selectchanged", &LoadScene::ignore);
    mapNotification(L"itemselect", &LoadScene::ignore);
    mapNotification(L"killfocus", &LoadScene::ignore);
}

std::shared_ptr<LoadScene> LoadScene::create(std::string* failure)
{
    std::shared_ptr<LoadScene> window(new LoadScene());
    if (!window->loadSceneList()) {
        const std::string why = os::whyUnlistable("Scenes");
        const std::string line = "Unable to list the scenes in Scenes/: " + (why.empty() ? "it cannot be read" : why);
        Log::error("%s", line.c_str());
        if (failure)
            *failure = line;
        return nullptr;
    }
    return window;
}

bool LoadScene::loadSceneList() { return listSceneFolders(scenes_); }

bool LoadScene::show()
{
    choice_ = Choice::None;
    return runModal(L"Load Scene");
}

void LoadScene::onSkinLoaded()
{
    showVersion();
    fillSceneList();
    loadCheckBoxes();
    if (!sceneListNotice.empty())
        showNotice(sceneListNotice);
}

void LoadScene::showVersion()
{
    auto* title = find<Label>(L"Title");
    if (!title)
        return;
    title->setText(title->text() + L" " + fromUtf8(translate("Version")) + L" " + getFileVersionString());
}

void LoadScene::fillSceneList()
{
    auto* list = find<List>(L"SceneList");
    if (!list)
        return;
    list->setName(L"ListContainer");
    list->removeAll();
    for (const std::string& name : scenes_) {
        auto* row = new ListContainerElement;
        row->setName(L"Row");
        row->setFixedHeight(16);
        auto* layout = new HorizontalLayout;
        layout->setMouseEnabled(false);
        auto* text = new Text;
        text->setName(L"ListItem");
        text->setText(fromUtf8(name));
        text->setToolTip(fromUtf8(formatString("Load %s scenario", name.c_str())));
        text->setAttribute(L"endellipsis", L"true");
        text->setTextPadding({6, 0, 0, 0});
        text->setMouseEnabled(false);
        layout->add(text);
        row->add(layout);
        list->add(row);
    }
    if (list->count() > 0)
        list->selectItem(0, false);
}

void LoadScene::loadCheckBoxes()
{
    // pause-on-last-frame is always shown and loaded, so a save never
    // writes back a box that showed the skin's state instead of the setting
    if (auto* pause = find<Option>(L"CheckPauseOnLastFrame"))
        pause->selected(pauseOnLastFrame.load(), false);
    if (!getSpaceToStart())
        return;
    if (auto* container = find<Control>(L"CheckSpaceContainer"))
        container->setVisible(true);
    auto settings = getGameSettings();
    if (auto* space = find<Option>(L"CheckSpaceToStart"))
        space->selected(settings ? settings->getBool("spacetostart", true) : true, false);
}

void LoadScene::saveCheckBoxes()
{
    auto settings = getGameSettings();
    if (!settings)
        return;
    if (auto* space = find<Option>(L"CheckSpaceToStart"); space && getSpaceToStart())
        settings->setBool("spacetostart", space->isSelected());
    if (auto* pause = find<Option>(L"CheckPauseOnLastFrame")) {
        settings->setBool("pauseonlastframe", pause->isSelected());
        pauseOnLastFrame = pause->isSelected();
    }
}

bool LoadScene::storeSelection()
{
    auto* list = find<List>(L"ListContainer");
    if (!list)
        return false;
    const int index = list->currentSelection();
    if (index < 0 || index >= int(scenes_.size()))
        return false;
    selectedScene = scenes_[size_t(index)];
    return true;
}

void LoadScene::showNotice(const std::string& text)
{
    if (auto* notice = find<Label>(L"LoadError")) {
        notice->setText(fromUtf8(text));
        notice->setVisible(true);
    }
}

void LoadScene::handOverToUpdater(bool started, Choice choice)
{
    if (!started) {
        // ending now would leave the user with neither trainer nor updater
        showNotice(translate("UpdaterNotStarted"));
        return;
    }
    // the updater takes over; the launcher is not started at exit
    commandLineFlags &= ~unsigned(Launcher);
    choice_ = choice;
    quitRequested = true;
    close(1);
}

void LoadScene::onClick(Notification& notification)
{
    const std::wstring& name = notification.sender->name();
    if (name == L"ButtonLoadScene") {
        if (!storeSelection())
            return;
        saveCheckBoxes();
        choice_ = Choice::Load;
        close(1);
    } else if (name == L"ButtonUpdate") {
        handOverToUpdater(runUpdaterCheck(""), Choice::Update);
    } else if (name == L"ButtonUpdateScenes") {
        handOverToUpdater(runScenesUpdaterCheck(), Choice::UpdateScenes);
    } else if (name == L"ButtonExit") {
        saveCheckBoxes();
        choice_ = Choice::Exit;
        quitRequested = true;
        close(1);
    }
}
