// A named transform in a tree. A parent holds a reference to each child; a
// scene holds its top-level nodes. A node carries attachments (a camera, a
// drawable; the audio side adds its source) and answers the matrices the
// renderer binds, read from its world matrix and its scene's active camera.
// Main thread only.
#pragma once

#include <string>

#include "core/Ref.h"
#include "math/Matrix.h"
#include "math/Vector3.h"
#include "scene/NodeCloneContext.h"
#include "scene/Transform.h"

namespace gameplay {

class AudioSource;
class Camera;
class Drawable;
class Scene;

class Node : public Transform, public Ref {
public:
    enum Type { NODE = 1 };

    // A node with one reference for the caller.
    static Node* create(const char* id = nullptr);

    const char* getTypeName() const override { return "Node"; }
    static const Event* messageReceivedEvent();
    static const Event* stateEnterEvent();
    static const Event* stateExitEvent();
    static const Event* stateUpdateEvent();

    const char* getId() const { return _id.c_str(); }
    void setId(const char* id) { _id = id ? id : ""; }
    virtual Type getType() const { return NODE; }

    // Appends the child (taking it from its old parent or scene). Refused,
    // with a warning, for the node itself or one of its ancestors.
    virtual void addChild(Node* child);
    // Only a direct child.
    virtual void removeChild(Node* child);
    virtual void removeAllChildren();
    Node* getFirstChild() const { return _firstChild; }
    Node* getNextSibling() const { return _nextSibling; }
    Node* getPreviousSibling() const { return _prevSibling; }
    Node* getParent() const { return _parent; }
    unsigned int getChildCount() const { return _childCount; }

    // Its own scene, else its parent's; null once the scene is gone.
    virtual Scene* getScene() const;

    virtual const Matrix& getWorldMatrix() const;
    // From the active camera of the node's scene; the identity (or the zero
    // vector) without a scene or an active camera. Copies: no result is
    // shared with another node or call.
    Matrix getViewMatrix() const;
    Matrix getProjectionMatrix() const;
    Matrix getViewProjectionMatrix() const;
    Matrix getWorldViewMatrix() const;
    Matrix getWorldViewProjectionMatrix() const;
    Matrix getInverseTransposeWorldMatrix() const;
    Matrix getInverseTransposeWorldViewMatrix() const;
    Vector3 getTranslationWorld() const;
    Vector3 getTranslationView() const;
    Vector3 getActiveCameraTranslationWorld() const;
    Vector3 getActiveCameraTranslationView() const;
    Vector3 getForwardVectorWorld() const;

    // Attachments: the node holds a reference and tells the attachment.
    Camera* getCamera() const { return _camera; }
    void setCamera(Camera* camera);
    Drawable* getDrawable() const { return _drawable; }
    void setDrawable(Drawable* drawable);
    AudioSource* getAudioSource() const { return _audioSource; }
    void setAudioSource(AudioSource* audio);

    // A new node (one reference for the caller) with the same id, a copy of
    // the transform and its animation channels, and copies of the
    // attachments; children are not cloned.
    Node* clone() const;
    virtual Node* clone(NodeCloneContext& context) const;

protected:
    explicit Node(const char* id);
    ~Node() override;

    // Marks the world matrix dirty and passes the change to the children
    // before telling the listeners.
    void transformChanged() override;

private:
    friend class Scene;

    enum : unsigned char {
        NODE_DIRTY_WORLD = 0x01,
        NODE_DIRTY_BOUNDS = 0x02,
        NODE_NOTIFY_ENABLED = 0x04,
        NODE_DIRTY_ALL = NODE_DIRTY_WORLD | NODE_DIRTY_BOUNDS | NODE_NOTIFY_ENABLED
    };

    // Unlinks the child without releasing it.
    void unlinkChild(Node* child);
    void setBoundsDirty();
    // A moved subtree must not keep the world matrices of its old place;
    // this marks them without telling anyone.
    void markWorldDirty();
    bool isSelfOrAncestor(const Node* node) const;
    Camera* activeCamera() const;

    Scene* _scene;
    std::string _id;
    Node* _firstChild;
    Node* _nextSibling;
    Node* _prevSibling;
    Node* _parent;
    unsigned int _childCount;
    Drawable* _drawable;
    Camera* _camera;
    AudioSource* _audioSource;
    mutable Matrix _world;
    mutable unsigned char _dirtyBits;
};

}  // namespace gameplay
