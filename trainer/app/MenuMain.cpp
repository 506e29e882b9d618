#include "app/MenuMain.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "GlobalSettings.h"
#include "GUIManager.h"
#include "Log.h"
#include "Settings.h"
#include "Translations.h"
#include "Utility.h"
#include "core/Logger.h"
#include "core/Properties.h"
#include "model/SceneManager.h"
#include "os/EndSignals.h"
#include "os/os.h"
#include "os/SingleInstance.h"
#include "platform/Platform.h"
#include "run/GameMain.h"
#include "services/CameraInterface.h"
#include "services/GameSettings.h"
#include "services/Options.h"
#include "services/ProgramState.h"
#include "services/Services.h"
#include "services/SpaceToStart.h"
#include "video/VideoManager.h"
#include "windows/SceneList.h"
#include "windows/Updater.h"
#include "x11/Desktop.h"

namespace {

constexpr const char* kSharedSettings = "../../Settings/Settings.ini";

std::string decimal(int value) { return std::to_string(value); }

// The window's icon from the installation's "res/Icon.png", when it loads;
// without it the window keeps the desktop's default and the trainer goes
// on. Not through the engine, whose loader ends the program on a picture
// it cannot decode and warns on stderr of one it cannot open.
void decorateWindow(const std::string& title)
{
    constexpr const char* kIcon = "res/Icon.png";
    int width = 0, height = 0;
    std::vector<uint32_t> argb;
    std::string problem;
    if (!DuiLib::readPicture(os::resolvePath(kIcon), width, height, argb, problem)) {
        if (auto log = Log::getInstance())
            log->write(Log::Warning, "Window icon %s not set: %s", kIcon, problem.c_str());
        return;
    }
    if (unsigned long window = x11::findWindow("gameplay", title))
        x11::setWindowIcon(window, width, height, argb);
}

// A start that failed ends with 1 and says so where a terminal or a script
// looks, not only in the log: one line with what the failing step logged
// and where the log is, even when a folder's name breaks lines.
void sayStartFailed(const std::vector<std::string>& reasons)
{
    Log::sayEnded("Tremaven did not start: ", reasons);
}

// While the start lasts (from the platform's making until the windows
// first end) the line of its step that a failure ends with; else null.
std::atomic<const char*> startStep{nullptr};

// A fatal engine error (no sound device, an install file the engine cannot
// decode...): the reason, with what the failing step was loading, goes into
// Log.html before the process ends, so the user can find out why the
// trainer went. During the start it ends as every failed start does: 1 and
// one line, the engine's own lines held back. After it, the engine's end
// stays (-1 and its line).
void engineFailed(const char* reason)
{
    std::vector<std::string> lines{reason};
    for (std::string& line : gameplay::fatalContext())
        lines.push_back(std::move(line));
    const char* step = startStep.load();
    if (step)
        lines.emplace_back(step);
    for (const std::string& line : lines)
        Log::error("%s", line.c_str());
    if (!step)
        return;
    Log::releaseInstance();
    sayStartFailed(lines);
    gameplay::endAfterFatal(1);
}

// The start is over: a fatal engine error is the engine's to end.
void endStart()
{
    startStep = nullptr;
    gameplay::holdFatalText(false);
}

}  // namespace

void MenuMain::reportDialogThreadFailure()
{
    // The windows are the end of the start: without them the user can do
    // nothing, so the program ends as a start that failed, not as one the
    // user quit. What failed is logged already.
    startFailure = dialogThread.failure();
    quitRequested = true;
}

MenuMain::MenuMain(int x, int y, int width, int height)
{
    setRunHost(this);
    gameplay::Properties* config = nullptr;
    {
        // the engine's words for a line it cannot parse do not name the file
        const gameplay::FatalContext loading("Unable to load game.config");
        config = getConfig();
    }
    gameplay::Properties* window = config ? config->getNamespace("window", true) : nullptr;
    if (!window)
        return;
    if (commandLineFlags & TestMode) {
        window->setString("width", "1280");
        window->setString("height", "720");
    } else {
        x11::ScreenRect primary;
        if (!x11::primaryScreen(primary))
            primary = {0, 0, width, height};
        const int border = window->getBool("borderfix", false) ? 2 : 0;
        window->setString("width", decimal(primary.width + border).c_str());
        window->setString("height", decimal(primary.height + border).c_str());
    }
    window->setString("x", decimal(x).c_str());
    window->setString("y", decimal(y).c_str());
    window->setString("screenWidth", decimal(width).c_str());
    window->setString("screenHeight", decimal(height).c_str());
    if (const char* configured = window->getString("title"))
        title = configured;
    // the scene list and the notice find their owner by it
    gameWindowTitle = title;
}

MenuMain::~MenuMain()
{
    finalize();
    if (cursor.isHidden())
        gameplay::Platform::setCursorVisible(true);
    if (getRunHost() == this)
        setRunHost(nullptr);
}

void MenuMain::initialize()
{
    if (startStep.load())
        startStep = "Unable to initialize system";
    std::vector<std::string> reasons;
    if (!initializeSystem(cursor, &reasons)) {
        Log::error("Unable to initialize system");
        reasons.emplace_back("Unable to initialize system");
        // not the loop's result: that one means the system's configuration
        startFailure = std::move(reasons);
        quitRequested = true;
        return;
    }
    setVsync(true);
    runQuietUpdate(kSharedSettings, "");
    startDialogThread();
}

void MenuMain::finalize()
{
    if (finalized)
        return;
    finalized = true;
    // the windows close without a choice, so the join cannot wait on a user
    dialogThread.stop();
    // the run's textures, sounds and clips go before the services they use
    releaseRun();
    shutdownSystem();
}

void MenuMain::update(float elapsedTime)
{
    pollDialogThread();
    if (replayRequested) {
        replayRequested = false;
        replayScene();
    }
    pollCameraInterface();
    applyCursor(cursor.update(elapsedTime));
    if (gameActive && run)
        run->update(elapsedTime);
    // Under the scene list or the notice, with no run, the screen stays
    // cleared: the loop draws it twice a second, and the dialog
    // thread wakes it when the windows have something for this thread.
    gameplay::Platform::setNothingToDraw(!gameActive && dialogThread.alive());
}

void MenuMain::render(float elapsedTime)
{
    // Stencil too, though nothing uses it: a software renderer clears depth
    // alone by masking every pixel of the packed depth-stencil buffer, which
    // costs more than the video's draw.
    clear(CLEAR_COLOR_DEPTH_STENCIL, gameplay::Vector4(0, 0, 0, 0), 1.0f, 0);
    if (quitRequested) {
        gameActive = false;
        quit();
        return;
    }
    if (gameActive && run)
        run->render(elapsedTime);
}

void MenuMain::keyEvent(gameplay::Keyboard::KeyEvent evt, int key)
{
    if (evt != gameplay::Keyboard::KEY_PRESS || gameInputBlocked)
        return;
    if (gameActive && run)
        run->keyEvent(key);
}

bool MenuMain::mouseEvent(gameplay::Mouse::MouseEvent evt, int x, int y, int extra)
{
    applyCursor(cursor.mouseEvent(evt, x, y, extra));
    if (gameInputBlocked || !gameActive || !run)
        return true;
    if (evt == gameplay::Mouse::MOUSE_PRESS_LEFT_BUTTON)
        run->mousePress(x, y);
    else if (evt == gameplay::Mouse::MOUSE_RELEASE_LEFT_BUTTON)
        run->mouseRelease(x, y);
    return true;
}

void MenuMain::applyCursor(CursorAutoHide::Change change)
{
    if (change != CursorAutoHide::Change::None)
        gameplay::Platform::setCursorVisible(change == CursorAutoHide::Change::Show);
}

void MenuMain::pollCameraInterface()
{
    auto camera = getCameraInterface();
    if (!camera || dialogThread.alive())
        return;
    camera->poll([this](int x, int y) { mouseEvent(gameplay::Mouse::MOUSE_PRESS_LEFT_BUTTON, x, y, kCameraMarker); });
}

void MenuMain::pollDialogThread()
{
    switch (dialogThread.poll()) {
    case DialogThread::Outcome::Running:
        return;
    case DialogThread::Outcome::Quit:
        endStart();
        quitRequested = true;
        return;
    case DialogThread::Outcome::Failed:
        reportDialogThreadFailure();
        return;
    case DialogThread::Outcome::Start:
        endStart();
        if (auto camera = getCameraInterface())
            camera->setActive(true);
        startScene();
        return;
    }
}

void MenuMain::startDialogThread()
{
    // shots written while the windows are open are dropped
    if (auto camera = getCameraInterface())
        camera->setActive(false);
    if (!dialogThread.start(runDialogs))
        reportDialogThreadFailure();
}

void MenuMain::openSceneList()
{
    if (!gameActive)
        return;
    gameActive = false;
    startDialogThread();
}

void MenuMain::releaseRun()
{
    if (!run)
        return;
    run->finalize();
    setGameMain(nullptr);
    run.reset();
}

void MenuMain::startScene()
{
    releaseRun();
    GameMain::NoRun failure;
    run = GameMain::create(&failure);
    if (!run) {
        // the list comes back with a line saying why nothing started, and
        // naming what stopped it: the scene, or an install file every scene
        // needs (no other scene would start either)
        sceneListNotice = translate(failure.key) + " " + (failure.file.empty() ? selectedScene : failure.file);
        gameActive = false;
        startDialogThread();
        return;
    }
    // a scene that plays, but not all of it as made, is named when the list
    // next shows; Log.html has the details
    const auto scene = getSceneManager();
    sceneListNotice = scene && scene->loadedWithProblems() ? translate("SceneLoadedWithProblems") + " " + selectedScene
                                                           : std::string();
    setGameMain(run);
    run->start();
    gameActive = true;
}

void MenuMain::replayScene()
{
    gameActive = false;
    if (auto videos = getVideoManager())
        videos->reset();
    startScene();
}

void loadStartupSettings(CursorAutoHide& cursor)
{
    if (os::isFile("SpaceToStart.ini"))
        setSpaceToStart(SpaceToStart::create(""));
    else if (os::exists("SpaceToStart.ini"))
        readIniFile("SpaceToStart.ini");  // names what stands in its place
    auto settings = getGameSettings();
    pauseOnLastFrame = settings && settings->getBool("pauseonlastframe", false);
    auto global = GlobalSettings::create(kSharedSettings);
    setGlobalSettings(global);
    if (global)
        cursor.setDelay(global->mouseHideTime);
}

namespace {

// A service a start step made, into its program-wide holder; false when it
// could not be made, with the step's own message when it has one.
template <class Service, class Set>
bool hold(std::shared_ptr<Service> service, Set set, const char* message = nullptr)
{
    if (!service) {
        if (message)
            Log::error("%s", message);
        return false;
    }
    set(std::move(service));
    return true;
}

}  // namespace

bool initializeSystem(CursorAutoHide& cursor, std::vector<std::string>* reasons)
{
    // Each step logs why it fails; what the failing step logged is the
    // reason, not what earlier steps logged and ran past.
    const std::function<bool()> steps[] = {
        [] {
            auto options = Options::create();
            if (options)
                showNotification = options->ShowNotification;
            return hold(options, setOptions, "Unable to load options.");
        },
        [] {
            IniProblem problem;
            auto optionsFile = Settings::create("Options/Options.ini", &problem);
            if (!optionsFile)  // this file is needed: also a missing one is named
                Log::error("Unable to read Options/Options.ini: %s", problem.cause.c_str());
            return hold(optionsFile, setOptionsFile, "Unable to load settings.");
        },
        [] {
            auto camera = CameraInterface::create();
            if (camera)
                camera->setActive(true);
            return hold(camera, setCameraInterface, "Unable to create camera interface.");
        },
        [&cursor] {
            if (!hold(GameSettings::create("ProgramSettings.ini"), setGameSettings))
                return false;
            loadStartupSettings(cursor);
            return true;
        },
        [] {
            auto global = getGlobalSettings();
            return hold(Translations::create("Translations.ini", global ? global->language : "English"),
                        setTranslations);
        },
        // a font it refuses is logged there with its file and the reason
        [] { return hold(GUIManager::create("GUI/"), setGUIManager); },
        [] { return hold(VideoManager::create(), setVideoManager, "Unable to create video manager"); },
        [] { return hold(SceneManager::create(), setSceneManager, "Unable to create scene manager"); },
    };
    for (const auto& step : steps) {
        Log::ErrorWatch watch;
        if (!step()) {
            if (reasons)
                *reasons = watch.take();
            return false;
        }
    }
    quitRequested = false;
    return true;
}

void shutdownSystem()
{
    setVideoManager(nullptr);
    setGUIManager(nullptr);
    if (auto settings = getGameSettings())
        settings->save();
    setGameSettings(nullptr);
    setTranslations(nullptr);
    setSceneManager(nullptr);
    setGlobalSettings(nullptr);
    if (auto camera = getCameraInterface())
        camera->setActive(false);
    setCameraInterface(nullptr);
    setSpaceToStart(nullptr);
    setOptionsFile(nullptr);
    if (auto options = getOptions())
        options->save();
    setOptions(nullptr);
}

int trainerMain(int argc, char** argv)
{
    // A logout or a kill ends the trainer in order from its first moment to
    // its last: the platform catches them only while it lives, and the log
    // is ended after it.
    os::EndSignals endSignals;
    auto guard = os::InstanceLock::acquire("Tremaven");
    if (!guard)
        return 1;
    parseCommandLine(joinArguments(argc, argv));
    // every run leaves its "Log.html", also one that logged nothing
    Log::getInstance();

    x11::ScreenRect screen;
    x11::trainerScreen((commandLineFlags & SecondaryMonitor) != 0, screen);

    // the engine's own fatal line would stand before the trainer's: its
    // reason is in that line once. From here on the start is under way: the
    // game reads its configuration as it is made.
    gameplay::setFatalHook(engineFailed);
    gameplay::holdFatalText(true);
    startStep = "Unable to create main menu interface";
    MenuMain* game = new (std::nothrow) MenuMain(screen.x, screen.y, screen.width, screen.height);
    if (!game) {
        Log::error("Unable to create main menu interface");
        Log::releaseInstance();
        sayStartFailed({"Unable to create main menu interface"});
        return 1;
    }
    startStep = "Unable to initialize platform";
    gameplay::Platform* platform = gameplay::Platform::create(game);
    decorateWindow(game->getTitle());

    int exitCode = platform->runMessageLoop();
    if (exitCode != 0)
        Log::error("System configuration error");
    const std::vector<std::string> startFailure = game->getStartFailure();

    // the game's GL and AL objects go while the window's context and the
    // engine's audio still exist
    delete game;
    delete platform;
    Log::releaseInstance();
    gameplay::setFatalHook(nullptr);
    if (!startFailure.empty()) {
        sayStartFailed(startFailure);
        exitCode = 1;
    }
    // asked to end from outside (a logout, a kill): no launcher, and the
    // parent sees the signal once everything is saved
    if (const int signal = os::endSignal())
        os::endBySignal(signal);
    if (commandLineFlags & Launcher)
        returnToLauncher();
    return exitCode;
}
