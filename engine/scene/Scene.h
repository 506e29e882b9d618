// The top-level nodes of a scene and its active camera. The scene holds a
// reference to each top-level node and to the active camera, and hands the
// game's audio listener from camera to camera. Every live scene is listed
// process-wide. Main thread only.
#pragma once

#include <string>

#include "core/Ref.h"
#include "math/Vector3.h"

namespace gameplay {

class Camera;
class Node;

class Scene : public Ref {
public:
    // A scene with one reference for the caller.
    static Scene* create(const char* id = nullptr);
    // The first live scene of that id (the first of all for null), or null.
    static Scene* getScene(const char* id = nullptr);

    const char* getId() const { return _id.c_str(); }
    void setId(const char* id) { _id = id ? id : ""; }

    // A new node held only by the scene.
    Node* addNode(const char* id = nullptr);
    // Takes the node from its old scene or parent. A first node that
    // carries a camera makes it the active camera when there is none.
    void addNode(Node* node);
    // Only a top-level node of this scene.
    void removeNode(Node* node);
    void removeAllNodes();
    Node* getFirstNode() const { return _firstNode; }
    unsigned int getNodeCount() const { return _nodeCount; }

    Camera* getActiveCamera() const { return _activeCamera; }
    void setActiveCamera(Camera* camera);
    // Whether the audio listener follows the active camera (true at start).
    void bindAudioListenerToCamera(bool bind) { _bindAudioListenerToCamera = bind; }
    bool isAudioListenerBoundToCamera() const { return _bindAudioListenerToCamera; }

    Vector3& getAmbientColor() { return _ambientColor; }
    void setAmbientColor(float red, float green, float blue) { _ambientColor.set(red, green, blue); }

private:
    explicit Scene(const char* id);
    ~Scene() override;
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    std::string _id;
    Camera* _activeCamera;
    Node* _firstNode;
    Node* _lastNode;
    unsigned int _nodeCount;
    Vector3 _ambientColor;
    bool _bindAudioListenerToCamera;
};

}  // namespace gameplay
