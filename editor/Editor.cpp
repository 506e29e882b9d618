#include "Editor.h"

#include "BranchList.h"
#include "Confirmation.h"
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

#include <cerrno>
#include <cstdio>

EditorScreen currentScreen = EditorScreen::OpenOrCreateScene;
bool quitRequested = false;
bool newSceneRequested = false;
bool zoneEditRequested = false;
bool sceneCreated = false;
std::string sceneFolderName;
int chosenBranch = 0;
std::string branchListMessage;
std::string openSceneMessage;
std::function<WindowEnd()> showZoneEditWindow;

namespace {

std::shared_ptr<SceneManager> sceneManager;
// Set when a window could not be shown: the editor ends with a failure.
bool windowFailed = false;
// Set once a window has been shown: an end after it is no failed start.
bool windowShown = false;
// Set once a branch list has been shown: from then on the scene in memory
// may hold edits not saved, which no window that cannot be made may drop
// without the user's word.
bool editsHeld = false;
// What Log.html got for the windows that end the editor, for its line on
// stderr; each step starts it anew.
std::vector<std::string> endReasons;

// The editor ends because a window did not close.
void endFor(const WindowEnd& end)
{
    quitRequested = true;
    windowFailed = true;
    if (!end.logged.empty())
        endReasons.push_back(end.logged);
}

// One showing of a screen's window.
template <class W>
WindowEnd showScreenWindow(const std::shared_ptr<W>& window, std::wstring_view className, const wchar_t* title)
{
    if (!window)
        return windowNotMade(className, "not enough memory");
    const WindowEnd end = runWindowSequence(*window, nullptr, title, kEditorWindowStyle, kEditorWindowExStyle);
    windowShown = windowShown || end.kind != WindowEnd::NotMade;
    return end;
}

// Asks the exit question with no window of the editor's to ask over.
class OwnerlessQuestion : public ConfirmCallback {
public:
    DuiLib::WindowImplBase* ownerWindow() override { return nullptr; }
};

// No branch list can be shown while the scene in memory may hold edits:
// the editor ends only on the user's word (as its exit button asks), and a
// No tries the branch list again. Without even the question, it ends.
void askBeforeEnding(const WindowEnd& branchList)
{
    OwnerlessQuestion asker;
    asker.answer = true;
    const std::string message = formatString("%s %s. %s", translate("BranchListNotMade").c_str(),
                                             branchList.reason.c_str(), kExitQuestion);
    const WindowEnd asked = Confirmation::put(&asker, kExitTitle, message);
    if (asked && !asker.answer)
        return;
    endFor(branchList);
    if (asked)
        return;
    endFor(asked);
    const std::string lost = "The changes to scene " + (sceneManager ? sceneManager->name : std::string()) +
                             " that were not saved are lost";
    Log::error("%s", lost.c_str());
    endReasons.push_back(lost);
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
    windowFailed = windowShown = editsHeld = false;
    endReasons.clear();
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
    if (const WindowEnd end = showScreenWindow(OpenScene::create(), L"OpenSceneWindow", L"Open or Create Scene"); !end)
        endFor(end);
    if (quitRequested)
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
    if (const WindowEnd end = showScreenWindow(NewScene::create(), L"NewSceneWindow", L"New Scene"); !end)
        endFor(end);
    if (quitRequested)
        return;
    currentScreen = sceneCreated ? EditorScreen::BranchList : EditorScreen::OpenOrCreateScene;
}

void runBranchListScreen()
{
    const WindowEnd end = showScreenWindow(BranchList::create(), L"QuorlanWindow", L"Quorlan");
    if (end.kind == WindowEnd::NotMade && editsHeld)
        askBeforeEnding(end);
    else if (!end)
        endFor(end);
    editsHeld = editsHeld || end;
    if (quitRequested || !end)
        return;
    if (zoneEditRequested)
        currentScreen = EditorScreen::ZoneEdit;
}

void runZoneEditScreen()
{
    zoneEditRequested = false;
    WindowEnd end;
    if (!showZoneEditWindow)
        Log::error("Zone editing is not available");
    else
        end = showZoneEditWindow();
    // Back in the branch list, which says why: the scene's edits stay.
    if (end.kind == WindowEnd::NotMade)
        branchListMessage = formatString("%s %s", translate("ZoneWindowNotMade").c_str(), end.reason.c_str());
    else if (!end)
        endFor(end);
    if (!quitRequested)
        currentScreen = EditorScreen::BranchList;
}

void runEditorStep()
{
    endReasons.clear();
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
    endReasons.clear();
    while (!quitRequested)
        runEditorStep();
    return !windowFailed;
}

std::shared_ptr<ZoneManager> loadZonesOfVideo(const std::string& base, int frameCount, bool withBinary, bool* taken,
                                              std::set<std::string>* heldFolders)
{
    if (taken)
        *taken = false;
    std::string lockFolder;
    const bool folderKnown = heldFolders && filesTogetherLockFolder(zoneFilePaths(base), lockFolder);
    const bool heldBefore = folderKnown && heldFolders->count(lockFolder) != 0;
    if (heldBefore)
        logZoneFilesHeld(base);
    // The look and the load read one save's pair.
    const os::FolderLock lock = heldBefore ? os::FolderLock() : holdZoneFilesToOpen(base);
    if (heldBefore || lock.state() == os::FolderLock::State::Taken) {
        if (folderKnown)
            heldFolders->insert(lockFolder);
        if (taken)
            *taken = true;
        return nullptr;
    }
    // The zone manager takes a names file it cannot parse for a missing one;
    // here that is a failure, so its zones are not lost by the next save.
    // Where the folder gives no lock this reads without one: a save may
    // rename the file named here away before the open.
    std::string xmlPath;
    os::FileKind found = os::FileKind::File;
    std::FILE* stream = openRegularFileTogether(zoneFilePaths(base), 0, xmlPath, found);
    const int error = errno;
    if (stream) {
        tinyxml2::XMLDocument document;
        if (!loadXmlDocumentFrom(stream, document)) {
            Log::error("Zone info file %s is corrupt", xmlPath.c_str());
            return nullptr;
        }
    } else if (error != ENOENT && found != os::FileKind::Folder && os::isFile(xmlPath)) {
        // a file that could not be opened is not blamed on its bytes
        Log::error("Unable to open zone info file %s (%s)", xmlPath.c_str(),
                   os::describeFileError(error, found).c_str());
        return nullptr;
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
    // a signal's end is the signal's, said by the caller
    if (exitCode != 0 && !os::endSignal())
        Log::sayEnded(windowShown ? "Quorlan ended: " : "Quorlan did not start: ", endReasons);
    releaseEditorInterfaces();
    // asked to end from outside (a logout, a kill): no launcher
    if ((commandLineFlags & Launcher) && !os::endSignal())
        returnToLauncher();
    return exitCode;
}
