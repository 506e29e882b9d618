// Would deliver timed AI messages and update AI agents each frame. Nothing
// in this program makes an agent or a message, so both lists stay empty and
// the per-frame step has nothing to do; the game still owns and steps it.
// Main thread only.
#pragma once

namespace gameplay {

class AIController {
public:
    AIController();
    ~AIController();

    // Nothing while paused or with nothing queued and no agent.
    void update(float elapsedTime);
    // Releases every agent and frees every queued message (shutdown).
    void finalize();

    bool isPaused() const { return _paused != 0; }

private:
    AIController(const AIController&) = delete;
    AIController& operator=(const AIController&) = delete;

    // Singly linked, in insertion order.
    struct Message {
        Message* next;
    };
    struct Agent {
        Agent* next;
    };

    int _paused;
    Message* _firstMessage;
    Agent* _firstAgent;
};

}  // namespace gameplay
