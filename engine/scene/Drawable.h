// Something a node draws (a form, in this engine). The node it is attached
// to holds a reference to it when it is also a Ref, and tells it through
// setNode.
#pragma once

namespace gameplay {

class Node;
class NodeCloneContext;

class Drawable {
public:
    Drawable();
    virtual ~Drawable();

    // Draws it; the number of draw calls made.
    virtual unsigned int draw(bool wireframe = false) = 0;
    // A copy for a cloned node, or null when it cannot be copied.
    virtual Drawable* clone(NodeCloneContext& context) = 0;

    Node* getNode() const { return _node; }

protected:
    friend class Node;
    // Stores the node (null when detached).
    virtual void setNode(Node* node);

    Node* _node;
};

}  // namespace gameplay
