// What one cloning of nodes has copied so far: the animations (so channels
// of several cloned targets share one copy) and the nodes (so attachments
// find the clone of the node they followed).
#pragma once

#include <map>

namespace gameplay {

class Animation;
class Node;

class NodeCloneContext {
public:
    // Null when not copied yet.
    Animation* findClonedAnimation(const Animation* animation) const;
    void registerClonedAnimation(const Animation* original, Animation* clone);
    Node* findClonedNode(const Node* node) const;
    void registerClonedNode(const Node* original, Node* clone);

private:
    std::map<const Animation*, Animation*> _animations;
    std::map<const Node*, Node*> _nodes;
};

}  // namespace gameplay
