/*
 * Keeps a scene's top-level nodes in a doubly linked list, with the scene holding one reference
 * per node, and holds its own reference to the active camera, moving the game's audio listener
 * when that camera changes. Every scene adds itself to a process-wide list when constructed and
 * leaves it when destroyed, and getScene searches that list.
 */
#include "scene/Scene.h"

#include <algorithm>
#include <vector>

#include "game/GameLink.h"
#include "scene/Camera.h"
#include "scene/Node.h"

namespace gameplay {

namespace {

std::vector<Scene*>& liveScenes()
{
    // Allocated once and never deleted, so the list stays valid even for scenes destroyed during
    // static destruction at exit.
    static std::vector<Scene*>* scenes = new std::vector<Scene*>();
    return *scenes;
}

}  // namespace

Scene* Scene::create(const char* id)
{
    return new Scene(id);
}

Scene* Scene::getScene(const char* id)
{
    for (Scene* scene : liveScenes()) {
        // Scenes are searched in creation order; a null id matches the first live scene.
        if (!id || scene->_id == id)
            return scene;
    }
    return nullptr;
}

Scene::Scene(const char* id)
    : _id(id ? id : ""), _activeCamera(nullptr), _firstNode(nullptr), _lastNode(nullptr), _nodeCount(0),
      _bindAudioListenerToCamera(true)
{
    liveScenes().push_back(this);
}

Scene::~Scene()
{
    if (_activeCamera) {
        Camera* followed = nullptr;
        // The listener is detached only while it still follows this scene's camera, so a listener
        // already moved to another camera is left alone.
        if (GameLink::getAudioListenerCamera(&followed) && followed == _activeCamera)
            GameLink::setAudioListenerCamera(nullptr);
        _activeCamera->release();
        _activeCamera = nullptr;
    }
    // Nodes kept elsewhere leave the scene with it: they have none after.
    removeAllNodes();
    auto& scenes = liveScenes();
    scenes.erase(std::remove(scenes.begin(), scenes.end(), this), scenes.end());
}

Node* Scene::addNode(const char* id)
{
    Node* node = Node::create(id);
    addNode(node);
    node->release();
    return node;
}

void Scene::addNode(Node* node)
{
    if (!node || node->_scene == this)
        return;
    // The scene's reference is taken first so the node survives its old scene or parent dropping
    // theirs below.
    node->addRef();
    if (node->_scene)
        node->_scene->removeNode(node);
    if (node->_parent)
        node->_parent->removeChild(node);

    node->_prevSibling = _lastNode;
    node->_nextSibling = nullptr;
    if (_lastNode)
        _lastNode->_nextSibling = node;
    else
        _firstNode = node;
    _lastNode = node;
    node->_scene = this;
    ++_nodeCount;

    if (!_activeCamera && node->getCamera())
        setActiveCamera(node->getCamera());
}

void Scene::removeNode(Node* node)
{
    if (!node || node->_scene != this)
        return;
    if (node->_prevSibling)
        node->_prevSibling->_nextSibling = node->_nextSibling;
    else
        _firstNode = node->_nextSibling;
    if (node->_nextSibling)
        node->_nextSibling->_prevSibling = node->_prevSibling;
    else
        _lastNode = node->_prevSibling;
    node->_nextSibling = nullptr;
    node->_prevSibling = nullptr;
    node->_scene = nullptr;
    --_nodeCount;
    // Marked before the release, which may destroy the node.
    node->markWorldDirty();
    node->release();
}

void Scene::removeAllNodes()
{
    // Each removeNode moves _lastNode back by one, so the loop empties the list from the tail; on
    // an empty scene it does nothing.
    while (_lastNode)
        removeNode(_lastNode);
}

void Scene::setActiveCamera(Camera* camera)
{
    if (_activeCamera == camera)
        return;
    Camera* followed = nullptr;
    // Read before the old camera is released; the new camera gets the listener only when one
    // exists and binding is on.
    const bool listenerExists = GameLink::getAudioListenerCamera(&followed);
    if (listenerExists && _activeCamera && followed == _activeCamera)
        GameLink::setAudioListenerCamera(nullptr);
    if (_activeCamera)
        _activeCamera->release();
    _activeCamera = camera;
    if (_activeCamera) {
        _activeCamera->addRef();
        if (_bindAudioListenerToCamera && listenerExists)
            GameLink::setAudioListenerCamera(_activeCamera);
    }
}

}  // namespace gameplay
