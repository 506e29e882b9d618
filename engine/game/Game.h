// The engine's application object. The program derives its game from it,
// constructs one, hands it to Platform::create and runs the platform's
// message loop; the loop starts the game (configuration, controllers,
// scripts), runs one frame per idle turn and hands input to the virtual
// handlers below and to script callbacks. One instance at a time; main
// thread only.
#pragma once

#include "input/Gamepad.h"
#include "platform/Keyboard.h"
#include "platform/Mouse.h"
#include "math/Rectangle.h"
#include "platform/Touch.h"
#include "math/Vector4.h"

namespace gameplay {

class AIController;
class AnimationController;
class AudioController;
class AudioListener;
class GameScriptTarget;
class PhysicsController;
class Properties;
class ScriptController;
struct PlatformEvent;

class Game {
public:
    enum State { UNINITIALIZED = 0, RUNNING = 1 };

    // GL buffer bits.
    enum ClearFlags {
        CLEAR_COLOR = 0x4000,
        CLEAR_DEPTH = 0x100,
        CLEAR_STENCIL = 0x400,
        CLEAR_COLOR_DEPTH = CLEAR_COLOR | CLEAR_DEPTH,
        CLEAR_COLOR_STENCIL = CLEAR_COLOR | CLEAR_STENCIL,
        CLEAR_DEPTH_STENCIL = CLEAR_DEPTH | CLEAR_STENCIL,
        CLEAR_COLOR_DEPTH_STENCIL = CLEAR_COLOR | CLEAR_DEPTH | CLEAR_STENCIL
    };

    Game();
    virtual ~Game();

    // Null before the first game is constructed and after it is destroyed.
    static Game* getInstance();

    // The engine configuration, read from "game.config" in the working
    // folder on first use (empty when the file is missing). Owned by the
    // game; the program may write into it before Platform::create reads the
    // "window" namespace.
    Properties* getConfig() const;

    State getState() const { return _state; }
    bool isInitialized() const { return _initialized; }

    // Milliseconds since the message loop started; the game time is the
    // same clock (the engine has no pause).
    static double getAbsoluteTime();
    static double getGameTime();

    void getArguments(int* argc, char*** argv) const;

    unsigned int getWidth() const { return _width; }
    unsigned int getHeight() const { return _height; }
    float getAspectRatio() const { return _height ? (float)_width / (float)_height : 0.0f; }
    const Rectangle& getViewport() const { return _viewport; }
    // Frames counted in the last full second of game time.
    unsigned int getFrameRate() const { return _frameRate; }

    // Made at start-up; null before it and after shutdown.
    AnimationController* getAnimationController() const { return _animationController; }
    // Made at start-up, finalized at shutdown (then no Lua state is open)
    // and deleted with the game.
    ScriptController* getScriptController() const { return _scriptController; }
    // Null before startup and after shutdown.
    AudioController* getAudioController() const { return _audioController; }
    // Made and initialized at start-up, stepped every running frame; null
    // before startup and after shutdown.
    PhysicsController* getPhysicsController() const { return _physicsController; }
    AIController* getAIController() const { return _aiController; }
    // Created on the first call; null once shutdown has deleted it (nothing
    // brings it back after that). Owned by the game.
    AudioListener* getAudioListener();

    void setVsync(bool enable);
    bool isVsync() const;

    // Called by the message loop before its first turn: reads the
    // configuration and the window size and starts the game. -1 when the
    // game was already started.
    int run();
    // One frame: initialize on the first call, then the per-frame updates
    // and the render while running.
    void frame();
    // Ends the game (window closed): finalize, then the controllers and the
    // configuration go; the state returns to UNINITIALIZED.
    void shutdown();
    // Ends the message loop after the current turn, without a shutdown:
    // the program's own teardown runs when it deletes the game.
    void quit();

    // Clears the requested buffers, sending a clear value to GL only when
    // it differs from the one sent last.
    void clear(ClearFlags flags, const Vector4& clearColor, float clearDepth, int clearStencil);

    // The platform layer's entries: the virtual handler, then the script.
    void dispatchKeyEvent(Keyboard::KeyEvent event, int key);
    bool dispatchMouseEvent(Mouse::MouseEvent event, int x, int y, int fourth);
    void dispatchTouchEvent(Touch::TouchEvent event, int x, int y, unsigned int contactIndex);
    // Nothing when the size is unchanged.
    void dispatchResizeEvent(unsigned int width, unsigned int height);
    // The gamepads' entry.
    void dispatchGamepadEvent(Gamepad::GamepadEvent event, Gamepad* gamepad);

    // The raw key event, before the key and character events it gives.
    virtual void windowMessageEvent(const PlatformEvent& event);
    virtual void keyEvent(Keyboard::KeyEvent evt, int key);
    virtual void touchEvent(Touch::TouchEvent evt, int x, int y, unsigned int contactIndex);
    // `fourth`: wheel notches for the wheel (positive away from the user);
    // for left-button and move events the extra-information word of the
    // input (0 for the real mouse); 0 otherwise. True consumes the event.
    virtual bool mouseEvent(Mouse::MouseEvent evt, int x, int y, int fourth);
    virtual void resizeEvent(unsigned int width, unsigned int height);
    // No input of this platform raises a gesture.
    virtual void gestureSwipeEvent(int x, int y, int direction);
    virtual void gesturePinchEvent(int x, int y, float scale);
    virtual void gestureLongTapEvent(int x, int y, float duration);
    virtual void gestureTapEvent(int x, int y);
    virtual void gestureDragEvent(int x, int y);
    virtual void gestureDropEvent(int x, int y);
    // A gamepad was connected (a gamepad made at start-up announces itself
    // before any script target exists).
    virtual void gamepadEvent(Gamepad::GamepadEvent evt, Gamepad* gamepad);

protected:
    // On the first frame, before any update.
    virtual void initialize();
    // At shutdown (not after quit).
    virtual void finalize();
    // Milliseconds since the previous frame (0 on the first).
    virtual void update(float elapsedTime);
    virtual void render(float elapsedTime);

private:
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    void loadConfig() const;
    bool startup();
    // One virtual gamepad per top-level "gamepad" or "gamepads" namespace
    // that names a "form".
    void loadGamepads();
    // What shutdown ends and ~Game ends again when quit skipped shutdown:
    // the script target, the gamepads, the controllers (the script
    // controller is finalized, not deleted), the UI statics and the audio
    // listener. Every step may run twice.
    void endSubsystems();
    void deleteAudioController();
    // For good: the listener is not made again afterwards.
    void deleteAudioListener();

    bool _initialized;
    State _state;
    double _lastFrameRateTime;
    unsigned int _frameCount;
    unsigned int _frameRate;
    unsigned int _width;
    unsigned int _height;
    Rectangle _viewport;
    Vector4 _clearColor;
    float _clearDepth;
    int _clearStencil;
    mutable Properties* _properties;
    AnimationController* _animationController;
    AudioController* _audioController;
    PhysicsController* _physicsController;
    AIController* _aiController;
    AudioListener* _audioListener;
    bool _audioListenerDeleted;
    ScriptController* _scriptController;
    GameScriptTarget* _scriptTarget;
    double _previousFrameTime;
    bool _firstFrameTimed;
};

}  // namespace gameplay
