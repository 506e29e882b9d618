/*
 * Only stores the node pointer; Node calls setNode on attach and detach.
 */
#include "scene/Drawable.h"

namespace gameplay {

Drawable::Drawable() : _node(nullptr) {}

Drawable::~Drawable() = default;

void Drawable::setNode(Node* node)
{
    _node = node;
}

}  // namespace gameplay
