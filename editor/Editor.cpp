#include "Editor.h"

#include "BranchList.h"
#include "File.h"
#include "FilesTogether.h"
#include "Log.h"
#include "SceneManager.h"
#include "SceneWindows.h"
#include "Settings.h"
#include "Translations.h"
#include "Utility.h"
#include "XmlText.h"

#include <tinyxml2.h>
#include "ZoneFormat.h"
#include "ZoneManager.h"
#include "os/EndSignals.h"
#include "os/os.h"

EditorScreen currentScreen = EditorScreen::OpenOrCreateScene;
bool quitRequested = false;
bool newSceneRequested = false;
bool zoneEditRequested = false;
bool sceneCreated = false;
std::string sceneFolderName;
int chosenBranch = 0;
std::string branchListMessage;
std::string openSceneMessage;
std::function<bool()> showZoneEditWindow;

namespace {

std::shared_ptr<SceneManager> sceneManager;
// Set when a window could not be made: the editor ends with a failure.
bool windowFailed = false;

// One showing of a screen's window; false when it could not be made.
template <class W>
bool showScreenWindow(const std::shared_ptr<W>& window, const wchar_t* title)
{
    if (!window) {
        quitRequested = true;
        return false;
    }
    if (!runWindowSequence(*window, nullptr, title, kEditorWindowStyle, kEditorWindowExStyle)) {
        windowFailed = true;
        quitRequested = true;
        return false;
    }
    return true;
}

}  // namespace

std::shared_ptr<SceneManager> getSceneManager() { return sceneManager; }
void setSceneManager(std::shared_ptr<SceneManager> manager) { sceneManager = std::move(manager); }

void resetEditorState()
{
    currentScreen = EditorScreen::OpenOrCreateScene;
    quitRequested = newSceneRequested = zoneEditRequested = sceneCreated = false;
    sceneFolderName.clear();
    chosenBranch = 0;
    branchListMessage.clear();
    openSceneMessage.clear();
    windowFailed = false;
}

void loadLanguageSetting()
{
    languageName = "English";
    if (const auto reader = readIniFile("../../Settings/Settings.ini"))
        languageName = reader->Get("", "language", "English");
}

bool initEditorInterfaces()
{
    loadLanguageSetting();
    auto translations = Translations::create("Translations.ini", languageName);
    if (!translations)
        return false;
    setTranslations(translations);
    sceneManager = SceneManager::create();
    if (!sceneManager)
        return false;
    quitRequested = false;
    newSceneRequested = false;
    return true;
}

void releaseEditorInterfaces()
{
    sceneManager.reset();
    setTranslations(nullptr);
}

void runOpenSceneScreen()
{
    if (!showScreenWindow(OpenScene::create(), L"Open or Create Scene") || quitRequested)
        return;
    if (newSceneRequested) {
        currentScreen = EditorScreen::NewScene;
        return;
    }
    if (!sceneManager)
        return;
    if (sceneManager->load("")) {
        currentScreen = EditorScreen::BranchList;
        chosenBranch = 0;
    } else if (!sceneManager->name.empty()) {
        openSceneMessage = formatString("%s %s", translate("SceneLoadFailed").c_str(), sceneManager->name.c_str());
    }
}

void runNewSceneScreen()
{
    newSceneRequested = false;
    if (!showScreenWindow(NewScene::create(), L"New Scene") || quitRequested)
        return;
    currentScreen = sceneCreated ? EditorScreen::BranchList : EditorScreen::OpenOrCreateScene;
}

void runBranchListScreen()
{
    if (!showScreenWindow(BranchList::create(), L"Quorlan") || quitRequested)
        return;
    if (zoneEditRequested)
        currentScreen = EditorScreen::ZoneEdit;
}

void runZoneEditScreen()
{
    zoneEditRequested = false;
    if (!showZoneEditWindow) {
        Log::error("Zone editing is not available");
    } else if (!showZoneEditWindow()) {
        quitRequested = true;
    }
    if (!quitRequested)
        currentScreen = EditorScreen::BranchList;
}

void runEditorStep()
{
    switch (currentScreen) {
    case EditorScreen::OpenOrCreateScene:
        runOpenSceneScreen();
        break;
    case EditorScreen::NewScene:
        runNewSceneScreen();
        break;
    case EditorScreen::BranchList:
        runBranchListScreen();
        break;
    case EditorScreen::ZoneEdit:
        runZoneEditScreen();
        break;
    }
}

bool runEditor()
{
    quitRequested = false;
    newSceneRequested = false;
    windowFailed = false;
    while (!quitRequested)
        runEditorStep();
    return !windowFailed;
}

std::shared_ptr<ZoneManager> loadZonesOfVideo(const std::string& base, int frameCount, bool withBinary)
{
    // The look and the load read one save's pair.
    const os::FolderLock lock = holdZoneFilesToOpen(base);
    if (lock.state() == os::FolderLock::State::Taken)
        return nullptr;
    // The zone manager takes a names file it cannot parse for a missing one;
    // here that is a failure, so its zones are not lost by the next save.
    const std::string xmlPath = filesTogetherToRead(zoneFilePaths(base))[0];
    if (!xmlPath.empty() && os::isFile(xmlPath)) {
        tinyxml2::XMLDocument document;
        if (!loadXmlDocument(xmlPath, document)) {
            Log::error("Zone info file %s is corrupt", xmlPath.c_str());
            return nullptr;
        }
    }
    return ZoneManager::load(base, frameCount, withBinary);
}

int editorMain(const std::string& commandLine)
{
    parseCommandLine(commandLine);
    if (!initEditorInterfaces()) {
        Log::error("Unable to initialize editor interfaces.");
        return 1;
    }
    resetEditorState();
    const int exitCode = runEditor() ? 0 : 1;
    releaseEditorInterfaces();
    // asked to end from outside (a logout, a kill): no launcher
    if ((commandLineFlags & Launcher) && !os::endSignal())
        returnToLauncher();
    return exitCode;
}
