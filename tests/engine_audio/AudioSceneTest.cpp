// Sound in the scene graph: the listener following a camera (with and
// without a node) into OpenAL, the scene handing the listener between
// cameras without ever making one, and sources placed at nodes, moved with
// them and cloned with them.
#include <gtest/gtest.h>

#include <cmath>

#include "AudioTestSupport.h"
#include "audio/AudioListener.h"
#include "math/Quaternion.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Scene.h"

using namespace gameplay;
using namespace audiotest;

namespace {

// Turns a Vector3 into a vector so it can be compared whole with EXPECT_EQ or expectNear.
std::vector<float> floats(const Vector3& v) { return {v.x, v.y, v.z}; }

// Six floats, forward then up, the same pair layout as OpenAL's AL_ORIENTATION, so the listener's
// copy and OpenAL's can be compared directly.
std::vector<float> listenerOrientation(const AudioListener& listener)
{
    return std::vector<float>(listener.getOrientation(), listener.getOrientation() + 6);
}

// What OpenAL holds for a vector of the listener or a source.
std::vector<float> alVector(ALuint source, ALenum what)
{
    // Source 0 means the listener. Unread slots stay zero, and only AL_ORIENTATION returns six
    // values; every other query returns three.
    OpenALLock lock;
    ALfloat v[6] = {};
    if (source)
        alGetSourcefv(source, what, v);
    else
        alGetListenerfv(what, v);
    return std::vector<float>(v, v + (what == AL_ORIENTATION ? 6 : 3));
}

// The ASSERT on size ends only this helper; the caller goes on. Each element is then compared
// within 1e-5.
void expectNear(const std::vector<float>& actual, const std::vector<float>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << "at " << i;
}

class AudioSceneTest : public AudioTest {
protected:
    // Created with each fixture. TearDown releases it before the base TearDown runs.
    Camera* camera = Camera::createPerspective(45.0f, 1.0f, 1.0f, 100.0f);
    void TearDown() override
    {
        camera->release();
        AudioTest::TearDown();
    }
};

TEST_F(AudioSceneTest, AListenerOnACameraWithoutANodeHearsFromTheOriginFacingUp)
{
    // Constructing the listener makes it the instance at once, which is what cameraChanged and the
    // scene rely on.
    AudioListener listener;
    EXPECT_EQ(AudioListener::getInstance(), &listener);
    const unsigned int references = camera->getRefCount();
    listener.cameraChanged(camera);
    EXPECT_EQ(listener.getCamera(), camera);
    // Attaching takes a reference on the camera, and setCamera(nullptr) below gives it back.
    EXPECT_EQ(camera->getRefCount(), references + 1);
    EXPECT_EQ(floats(listener.getPosition()), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(listenerOrientation(listener), (std::vector<float>{0, 1, 0, 0, 0, -1}));

    // The listener's values reach OpenAL only through the controller's update, which is why OpenAL
    // is read only after this call.
    controller.update(0.0f);
    EXPECT_EQ(alVector(0, AL_ORIENTATION), (std::vector<float>{0, 1, 0, 0, 0, -1}));
    listener.setCamera(nullptr);
    EXPECT_EQ(camera->getRefCount(), references);
}

TEST_F(AudioSceneTest, AListenerFollowsTheNodeOfItsCameraIntoOpenAL)
{
    Node* node = Node::create("eye");
    node->setCamera(camera);
    AudioListener listener;
    listener.setCamera(camera);

    node->setTranslation(1.0f, 2.0f, 3.0f);
    // A quarter turn about y: forward -z becomes -x.
    node->setRotation(Quaternion(0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)));
    expectNear(floats(listener.getPosition()), {1, 2, 3});
    expectNear(listenerOrientation(listener), {-1, 0, 0, 0, 1, 0});

    controller.update(0.0f);
    expectNear(alVector(0, AL_POSITION), {1, 2, 3});
    expectNear(alVector(0, AL_ORIENTATION), {-1, 0, 0, 0, 1, 0});

    // Velocity is the listener's own, never the camera's.
    expectNear(alVector(0, AL_VELOCITY), {0, 0, 0});
    node->release();
}

TEST_F(AudioSceneTest, TheSceneHandsTheListenerToItsActiveCameraButNeverMakesOne)
{
    Scene* scene = Scene::create("audio scene");
    scene->setActiveCamera(camera);
    // With no listener alive, setting the active camera leaves the instance null; the scene never
    // makes a listener.
    EXPECT_EQ(AudioListener::getInstance(), nullptr);

    Camera* other = Camera::createOrthographic(10.0f, 10.0f, 1.0f, 1.0f, 10.0f);
    {
        AudioListener listener;
        scene->setActiveCamera(other);
        EXPECT_EQ(listener.getCamera(), other);
        scene->setActiveCamera(camera);
        EXPECT_EQ(listener.getCamera(), camera);
        // Releasing the scene takes its camera away from the listener, so nothing dangles when the
        // listener is destroyed.
        scene->release();
        EXPECT_EQ(listener.getCamera(), nullptr);
    }
    other->release();
}

TEST_F(AudioSceneTest, ASourceAtANodeMovesWithItAndIsClonedWithIt)
{
    write("click.wav", wav(1, 8000, 8, ramp8(800)));
    write("long.wav", wav(1, 8000, 8, ramp8(100000)));
    for (bool streamed : {false, true}) {
        SCOPED_TRACE(streamed);
        Node* parent = Node::create("parent");
        Node* node = Node::create("speaker");
        parent->addChild(node);
        parent->setTranslation(10.0f, 0.0f, 0.0f);
        node->setTranslation(0.0f, 1.0f, 0.0f);

        AudioSource* source = AudioSource::create(streamed ? "long.wav" : "click.wav", streamed);
        source->setGain(0.5f);
        source->setPitch(2.0f);
        source->setLooped(true);
        node->setAudioSource(source);
        EXPECT_EQ(source->getNode(), node);
        // The parent at x 10 plus the child at y 1 puts the source at (10, 1, 0). The source moves
        // with the parent's later translate.
        expectNear(alVector(AudioTestAccess::source(source), AL_POSITION), {10, 1, 0});
        parent->translate(0.0f, 0.0f, 5.0f);
        expectNear(alVector(AudioTestAccess::source(source), AL_POSITION), {10, 1, 5});

        Node* copy = node->clone();
        // Once node sits at the origin under the parent, the original must read (10, 0, 5); the
        // copy's (7, 0, 0) shows it does not share that parent.
        node->setTranslation(0.0f, 0.0f, 0.0f);
        copy->setTranslation(7.0f, 0.0f, 0.0f);
        AudioSource* cloned = copy->getAudioSource();
        ASSERT_NE(cloned, nullptr);
        EXPECT_NE(cloned, source);
        EXPECT_EQ(cloned->getNode(), copy);
        EXPECT_EQ(cloned->getRefCount(), 1u);
        const ALuint clonedName = AudioTestAccess::source(cloned);
        EXPECT_EQ(sourceFloat(clonedName, AL_GAIN), 0.5f);
        EXPECT_EQ(sourceFloat(clonedName, AL_PITCH), 2.0f);
        // OpenAL's looping flag is true for the plain clone but false for the streamed one,
        // although both were set looped.
        EXPECT_EQ(sourceValue(clonedName, AL_LOOPING), streamed ? AL_FALSE : AL_TRUE);
        expectNear(alVector(clonedName, AL_POSITION), {7, 0, 0});
        // The clone plays the same sound; a stream is never shared.
        EXPECT_EQ(AudioTestAccess::buffer(cloned) == AudioTestAccess::buffer(source), !streamed);
        // The original stays where its own node is.
        expectNear(alVector(AudioTestAccess::source(source), AL_POSITION), {10, 0, 5});

        copy->release();
        // Detaching clears the source's node and drops the node's reference, leaving 1, so the
        // release below frees it.
        node->setAudioSource(nullptr);
        EXPECT_EQ(source->getNode(), nullptr);
        EXPECT_EQ(source->getRefCount(), 1u);
        source->release();
        node->release();
        parent->release();
    }
}

}  // namespace
