// A game that writes down every handler call as a short line, so a test
// compares what reached the game, in order, with what it expects.
#pragma once

#include <string>
#include <vector>

#include "game/Game.h"
#include "platform/PlatformEvent.h"

// Each override appends one line to calls: the handler's name, then its arguments as decimal
// numbers.
class RecordingGame : public gameplay::Game {
public:
    // Every handler call in arrival order, frame calls included; tests clear it to start a new
    // observation.
    std::vector<std::string> calls;
    // Returned from mouseEvent. Setting it to true reports mouse events as consumed, which stops
    // the touches made from the left button.
    bool consumeMouse = false;

    void keyEvent(gameplay::Keyboard::KeyEvent event, int key) override
    {
        calls.push_back("key " + std::to_string(event) + " " + std::to_string(key));
    }
    bool mouseEvent(gameplay::Mouse::MouseEvent event, int x, int y, int fourth) override
    {
        calls.push_back("mouse " + std::to_string(event) + " " + std::to_string(x) + " " + std::to_string(y) +
                        " " + std::to_string(fourth));
        return consumeMouse;
    }
    void touchEvent(gameplay::Touch::TouchEvent event, int x, int y, unsigned int contact) override
    {
        calls.push_back("touch " + std::to_string(event) + " " + std::to_string(x) + " " + std::to_string(y) +
                        " " + std::to_string(contact));
    }
    void resizeEvent(unsigned int width, unsigned int height) override
    {
        calls.push_back("resize " + std::to_string(width) + " " + std::to_string(height));
    }
    void windowMessageEvent(const gameplay::PlatformEvent& event) override
    {
        // Records only the keysym, so raw lines differ only in that field.
        calls.push_back("raw " + std::to_string(event.keysym));
    }
    void initialize() override { calls.push_back("initialize"); }
    void finalize() override { calls.push_back("finalize"); }
    void update(float) override { calls.push_back("update"); }
    void render(float) override { calls.push_back("render"); }

    // Only the key, mouse, touch and resize lines.
    std::vector<std::string> input() const
    {
        std::vector<std::string> out;
        for (const std::string& call : calls) {
            // rfind at position 0 tests for a prefix, which drops the raw, initialize, finalize,
            // update and render lines.
            if (call.rfind("key", 0) == 0 || call.rfind("mouse", 0) == 0 || call.rfind("touch", 0) == 0 ||
                call.rfind("resize", 0) == 0)
                out.push_back(call);
        }
        return out;
    }
};
