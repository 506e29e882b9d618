/*
 * Caches a camera's view, projection, combined and inverse matrices and its frustum, each behind
 * its own bit in _bits. Projection setters and the node's transform callback only set bits. The
 * const getters rebuild a stale value on request and pull in what it depends on, so asking for the
 * frustum may rebuild view, projection and view-projection in turn. A projection set by the caller
 * stays until reset. Moves are passed on to camera listeners through a loop that tolerates
 * listeners removing one another or destroying the camera.
 */
#include "scene/Camera.h"

#include <algorithm>

#include "math/Vector4.h"
#include "scene/Node.h"

namespace gameplay {

Camera* Camera::createPerspective(float fieldOfView, float aspectRatio, float nearPlane, float farPlane)
{
    return new Camera(PERSPECTIVE, fieldOfView, 0.0f, aspectRatio, nearPlane, farPlane);
}

Camera* Camera::createOrthographic(float zoomX, float zoomY, float aspectRatio, float nearPlane, float farPlane)
{
    return new Camera(ORTHOGRAPHIC, zoomX, zoomY, aspectRatio, nearPlane, farPlane);
}

// The unused meaning of fieldOfViewOrZoomX is zeroed: a perspective camera has zoom x 0, and an
// orthographic one a field of view of 0. All caches start dirty.
Camera::Camera(Type type, float fieldOfViewOrZoomX, float zoomY, float aspectRatio, float nearPlane,
               float farPlane)
    : _type(type), _fieldOfView(type == PERSPECTIVE ? fieldOfViewOrZoomX : 0.0f),
      _zoom{type == ORTHOGRAPHIC ? fieldOfViewOrZoomX : 0.0f, zoomY}, _aspectRatio(aspectRatio),
      _nearPlane(nearPlane), _farPlane(farPlane), _bits(DIRTY_ALL), _node(nullptr), _listeners(nullptr),
      _destroyed(nullptr)
{
}

// Stops the node from calling back into a freed camera. It also flags a running cameraChanged,
// which then stops reading members.
Camera::~Camera()
{
    if (_node)
        _node->removeListener(this);
    if (_destroyed)
        *_destroyed = true;
    delete _listeners;
}

// The context is not used, and the copy starts with no node and no listeners. A custom projection
// is copied as a matrix; otherwise the copy rebuilds its projection from the values.
Camera* Camera::clone(NodeCloneContext&) const
{
    Camera* copy = new Camera(_type, _type == PERSPECTIVE ? _fieldOfView : _zoom[0], _zoom[1], _aspectRatio,
                              _nearPlane, _farPlane);
    if (_bits & CUSTOM_PROJECTION)
        copy->setProjectionMatrix(_projection);
    return copy;
}

void Camera::projectionChanged()
{
    // Every cache that depends on the projection; view and inverse view stay valid.
    _bits |= DIRTY_PROJECTION | DIRTY_VIEW_PROJECTION | DIRTY_INV_VIEW_PROJECTION | DIRTY_BOUNDS;
}

void Camera::setFieldOfView(float fieldOfView)
{
    _fieldOfView = fieldOfView;
    projectionChanged();
}

void Camera::setZoomX(float zoomX)
{
    _zoom[0] = zoomX;
    projectionChanged();
}

void Camera::setZoomY(float zoomY)
{
    _zoom[1] = zoomY;
    projectionChanged();
}

void Camera::setAspectRatio(float aspectRatio)
{
    _aspectRatio = aspectRatio;
    projectionChanged();
}

void Camera::setNearPlane(float nearPlane)
{
    _nearPlane = nearPlane;
    projectionChanged();
}

void Camera::setFarPlane(float farPlane)
{
    _farPlane = farPlane;
    projectionChanged();
}

// The projection bit is cleared after projectionChanged, so getProjectionMatrix returns this
// matrix while everything derived from it is rebuilt from it.
void Camera::setProjectionMatrix(const Matrix& matrix)
{
    _projection = matrix;
    _bits |= CUSTOM_PROJECTION;
    projectionChanged();
    _bits &= ~DIRTY_PROJECTION;
}

// Dropping the flag with the projection still dirty makes the next getProjectionMatrix rebuild
// from the stored values.
void Camera::resetProjectionMatrix()
{
    _bits &= ~CUSTOM_PROJECTION;
    projectionChanged();
}

const Matrix& Camera::getViewMatrix() const
{
    // A node at translation (0, 0, 5) gives a view that moves points by (0, 0, -5).
    if (_bits & DIRTY_VIEW) {
        if (_node) {
            _view = _node->getWorldMatrix();
            _view.invert();
        } else {
            _view.setIdentity();
        }
        _bits &= ~DIRTY_VIEW;
    }
    return _view;
}

const Matrix& Camera::getInverseViewMatrix() const
{
    if (_bits & DIRTY_INV_VIEW) {
        // Inverting the cached view gives back the node's world matrix, up to rounding, or
        // identity without a node.
        _inverseView = getViewMatrix();
        _inverseView.invert();
        _bits &= ~DIRTY_INV_VIEW;
    }
    return _inverseView;
}

const Matrix& Camera::getProjectionMatrix() const
{
    // While a custom projection is set, the setters still mark it dirty but it is not rebuilt;
    // their values take effect on reset.
    if ((_bits & DIRTY_PROJECTION) && !(_bits & CUSTOM_PROJECTION)) {
        if (_type == PERSPECTIVE)
            Matrix::createPerspective(_fieldOfView, _aspectRatio, _nearPlane, _farPlane, &_projection);
        else
            Matrix::createOrthographic(_zoom[0], _zoom[1], _nearPlane, _farPlane, &_projection);
        _bits &= ~DIRTY_PROJECTION;
    }
    return _projection;
}

const Matrix& Camera::getViewProjectionMatrix() const
{
    if (_bits & DIRTY_VIEW_PROJECTION) {
        // Projection times view: a point goes into camera space first, then is projected.
        Matrix::multiply(getProjectionMatrix(), getViewMatrix(), &_viewProjection);
        _bits &= ~DIRTY_VIEW_PROJECTION;
    }
    return _viewProjection;
}

const Matrix& Camera::getInverseViewProjectionMatrix() const
{
    if (_bits & DIRTY_INV_VIEW_PROJECTION) {
        _inverseViewProjection = getViewProjectionMatrix();
        _inverseViewProjection.invert();
        _bits &= ~DIRTY_INV_VIEW_PROJECTION;
    }
    return _inverseViewProjection;
}

const Frustum& Camera::getFrustum() const
{
    if (_bits & DIRTY_BOUNDS) {
        // The planes come from the view-projection, so the frustum follows both the node and the
        // projection.
        _bounds.set(getViewProjectionMatrix());
        _bits &= ~DIRTY_BOUNDS;
    }
    return _bounds;
}

// The window point goes to normalized device coordinates, with y flipped because window y grows
// downward. In a viewport at (0, 0) of 800 x 600, the point (400, 150) gives x 0, y (600 - 150) /
// 600 * 2 - 1 = 0.5, and depth 0 gives z -1. The inverse view-projection maps this back, and
// dividing by w undoes the perspective.
void Camera::unproject(const Rectangle& viewport, float x, float y, float depth, Vector3* dst) const
{
    const Vector4 screen((x - viewport.x) / viewport.width * 2.0f - 1.0f,
                         (viewport.height - y - viewport.y) / viewport.height * 2.0f - 1.0f, depth * 2.0f - 1.0f,
                         1.0f);
    Vector4 world;
    getInverseViewProjectionMatrix().transformVector(screen, &world);
    // With w zero the coordinates are used undivided.
    if (world.w != 0.0f) {
        world.x /= world.w;
        world.y /= world.w;
        world.z /= world.w;
    }
    dst->set(world.x, world.y, world.z);
}

// For an orthographic camera the near and far points differ only in depth, so every ray has the
// same direction.
void Camera::computePickRay(const Rectangle& viewport, float x, float y, Ray* dst) const
{
    Vector3 nearPoint;
    unproject(viewport, x, y, 0.0f, &nearPoint);
    Vector3 farPoint;
    unproject(viewport, x, y, 1.0f, &farPoint);
    Vector3 direction;
    Vector3::subtract(farPoint, nearPoint, &direction);
    direction.normalize();
    dst->set(nearPoint, direction);
}

// Called by Node. It moves the listener registration to the new node and marks everything
// view-dependent dirty, leaving the projection as it is; listeners hear of it as of a move.
void Camera::setNode(Node* node)
{
    if (_node == node)
        return;
    if (_node)
        _node->removeListener(this);
    _node = node;
    if (_node)
        _node->addListener(this);
    _bits |= DIRTY_VIEW | DIRTY_INV_VIEW | DIRTY_INV_VIEW_PROJECTION | DIRTY_VIEW_PROJECTION | DIRTY_BOUNDS;
    cameraChanged();
}

void Camera::transformChanged(Transform*, long)
{
    _bits |= DIRTY_VIEW | DIRTY_INV_VIEW | DIRTY_INV_VIEW_PROJECTION | DIRTY_VIEW_PROJECTION | DIRTY_BOUNDS;
    cameraChanged();
}

// The vector is made on first use. Duplicates are kept, so a listener added twice is told twice.
void Camera::addListener(Listener* listener)
{
    if (!_listeners)
        _listeners = new std::vector<Listener*>();
    _listeners->push_back(listener);
}

// Removes only the first match.
void Camera::removeListener(Listener* listener)
{
    if (!_listeners)
        return;
    auto found = std::find(_listeners->begin(), _listeners->end(), listener);
    if (found != _listeners->end())
        _listeners->erase(found);
}

void Camera::cameraChanged()
{
    if (!_listeners || _listeners->empty())
        return;
    // Told from a copy, each only while still registered; a listener may
    // also release the last reference to this camera.
    const std::vector<Listener*> listeners = *_listeners;
    // _destroyed points at this call's flag for the destructor to set. The previous pointer is
    // kept so that a nested call restores it, or passes destruction outward.
    bool destroyed = false;
    bool* outer = _destroyed;
    _destroyed = &destroyed;
    for (Listener* listener : listeners) {
        // A listener removed by an earlier one is skipped.
        if (std::find(_listeners->begin(), _listeners->end(), listener) != _listeners->end())
            listener->cameraChanged(this);
        // The camera is gone, so the loop returns without writing _destroyed.
        if (destroyed) {
            if (outer)
                *outer = true;
            return;
        }
    }
    // Reached only when the camera survived; the enclosing call's flag is put back.
    _destroyed = outer;
}

}  // namespace gameplay
