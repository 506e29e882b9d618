#include "physics/AIController.h"

namespace gameplay {

AIController::AIController() : _paused(0), _firstMessage(nullptr), _firstAgent(nullptr) {}

AIController::~AIController()
{
    finalize();
}

void AIController::update(float)
{
    // Nothing in the program queues a message or adds an agent, so there is
    // never anything to deliver or step.
}

void AIController::finalize()
{
    while (Agent* agent = _firstAgent) {
        _firstAgent = agent->next;
        delete agent;
    }
    while (Message* message = _firstMessage) {
        _firstMessage = message->next;
        delete message;
    }
}

}  // namespace gameplay
