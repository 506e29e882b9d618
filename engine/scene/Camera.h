// A perspective or orthographic projection whose view follows the node it
// is attached to. Its matrices are cached and recomputed when the node moves
// or a projection value changes; camera listeners (the audio listener) are
// told when it moves. Main thread only.
#pragma once

#include <vector>

#include "core/Ref.h"
#include "math/Frustum.h"
#include "math/Matrix.h"
#include "math/Ray.h"
#include "math/Rectangle.h"
#include "math/Vector3.h"
#include "scene/Transform.h"

namespace gameplay {

class Node;
class NodeCloneContext;

class Camera : public Ref, public Transform::Listener {
public:
    enum Type { PERSPECTIVE = 1, ORTHOGRAPHIC = 2 };

    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void cameraChanged(Camera* camera) = 0;
    };

    // Each with one reference for the caller. The field of view is in
    // degrees; an orthographic camera spans zoomX x zoomY (its aspect ratio
    // is kept but not used).
    static Camera* createPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane);
    static Camera* createOrthographic(float zoomX, float zoomY, float aspectRatio, float nearPlane,
                                      float farPlane);

    Type getCameraType() const { return _type; }
    float getFieldOfView() const { return _fieldOfView; }
    void setFieldOfView(float fieldOfView);
    float getZoomX() const { return _zoom[0]; }
    void setZoomX(float zoomX);
    float getZoomY() const { return _zoom[1]; }
    void setZoomY(float zoomY);
    float getAspectRatio() const { return _aspectRatio; }
    void setAspectRatio(float aspectRatio);
    float getNearPlane() const { return _nearPlane; }
    void setNearPlane(float nearPlane);
    float getFarPlane() const { return _farPlane; }
    void setFarPlane(float farPlane);

    Node* getNode() const { return _node; }

    // The inverse of the node's world matrix (identity without a node).
    const Matrix& getViewMatrix() const;
    const Matrix& getInverseViewMatrix() const;
    const Matrix& getProjectionMatrix() const;
    // A projection of the caller's, kept until reset.
    void setProjectionMatrix(const Matrix& matrix);
    void resetProjectionMatrix();
    const Matrix& getViewProjectionMatrix() const;
    const Matrix& getInverseViewProjectionMatrix() const;
    const Frustum& getFrustum() const;

    // The world point under window point (x, y) at depth 0 (near) to 1
    // (far) of the viewport.
    void unproject(const Rectangle& viewport, float x, float y, float depth, Vector3* dst) const;
    // From the near to the far point under (x, y).
    void computePickRay(const Rectangle& viewport, float x, float y, Ray* dst) const;

    // Told in order of registration; a listener may add or remove
    // listeners (itself included) while it is told.
    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    // The node moved.
    void transformChanged(Transform* transform, long cookie) override;

    // A camera with the same projection (one reference for the caller).
    Camera* clone(NodeCloneContext& context) const;

private:
    friend class Node;

    enum : unsigned int {
        DIRTY_VIEW = 0x01,
        DIRTY_PROJECTION = 0x02,
        DIRTY_VIEW_PROJECTION = 0x04,
        DIRTY_INV_VIEW = 0x08,
        DIRTY_INV_VIEW_PROJECTION = 0x10,
        DIRTY_BOUNDS = 0x20,
        DIRTY_ALL = 0x3f,
        CUSTOM_PROJECTION = 0x40
    };

    Camera(Type type, float fieldOfViewOrZoomX, float zoomY, float aspectRatio, float nearPlane, float farPlane);
    ~Camera() override;
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    // Follows the node's transform (null: none).
    void setNode(Node* node);
    void projectionChanged();
    void cameraChanged();

    Type _type;
    float _fieldOfView;
    float _zoom[2];
    float _aspectRatio;
    float _nearPlane;
    float _farPlane;
    mutable Matrix _view;
    mutable Matrix _projection;
    mutable Matrix _viewProjection;
    mutable Matrix _inverseView;
    mutable Matrix _inverseViewProjection;
    mutable Frustum _bounds;
    mutable unsigned int _bits;
    Node* _node;
    std::vector<Listener*>* _listeners;
    bool* _destroyed;  // set while listeners are told
};

}  // namespace gameplay
