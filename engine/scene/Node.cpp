/*
 * Keeps a tree of nodes as doubly linked child lists in which each parent holds one reference per
 * child. Each node has one slot apiece for a drawable, a camera and an audio source; each is held
 * by reference and is first taken from any node it was on. World matrices are cached behind dirty
 * bits and rebuilt through the parent chain on request. Bounds dirtiness runs up to the root and
 * world dirtiness down to the leaves. Transform changes reach the children before the node's own
 * listeners, guarded by references and a destruction watch. View and projection come from the
 * scene's active camera, or are identity without one.
 */
#include "scene/Node.h"

#include <vector>

#include "core/Base.h"
#include "scene/Camera.h"
#include "audio/AudioSource.h"
#include "scene/Drawable.h"
#include "scene/Scene.h"

namespace gameplay {

namespace {

// The events the AI raises on a node.
struct NodeEvents {
    ScriptTarget::EventRegistry registry;
    const ScriptTarget::Event* messageReceived = registry.addEvent("messageReceived", "<Node><AIMessage>");
    const ScriptTarget::Event* stateEnter = registry.addEvent("stateEnter", "<Node><AIState>");
    const ScriptTarget::Event* stateExit = registry.addEvent("stateExit", "<Node><AIState>");
    const ScriptTarget::Event* stateUpdate = registry.addEvent("stateUpdate", "<Node><AIState>f");
};

NodeEvents& nodeEvents()
{
    // Created on first use and never deleted, so the registry stays valid for every node whatever
    // the order of static destruction.
    static NodeEvents* events = new NodeEvents();
    return *events;
}

// A drawable is held by reference when it is a Ref (a form is).
void retainDrawable(Drawable* drawable)
{
    // A drawable that is not a Ref is neither kept alive nor freed by the node.
    if (Ref* ref = dynamic_cast<Ref*>(drawable))
        ref->addRef();
}

void releaseDrawable(Drawable* drawable)
{
    if (Ref* ref = dynamic_cast<Ref*>(drawable))
        ref->release();
}

}  // namespace

const ScriptTarget::Event* Node::messageReceivedEvent()
{
    return nodeEvents().messageReceived;
}

const ScriptTarget::Event* Node::stateEnterEvent()
{
    return nodeEvents().stateEnter;
}

const ScriptTarget::Event* Node::stateExitEvent()
{
    return nodeEvents().stateExit;
}

const ScriptTarget::Event* Node::stateUpdateEvent()
{
    return nodeEvents().stateUpdate;
}

Node* Node::create(const char* id)
{
    return new Node(id);
}

// A null id becomes empty. Every node registers the one shared event registry.
Node::Node(const char* id)
    : _scene(nullptr), _id(id ? id : ""), _firstChild(nullptr), _nextSibling(nullptr), _prevSibling(nullptr),
      _parent(nullptr), _childCount(0), _drawable(nullptr), _camera(nullptr), _audioSource(nullptr), _dirtyBits(NODE_DIRTY_ALL)
{
    registerEvents(&nodeEvents().registry);
}

// Each of these calls also clears the link back to this node from the child or attachment before
// releasing it.
Node::~Node()
{
    removeAllChildren();
    setDrawable(nullptr);
    setCamera(nullptr);
    setAudioSource(nullptr);
}

bool Node::isSelfOrAncestor(const Node* node) const
{
    for (const Node* n = this; n; n = n->_parent) {
        if (n == node)
            return true;
    }
    return false;
}

// Does nothing for null or an existing child. A node that is this one or one of its ancestors is
// refused, since adding it would make a cycle.
void Node::addChild(Node* child)
{
    if (!child || child->_parent == this)
        return;
    if (isSelfOrAncestor(child)) {
        ENGINE_WARN("Node '%s' cannot become a child of itself or of its own descendant '%s'.", child->getId(),
                    getId());
        return;
    }

    // The reference is taken before the old parent's removeChild releases its own; without it the
    // child could be freed in between.
    child->addRef();
    if (child->_parent)
        child->_parent->removeChild(child);
    else if (child->_scene)
        child->_scene->removeNode(child);

    // Appending walks to the last sibling, so children keep insertion order and adding costs time
    // linear in their number.
    if (_firstChild) {
        Node* last = _firstChild;
        while (last->_nextSibling)
            last = last->_nextSibling;
        last->_nextSibling = child;
        child->_prevSibling = last;
    } else {
        _firstChild = child;
    }
    child->_parent = this;
    ++_childCount;
    // The child's world matrix now depends on this node, so it and its subtree go stale, and
    // bounds go stale up to the root.
    child->markWorldDirty();
    setBoundsDirty();
    // Skipped while removeAllChildren has notification turned off.
    if (_dirtyBits & NODE_NOTIFY_ENABLED)
        dirty(0);
}

// Only fixes the links and the count; the reference is left for the caller to release.
void Node::unlinkChild(Node* child)
{
    if (child->_prevSibling)
        child->_prevSibling->_nextSibling = child->_nextSibling;
    else
        _firstChild = child->_nextSibling;
    if (child->_nextSibling)
        child->_nextSibling->_prevSibling = child->_prevSibling;
    child->_nextSibling = nullptr;
    child->_prevSibling = nullptr;
    child->_parent = nullptr;
    --_childCount;
}

void Node::removeChild(Node* child)
{
    if (!child || child->_parent != this)
        return;
    unlinkChild(child);
    child->markWorldDirty();
    // Releases the reference addChild took; the child may be freed here, so it is not used
    // afterwards.
    child->release();
    if (_dirtyBits & NODE_NOTIFY_ENABLED)
        dirty(0);
}

void Node::removeAllChildren()
{
    // With notification off, removing n children gives one dirty(0) at the end instead of n.
    _dirtyBits &= (unsigned char)~NODE_NOTIFY_ENABLED;
    while (_firstChild)
        removeChild(_firstChild);
    _dirtyBits |= NODE_NOTIFY_ENABLED;
    dirty(0);
}

Scene* Node::getScene() const
{
    if (_scene)
        return _scene;
    // Only a node with _scene set stores its scene; others find it through their ancestors.
    return _parent ? _parent->getScene() : nullptr;
}

void Node::setBoundsDirty()
{
    // An ancestor's bounds contain this node's, so all of them go stale up to the root.
    for (Node* n = this; n; n = n->_parent)
        n->_dirtyBits |= NODE_DIRTY_BOUNDS;
}

// Recursive, so the depth of recursion equals the depth of the subtree.
void Node::markWorldDirty()
{
    _dirtyBits |= NODE_DIRTY_WORLD;
    for (Node* child = _firstChild; child; child = child->_nextSibling)
        child->markWorldDirty();
}

void Node::transformChanged()
{
    _dirtyBits |= NODE_DIRTY_WORLD | NODE_DIRTY_BOUNDS;
    if (_firstChild) {
        // A child's listener may release this node or take children away:
        // the children of the start are held and told while they are still
        // ours, and the telling ends with this node.
        std::vector<Node*> children;
        children.reserve(_childCount);
        for (Node* child = _firstChild; child; child = child->_nextSibling) {
            child->addRef();
            children.push_back(child);
        }
        bool destroyed = false;
        {
            // The watch reports whether this node is destroyed during the loop. If it is, no
            // further child is told and this node's own listeners are skipped.
            DestructionWatch watch(this);
            for (Node* child : children) {
                if (watch.destroyed())
                    break;
                if (child->_parent == this)
                    child->transformChanged();
            }
            destroyed = watch.destroyed();
        }
        // The references are dropped after the watch ends; this may free children that have left
        // the tree.
        for (Node* child : children)
            child->release();
        if (destroyed)
            return;
    }
    // This node's own transform listeners are told after all of its descendants.
    Transform::transformChanged();
}

// The world matrix is the parent's world matrix times the local one: a parent translated by (1, 0,
// 0) and a child by (0, 2, 0) put the child at (1, 2, 0). The bit is cleared before recursing, so
// a child asking for this matrix gets the cached one rather than recursing back.
const Matrix& Node::getWorldMatrix() const
{
    if (_dirtyBits & NODE_DIRTY_WORLD) {
        _dirtyBits &= (unsigned char)~NODE_DIRTY_WORLD;
        // When isStatic() holds, the bit is cleared but the cached matrix is left as it was.
        if (!isStatic()) {
            if (_parent)
                Matrix::multiply(_parent->getWorldMatrix(), getMatrix(), &_world);
            else
                _world = getMatrix();
            // Children are refreshed at once, so one call leaves the whole subtree clean.
            for (Node* child = _firstChild; child; child = child->_nextSibling)
                child->getWorldMatrix();
        }
    }
    return _world;
}

Camera* Node::activeCamera() const
{
    Scene* scene = getScene();
    return scene ? scene->getActiveCamera() : nullptr;
}

Matrix Node::getViewMatrix() const
{
    Camera* camera = activeCamera();
    // Without a scene or an active camera these fall back to identity, leaving world coordinates
    // as they are.
    return camera ? camera->getViewMatrix() : Matrix::identity();
}

Matrix Node::getProjectionMatrix() const
{
    Camera* camera = activeCamera();
    return camera ? camera->getProjectionMatrix() : Matrix::identity();
}

Matrix Node::getViewProjectionMatrix() const
{
    Camera* camera = activeCamera();
    return camera ? camera->getViewProjectionMatrix() : Matrix::identity();
}

Matrix Node::getWorldViewMatrix() const
{
    Matrix result;
    // View times world carries the node's local space into camera space.
    Matrix::multiply(getViewMatrix(), getWorldMatrix(), &result);
    return result;
}

Matrix Node::getWorldViewProjectionMatrix() const
{
    Matrix result;
    Matrix::multiply(getViewProjectionMatrix(), getWorldMatrix(), &result);
    return result;
}

// The inverse transpose is the matrix for normals, keeping them perpendicular to surfaces under
// non-uniform scale.
Matrix Node::getInverseTransposeWorldMatrix() const
{
    Matrix result = getWorldMatrix();
    result.invert();
    result.transpose();
    return result;
}

Matrix Node::getInverseTransposeWorldViewMatrix() const
{
    Matrix result = getWorldViewMatrix();
    result.invert();
    result.transpose();
    return result;
}

Vector3 Node::getTranslationWorld() const
{
    Vector3 translation;
    getWorldMatrix().getTranslation(&translation);
    return translation;
}

Vector3 Node::getTranslationView() const
{
    Vector3 translation = getTranslationWorld();
    // The world position carried into camera space by the active camera's view.
    getViewMatrix().transformPoint(translation);
    return translation;
}

Vector3 Node::getActiveCameraTranslationWorld() const
{
    Camera* camera = activeCamera();
    // Zero when there is no active camera or the camera follows no node.
    if (!camera || !camera->getNode())
        return Vector3::zero();
    return camera->getNode()->getTranslationWorld();
}

Vector3 Node::getActiveCameraTranslationView() const
{
    Camera* camera = activeCamera();
    if (!camera || !camera->getNode())
        return Vector3::zero();
    return camera->getNode()->getTranslationView();
}

Vector3 Node::getForwardVectorWorld() const
{
    Vector3 forward;
    getWorldMatrix().getForwardVector(&forward);
    return forward;
}

void Node::setCamera(Camera* camera)
{
    if (_camera == camera)
        return;
    if (camera) {
        // The reference is taken first, so detaching from the previous node, which releases that
        // node's reference, cannot free the camera.
        camera->addRef();
        // A camera follows one node: take it from the one it follows now.
        if (Node* previous = camera->getNode())
            previous->setCamera(nullptr);
    }
    // The field changes first: the old camera's listeners, told of the
    // detach, may set the camera again.
    Camera* old = _camera;
    _camera = camera;
    if (old) {
        // setNode(nullptr) tells the old camera's listeners before it is released.
        old->setNode(nullptr);
        old->release();
    }
    // setNode registers the camera on this node's transform and marks its view dirty.
    if (_camera)
        _camera->setNode(this);
}

void Node::setDrawable(Drawable* drawable)
{
    if (_drawable == drawable)
        return;
    if (drawable) {
        // The same order as setCamera: retain, take from the previous node, swap the field, then
        // detach and release the old one.
        retainDrawable(drawable);
        if (Node* previous = drawable->getNode())
            previous->setDrawable(nullptr);
    }
    Drawable* old = _drawable;
    _drawable = drawable;
    if (old) {
        old->setNode(nullptr);
        releaseDrawable(old);
    }
    if (_drawable)
        _drawable->setNode(this);
    // A drawable changes what the node covers, so the bounds go stale up the tree.
    setBoundsDirty();
}

void Node::setAudioSource(AudioSource* audio)
{
    if (_audioSource == audio)
        return;
    if (audio) {
        audio->addRef();
        if (Node* previous = audio->getNode())
            previous->setAudioSource(nullptr);
    }
    AudioSource* old = _audioSource;
    _audioSource = audio;
    if (old) {
        old->setNode(nullptr);
        old->release();
    }
    if (_audioSource)
        _audioSource->setNode(this);
    // The same bounds update follows a change of audio source.
    setBoundsDirty();
}

Node* Node::clone() const
{
    // Each top-level clone gets a fresh context.
    NodeCloneContext context;
    return clone(context);
}

Node* Node::clone(NodeCloneContext& context) const
{
    Node* copy = Node::create(getId());
    // The copy is registered before its parts are cloned, so a part's clone can map this node to
    // its copy.
    context.registerClonedNode(this, copy);
    Transform::cloneInto(copy, context);
    if (_drawable) {
        if (Drawable* drawable = _drawable->clone(context)) {
            copy->setDrawable(drawable);
            // setDrawable took its own reference, so the one the clone came with is dropped.
            releaseDrawable(drawable);
        }
    }
    if (_camera) {
        Camera* camera = _camera->clone(context);
        copy->setCamera(camera);
        // Camera::clone returns one reference for the caller; the copy now holds its own.
        camera->release();
    }
    if (_audioSource) {
        if (AudioSource* audio = _audioSource->clone(context)) {
            copy->setAudioSource(audio);
            audio->release();
        }
    }
    return copy;
}

}  // namespace gameplay
