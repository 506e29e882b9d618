// Cameras: projections, the view that follows the node, unprojection and
// pick rays, and camera listeners that change the list while told.
#include <gtest/gtest.h>

#include <functional>

#include "math/Vector4.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Scene.h"

using namespace gameplay;

namespace {

class RecordingCameraListener : public Camera::Listener {
public:
    int count = 0;
    std::function<void(Camera*)> action;
    void cameraChanged(Camera* camera) override
    {
        ++count;
        if (action)
            action(camera);
    }
};

TEST(Camera, AnOrthographicCameraSpansItsZoomWhateverItsAspectRatio)
{
    for (float aspect : {16.0f / 9.0f, 1.0f, 4.0f}) {
        Camera* camera = Camera::createOrthographic(1280.0f, 720.0f, aspect, 1.0f, 1000.0f);
        Vector4 clip;
        camera->getProjectionMatrix().transformVector(Vector4(640.0f, 360.0f, -1.0f, 1.0f), &clip);
        EXPECT_FLOAT_EQ(clip.x, 1.0f) << aspect;
        EXPECT_FLOAT_EQ(clip.y, 1.0f) << aspect;
        camera->release();
    }
}

TEST(Camera, ThePickRayAtTheViewportCentreLooksDownTheViewAxis)
{
    const Rectangle viewport(0.0f, 0.0f, 800.0f, 600.0f);
    // The orthographic projection keeps depth in 0..1, so its depth 0
    // unprojects behind the eye; only the perspective origin is the near
    // plane.
    const struct {
        Camera* camera;
        bool originOnNearPlane;
    } cases[] = {
        {Camera::createPerspective(60.0f, 800.0f / 600.0f, 1.0f, 100.0f), true},
        {Camera::createOrthographic(800.0f, 600.0f, 1.0f, 1.0f, 100.0f), false},
    };
    for (const auto& c : cases) {
        Node* node = Node::create("eye");
        node->setCamera(c.camera);
        node->setTranslation(2.0f, 3.0f, 10.0f);
        Ray ray;
        c.camera->computePickRay(viewport, 400.0f, 300.0f, &ray);
        EXPECT_NEAR(ray.getDirection().x, 0.0f, 1e-5f);
        EXPECT_NEAR(ray.getDirection().y, 0.0f, 1e-5f);
        EXPECT_NEAR(ray.getDirection().z, -1.0f, 1e-5f);
        EXPECT_NEAR(ray.getOrigin().x, 2.0f, 1e-4f);
        EXPECT_NEAR(ray.getOrigin().y, 3.0f, 1e-4f);
        if (c.originOnNearPlane) {
            EXPECT_NEAR(ray.getOrigin().z, 9.0f, 1e-3f);
        }
        node->release();
        c.camera->release();
    }
}

TEST(Camera, UnprojectMapsTheViewportCornersOfAnOrthographicCameraToItsEdges)
{
    Camera* camera = Camera::createOrthographic(200.0f, 100.0f, 2.0f, 1.0f, 11.0f);
    const Rectangle viewport(0.0f, 0.0f, 400.0f, 300.0f);
    Vector3 point;
    // Window y grows downwards: the top-left pixel is the top-left edge.
    // Its depth runs 0..1 from near to far, so the near plane is at 0.5.
    camera->unproject(viewport, 0.0f, 0.0f, 0.5f, &point);
    EXPECT_FLOAT_EQ(point.x, -100.0f);
    EXPECT_FLOAT_EQ(point.y, 50.0f);
    EXPECT_FLOAT_EQ(point.z, -1.0f);
    camera->unproject(viewport, 400.0f, 300.0f, 1.0f, &point);
    EXPECT_FLOAT_EQ(point.x, 100.0f);
    EXPECT_FLOAT_EQ(point.y, -50.0f);
    EXPECT_NEAR(point.z, -11.0f, 1e-4f);
    camera->release();
}

TEST(Camera, TheViewFollowsTheNodeAndTheListenersAreToldOfEachMove)
{
    Camera* camera = Camera::createPerspective(45.0f, 1.0f, 1.0f, 100.0f);
    RecordingCameraListener listener;
    camera->addListener(&listener);
    Node* node = Node::create("eye");
    node->setCamera(camera);
    EXPECT_EQ(listener.count, 1);  // attached
    EXPECT_EQ(camera->getViewMatrix().m[12], 0.0f);

    node->setTranslation(0.0f, 0.0f, 5.0f);
    EXPECT_EQ(listener.count, 2);
    EXPECT_EQ(camera->getViewMatrix().m[14], -5.0f);
    EXPECT_EQ(camera->getInverseViewMatrix().m[14], 5.0f);

    // The projection is kept when only the view changes, and follows a new
    // field of view.
    const float before = camera->getProjectionMatrix().m[0];
    node->translate(1.0f, 0.0f, 0.0f);
    EXPECT_EQ(camera->getProjectionMatrix().m[0], before);
    camera->setFieldOfView(90.0f);
    EXPECT_LT(camera->getProjectionMatrix().m[0], before);

    // A node that dies detaches its camera first.
    node->release();
    EXPECT_EQ(camera->getNode(), nullptr);
    EXPECT_EQ(camera->getRefCount(), 1u);
    camera->release();
}

TEST(Camera, CameraListenersMayRemoveThemselvesOrReleaseTheCameraWhileTold)
{
    Camera* camera = Camera::createPerspective(45.0f, 1.0f, 1.0f, 100.0f);
    Node* node = Node::create("eye");
    node->setCamera(camera);
    RecordingCameraListener once;
    RecordingCameraListener other;
    once.action = [&](Camera* c) { c->removeListener(&once); };
    camera->addListener(&once);
    camera->addListener(&other);
    node->translate(1.0f, 0.0f, 0.0f);
    node->translate(1.0f, 0.0f, 0.0f);
    EXPECT_EQ(once.count, 1);
    EXPECT_EQ(other.count, 2);

    // The node's reference is the last: dropping it from a listener tells
    // the listeners of the detach, then ends the telling with the camera.
    RecordingCameraListener dropper;
    RecordingCameraListener later;
    camera->removeListener(&other);
    camera->addListener(&dropper);
    camera->addListener(&later);
    camera->release();
    dropper.action = [&](Camera*) { node->setCamera(nullptr); };
    node->translate(1.0f, 0.0f, 0.0f);
    EXPECT_EQ(dropper.count, 2);
    EXPECT_EQ(later.count, 1);
    node->release();
}

}  // namespace
