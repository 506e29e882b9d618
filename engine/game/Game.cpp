/*
 * Runs the game's lifecycle: run loads the configuration and display size, then startup creates
 * the controllers; frame initializes the game on its first call, then drives each frame's updates
 * and rendering; shutdown or the destructor tears everything down through endSubsystems. A single
 * file-level pointer holds the current game, and the constructor installs free functions into
 * GameLink that read through it and return null or an empty rectangle when no game exists.
 * `_state` controls whether frame updates and whether run and startup may proceed, while
 * `_initialized` marks the one-time call to initialize. Each input dispatcher calls the
 * overridable handler first, then the script target when one exists.
 */
#include "game/Game.h"

#include "animation/AnimationController.h"
#include "audio/AudioController.h"
#include "audio/AudioListener.h"
#include "core/Base.h"
#include "core/FileSystem.h"
#include "game/FormRouting.h"
#include "graphics/FrameBuffer.h"
#include "game/GameLink.h"
#include "game/GameScriptTarget.h"
#include "graphics/OpenGL.h"
#include "physics/AIController.h"
#include "physics/PhysicsController.h"
#include "platform/Platform.h"
#include "platform/PlatformEvent.h"
#include "core/Properties.h"
#include "graphics/RenderState.h"
#include "game/ScriptedGameTarget.h"
#include "script/ScriptController.h"
#include "ui/ControlFactory.h"
#include "ui/Form.h"
#include "ui/Theme.h"

namespace gameplay {

namespace {

// The most recently constructed game; the destructor clears it only when it still points at that
// game.
Game* instance = nullptr;

// The hooks below are handed to GameLink by the constructor, so whatever reads through them always
// reaches the current game, or gets null when there is none.
Properties* linkedConfig()
{
    return instance ? instance->getConfig() : nullptr;
}

Rectangle linkedViewport()
{
    return instance ? instance->getViewport() : Rectangle();
}

AnimationController* linkedAnimationController()
{
    return instance ? instance->getAnimationController() : nullptr;
}

ScriptController* linkedScriptController()
{
    return instance ? instance->getScriptController() : nullptr;
}

}  // namespace

Game::Game()
    : _initialized(false), _state(UNINITIALIZED), _lastFrameRateTime(0.0), _frameCount(0), _frameRate(0),
      _width(0), _height(0), _clearColor(0.0f, 0.0f, 0.0f, 0.0f), _clearDepth(1.0f), _clearStencil(0),
      _properties(nullptr), _animationController(nullptr), _audioController(nullptr),
      _physicsController(nullptr), _aiController(nullptr), _audioListener(nullptr),
      _audioListenerDeleted(false), _scriptController(nullptr), _scriptTarget(nullptr), _previousFrameTime(0.0),
      _firstFrameTimed(false)
{
    // Registering here means the hooks work before run is called, for example when getConfig loads
    // the configuration lazily.
    instance = this;
    GameLink::install(linkedConfig, linkedViewport);
    GameLink::installClock(Game::getGameTime);
    GameLink::installControllers(linkedAnimationController, linkedScriptController);
}

Game::~Game()
{
    // A game ended by quit was never shut down: what shutdown would have
    // ended ends here (the streaming thread joined, the OpenAL context and
    // device closed), so nothing released later reaches a Lua state.
    endSubsystems();
    delete _scriptController;
    _scriptController = nullptr;
    delete _properties;
    _properties = nullptr;
    // Only the registered game unhooks GameLink, so destroying an older game leaves a newer one's
    // hooks in place.
    if (instance == this) {
        instance = nullptr;
        GameLink::install(nullptr, nullptr);
        GameLink::installClock(nullptr);
        GameLink::installControllers(nullptr, nullptr);
    }
}

Game* Game::getInstance()
{
    return instance;
}

double Game::getAbsoluteTime()
{
    return Platform::getAbsoluteTime();
}

double Game::getGameTime()
{
    return Platform::getAbsoluteTime();
}

void Game::getArguments(int* argc, char*** argv) const
{
    Platform::getArguments(argc, argv);
}

AudioListener* Game::getAudioListener()
{
    // The listener is created on first request; once deleteAudioListener has run, this returns
    // null from then on, so nothing recreates it during or after teardown.
    if (!_audioListener && !_audioListenerDeleted)
        _audioListener = new AudioListener();
    return _audioListener;
}

void Game::deleteAudioController()
{
    // The controller is finalized before it is deleted; with no controller only the deletion of
    // null happens.
    if (_audioController)
        _audioController->finalize();
    delete _audioController;
    _audioController = nullptr;
}

void Game::deleteAudioListener()
{
    delete _audioListener;
    _audioListener = nullptr;
    _audioListenerDeleted = true;
}

void Game::setVsync(bool enable)
{
    Platform::setVsync(enable);
}

bool Game::isVsync() const
{
    return Platform::isVsync();
}

Properties* Game::getConfig() const
{
    // Never returns null, because loadConfig falls back to an empty namespace.
    if (!_properties)
        loadConfig();
    return _properties;
}

void Game::loadConfig() const
{
    if (_properties)
        return;
    // Checking that the file exists first means a game without "game.config" gets no warning from
    // Properties::create.
    if (FileSystem::fileExists("game.config")) {
        _properties = Properties::create("game.config");
        // A configuration that does not parse has been reported by the
        // reader; the game then runs on defaults, as without the file.
        if (_properties) {
            // With searchNames and the default recurse, this finds the first namespace named
            // "aliases" at any depth, searching each child's children before moving to the next
            // child.
            if (Properties* aliases = _properties->getNamespace("aliases", true))
                FileSystem::loadResourceAliases(aliases);
        }
    }
    if (!_properties)
        _properties = new Properties();
}

int Game::run()
{
    // A second call while the game is started returns -1 and changes nothing.
    if (_state != UNINITIALIZED)
        return -1;
    // The configuration must be loaded before startup, because startup reads `_properties` for
    // gamepads and script setup.
    loadConfig();
    _width = Platform::getDisplayWidth();
    _height = Platform::getDisplayHeight();
    // The return value of startup is ignored, so run returns 0 whenever the state was
    // UNINITIALIZED.
    startup();
    return 0;
}

bool Game::startup()
{
    if (_state != UNINITIALIZED)
        return false;

    // The viewport covers the whole display size captured by run, starting at the origin.
    _viewport = Rectangle(0.0f, 0.0f, (float)_width, (float)_height);
    glViewport((GLint)_viewport.x, (GLint)_viewport.y, (GLsizei)_viewport.width, (GLsizei)_viewport.height);

    RenderState::initialize();
    FrameBuffer::initialize();
    // Input reaches the forms before the game from here on.
    Form::installRouting();

    // Controllers, created and initialized in this order: animation, audio,
    // physics, AI, scripting.
    if (!_animationController)
        _animationController = new AnimationController();
    _animationController->initialize();

    // Unlike the animation and script controllers, which are kept when they already exist, the
    // audio, physics and AI controllers are always made new.
    _audioController = new AudioController();
    _audioController->initialize();

    _physicsController = new PhysicsController();
    _physicsController->initialize();

    _aiController = new AIController();

    if (!_scriptController)
        _scriptController = new ScriptController();
    int argc = 0;
    char** argv = nullptr;
    getArguments(&argc, &argv);
    _scriptController->initialize(argc, argv);
    // The Lua target, once there is a Lua state to run it in; a factory
    // installed by the program stays.
    if (!GameScriptTarget::getFactory())
        GameScriptTarget::setFactory(ScriptedGameTarget::create);

    // Before the scripts: the script target hears of no gamepad made here.
    loadGamepads();

    const GameScriptTarget::Setup scripts = GameScriptTarget::readSetup(_properties);
    // A target exists only when the configuration sets up scripts; without one, every script event
    // in this file is skipped.
    if (!scripts.isEmpty())
        _scriptTarget = GameScriptTarget::create(scripts);

    _state = RUNNING;
    return true;
}

void Game::loadGamepads()
{
    if (!_properties)
        return;
    // The namespace iterator is shared state, so it is rewound to start from the first child. Only
    // top-level namespaces are examined.
    _properties->rewind();
    while (Properties* space = _properties->getNextNamespace()) {
        const char* name = space->getNamespace();
        // Each "gamepad" or "gamepads" namespace that has a "form" property adds one gamepad, with
        // a "${var}" value resolved by getString.
        if ((std::strcmp(name, "gamepads") == 0 || std::strcmp(name, "gamepad") == 0) && space->exists("form"))
            Gamepad::add(space->getString("form"));
    }
}

void Game::shutdown()
{
    if (_state == UNINITIALIZED)
        return;

    // A window closed before the first frame: nothing was initialized.
    if (_initialized) {
        // The game's finalize runs before the script FINALIZE event, the same order frame uses for
        // initialize and INITIALIZE.
        finalize();
        if (_scriptTarget)
            _scriptTarget->fireScriptEvent(GameScriptTarget::FINALIZE);
    }

    endSubsystems();

    // These are finalized after the controllers, the reverse of their initialization in startup.
    FrameBuffer::finalize();
    RenderState::finalize();

    delete _properties;
    _properties = nullptr;
    // Back in UNINITIALIZED, run may start the game again; the configuration was deleted, so it is
    // read anew.
    _state = UNINITIALIZED;
}

void Game::endSubsystems()
{
    // The script target is deleted before the script controller is finalized. Each pointer is
    // nulled after deletion, so a later call from the destructor deletes none of them again.
    delete _scriptTarget;
    _scriptTarget = nullptr;
    if (_scriptController)
        _scriptController->finalize();
    Gamepad::deleteAll();
    if (_animationController) {
        _animationController->stopAllAnimations();
        _animationController->finalize();
        delete _animationController;
        _animationController = nullptr;
    }
    deleteAudioController();
    if (_physicsController) {
        _physicsController->finalize();
        delete _physicsController;
        _physicsController = nullptr;
    }
    if (_aiController) {
        _aiController->finalize();
        delete _aiController;
        _aiController = nullptr;
    }
    ControlFactory::finalize();
    Theme::finalize();
    // This also marks the listener deleted, so getAudioListener cannot make a new one after
    // teardown.
    deleteAudioListener();
}

void Game::quit()
{
    // Only the state changes. frame then stops updating, and shutdown returns at once, which is
    // why the destructor calls endSubsystems itself.
    _state = UNINITIALIZED;
}

void Game::frame()
{
    if (!_initialized) {
        // The first call runs initialize even when the state is no longer RUNNING.
        initialize();
        if (_scriptTarget)
            _scriptTarget->fireScriptEvent(GameScriptTarget::INITIALIZE);
        _initialized = true;
        // Reaches resizeEvent only when the size changed since run, but the
        // forms always lay themselves out for the window.
        Platform::dispatchResizeEvent(_width, _height);
    }

    // One reading of the clock, so the first frame's elapsed time is 0.
    const double frameTime = getGameTime();
    if (!_firstFrameTimed) {
        _previousFrameTime = frameTime;
        _firstFrameTimed = true;
    }

    // After quit, frame has still advanced the initialization and the first timing but does no
    // updates or rendering.
    if (_state != RUNNING)
        return;

    const float elapsedTime = (float)(frameTime - _previousFrameTime);
    _previousFrameTime = frameTime;

    if (_animationController)
        _animationController->update(elapsedTime);
    if (_physicsController)
        _physicsController->update(elapsedTime);
    if (_aiController)
        _aiController->update(elapsedTime);
    Gamepad::updateAll(elapsedTime);

    // Forms update after the game's own update and before the script UPDATE event; audio updates
    // after all three.
    update(elapsedTime);
    if (FormRouting::installed().updateAll)
        FormRouting::installed().updateAll(elapsedTime);
    if (_scriptTarget)
        _scriptTarget->fireScriptEvent(GameScriptTarget::UPDATE, elapsedTime);

    if (_audioController)
        _audioController->update(elapsedTime);

    render(elapsedTime);
    if (_scriptTarget)
        _scriptTarget->fireScriptEvent(GameScriptTarget::RENDER, elapsedTime);

    ++_frameCount;
    const double now = getGameTime();
    // Each time at least 1000.0 units of game time pass since the last count, the frames counted
    // become the rate. For example, 58 frames in that span sets `_frameRate` to 58. Because
    // `_lastFrameRateTime` starts at 0, the first count comes at the first frame whose clock reads
    // 1000.0 or more.
    if (now - _lastFrameRateTime >= 1000.0) {
        _frameRate = _frameCount;
        _frameCount = 0;
        _lastFrameRateTime = now;
    }
}

// The cached clear values start at the OpenGL defaults (color 0,0,0,0, depth 1, stencil 0), and a
// gl call is made only when a requested value differs from the cache.
void Game::clear(ClearFlags flags, const Vector4& clearColor, float clearDepth, int clearStencil)
{
    GLbitfield bits = 0;
    if (flags & CLEAR_COLOR) {
        if (clearColor.x != _clearColor.x || clearColor.y != _clearColor.y || clearColor.z != _clearColor.z ||
            clearColor.w != _clearColor.w) {
            glClearColor(clearColor.x, clearColor.y, clearColor.z, clearColor.w);
            _clearColor = clearColor;
        }
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & CLEAR_DEPTH) {
        if (clearDepth != _clearDepth) {
            glClearDepth(clearDepth);
            _clearDepth = clearDepth;
        }
        bits |= GL_DEPTH_BUFFER_BIT;
        // A depth clear does nothing while depth writes are off.
        RenderState::StateBlock::enableDepthWrite();
    }
    if (flags & CLEAR_STENCIL) {
        if (clearStencil != _clearStencil) {
            glClearStencil(clearStencil);
            _clearStencil = clearStencil;
        }
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    // With no flags set, glClear is called with no buffer bits.
    glClear(bits);
}

void Game::dispatchKeyEvent(Keyboard::KeyEvent event, int key)
{
    keyEvent(event, key);
    if (_scriptTarget)
        _scriptTarget->fireScriptEvent(GameScriptTarget::KEY_EVENT, (int)event, key);
}

bool Game::dispatchMouseEvent(Mouse::MouseEvent event, int x, int y, int fourth)
{
    // An event the game's handler consumes never reaches the scripts; otherwise the script
    // target's answer is the result.
    if (mouseEvent(event, x, y, fourth))
        return true;
    if (_scriptTarget)
        return _scriptTarget->fireScriptEventBool(GameScriptTarget::MOUSE_EVENT, (int)event, x, y, fourth);
    return false;
}

void Game::dispatchTouchEvent(Touch::TouchEvent event, int x, int y, unsigned int contactIndex)
{
    touchEvent(event, x, y, contactIndex);
    if (_scriptTarget)
        _scriptTarget->fireScriptEvent(GameScriptTarget::TOUCH_EVENT, (int)event, x, y, contactIndex);
}

void Game::dispatchResizeEvent(unsigned int width, unsigned int height)
{
    // An unchanged size reaches neither the game nor the scripts.
    if (width == _width && height == _height)
        return;
    _width = width;
    _height = height;
    resizeEvent(width, height);
    if (_scriptTarget)
        _scriptTarget->fireScriptEvent(GameScriptTarget::RESIZE_EVENT, width, height);
}

void Game::dispatchGamepadEvent(Gamepad::GamepadEvent event, Gamepad* gamepad)
{
    gamepadEvent(event, gamepad);
    if (_scriptTarget)
        _scriptTarget->fireScriptEvent(GameScriptTarget::GAMEPAD_EVENT, (int)event, (void*)gamepad);
}

void Game::windowMessageEvent(const PlatformEvent&) {}
void Game::keyEvent(Keyboard::KeyEvent, int) {}
void Game::touchEvent(Touch::TouchEvent, int, int, unsigned int) {}
// The default handlers do nothing, and mouseEvent reports every event as unconsumed.
bool Game::mouseEvent(Mouse::MouseEvent, int, int, int)
{
    return false;
}
void Game::resizeEvent(unsigned int, unsigned int) {}
void Game::gestureSwipeEvent(int, int, int) {}
void Game::gesturePinchEvent(int, int, float) {}
void Game::gestureLongTapEvent(int, int, float) {}
void Game::gestureTapEvent(int, int) {}
void Game::gestureDragEvent(int, int) {}
void Game::gestureDropEvent(int, int) {}
void Game::gamepadEvent(Gamepad::GamepadEvent, Gamepad*) {}
void Game::initialize() {}
void Game::finalize() {}
void Game::update(float) {}
void Game::render(float) {}

}  // namespace gameplay
