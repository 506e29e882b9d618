/*
 * Lookup tables for one clone operation, mapping originals to their copies; each find returns null
 * for an unregistered original, and registering the same original again replaces the earlier copy.
 */
#include "scene/NodeCloneContext.h"

namespace gameplay {

Animation* NodeCloneContext::findClonedAnimation(const Animation* animation) const
{
    auto found = _animations.find(animation);
    return found != _animations.end() ? found->second : nullptr;
}

void NodeCloneContext::registerClonedAnimation(const Animation* original, Animation* clone)
{
    _animations[original] = clone;
}

Node* NodeCloneContext::findClonedNode(const Node* node) const
{
    auto found = _nodes.find(node);
    return found != _nodes.end() ? found->second : nullptr;
}

void NodeCloneContext::registerClonedNode(const Node* original, Node* clone)
{
    _nodes[original] = clone;
}

}  // namespace gameplay
