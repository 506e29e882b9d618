// Transforms, nodes and scenes: matrices, change notification (suspended,
// and with listeners that change the list while they are told), ownership
// between scenes, parents and children, and cloning.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "animation/Animation.h"
#include "animation/AnimationClip.h"
#include "game/GameLink.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Scene.h"

using namespace gameplay;

namespace {

// Counts what it is told and runs an optional action each time.
class CountingListener : public Transform::Listener {
public:
    int count = 0;
    std::vector<long> cookies;
    std::function<void(Transform*)> action;
    void transformChanged(Transform* transform, long cookie) override
    {
        ++count;
        cookies.push_back(cookie);
        if (action)
            action(transform);
    }
};

Vector3 worldTranslation(const Node* node)
{
    return node->getTranslationWorld();
}

bool isIdentity(const Matrix& m)
{
    const Matrix& id = Matrix::identity();
    for (int i = 0; i < 16; ++i) {
        if (m.m[i] != id.m[i])
            return false;
    }
    return true;
}

TEST(SceneGraph, TheLocalMatrixIsTranslationTimesRotationTimesScale)
{
    Node* node = Node::create("n");
    node->setScale(2.0f, 3.0f, 4.0f);
    node->setRotation(0.0f, 0.0f, 0.70710677f, 0.70710677f);  // 90 degrees about z
    node->setTranslation(5.0f, 6.0f, 7.0f);
    Vector3 point(1.0f, 0.0f, 0.0f);
    node->getMatrix().transformPoint(point);
    // Scaled to (2, 0, 0), turned to (0, 2, 0), moved to (5, 8, 7).
    EXPECT_NEAR(point.x, 5.0f, 1e-5f);
    EXPECT_NEAR(point.y, 8.0f, 1e-5f);
    EXPECT_NEAR(point.z, 7.0f, 1e-5f);

    // Back to identity values: the matrix follows, it is not kept stale.
    node->setScale(1.0f);
    node->setRotation(Quaternion());
    node->setTranslation(Vector3::zero());
    EXPECT_TRUE(isIdentity(node->getMatrix()));
    node->release();
}

TEST(SceneGraph, AChildsWorldTranslationIncludesItsParentsAndFollowsItsMoves)
{
    Scene* scene = Scene::create("s");
    Node* parent = scene->addNode("parent");
    Node* child = Node::create("child");
    parent->addChild(child);
    child->release();

    parent->translate(10.0f, 0.0f, 0.0f);
    child->setTranslation(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(worldTranslation(child).x, 11.0f);
    EXPECT_EQ(worldTranslation(child).y, 2.0f);

    // Moving the parent after the child's world matrix was read.
    parent->translate(5.0f, 0.0f, 0.0f);
    EXPECT_EQ(worldTranslation(child).x, 16.0f);

    // Taken to the top level, the child no longer carries the parent's move.
    scene->addNode(child);
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(parent->getChildCount(), 0u);
    EXPECT_EQ(worldTranslation(child).x, 1.0f);
    EXPECT_EQ(scene->getNodeCount(), 2u);
    scene->release();
}

TEST(SceneGraph, ChildrenKeepTheirOrderAndParentsHoldTheirReferences)
{
    Node* root = Node::create("root");
    Node* a = Node::create("a");
    Node* b = Node::create("b");
    Node* c = Node::create("c");
    for (Node* n : {a, b, c})
        root->addChild(n);
    EXPECT_EQ(a->getRefCount(), 2u);
    std::vector<std::string> ids;
    for (Node* n = root->getFirstChild(); n; n = n->getNextSibling())
        ids.push_back(n->getId());
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "c"}));

    root->removeChild(b);
    EXPECT_EQ(b->getRefCount(), 1u);
    EXPECT_EQ(b->getParent(), nullptr);
    EXPECT_EQ(a->getNextSibling(), c);
    EXPECT_EQ(c->getPreviousSibling(), a);
    // Not a child (any more): nothing happens.
    root->removeChild(b);
    EXPECT_EQ(root->getChildCount(), 2u);

    root->removeAllChildren();
    EXPECT_EQ(root->getChildCount(), 0u);
    EXPECT_EQ(a->getRefCount(), 1u);
    for (Node* n : {a, b, c, root})
        n->release();
}

TEST(SceneGraph, ANodeCannotBecomeItsOwnChildOrItsDescendantsChild)
{
    Node* top = Node::create("top");
    Node* middle = Node::create("middle");
    Node* bottom = Node::create("bottom");
    top->addChild(middle);
    middle->addChild(bottom);

    testing::internal::CaptureStderr();
    top->addChild(top);
    bottom->addChild(top);
    bottom->addChild(middle);
    const std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_NE(warnings.find("cannot become a child"), std::string::npos);

    EXPECT_EQ(top->getParent(), nullptr);
    EXPECT_EQ(middle->getParent(), top);
    EXPECT_EQ(bottom->getChildCount(), 0u);
    // The world matrix walk ends (a cycle would recurse without end).
    top->translate(1.0f, 0.0f, 0.0f);
    EXPECT_EQ(worldTranslation(bottom).x, 1.0f);
    for (Node* n : {bottom, middle, top})
        n->release();
}

TEST(SceneGraph, ANodeKeptAfterItsSceneIsReleasedHasNoScene)
{
    Scene* scene = Scene::create("kept");
    Node* node = scene->addNode("top");
    Node* child = Node::create("child");
    node->addChild(child);
    node->addRef();
    EXPECT_EQ(child->getScene(), scene);
    EXPECT_EQ(Scene::getScene("kept"), scene);

    scene->release();
    EXPECT_EQ(Scene::getScene("kept"), nullptr);
    EXPECT_EQ(node->getScene(), nullptr);
    EXPECT_EQ(child->getScene(), nullptr);
    EXPECT_TRUE(isIdentity(child->getViewMatrix()));
    child->release();
    node->release();
}

TEST(SceneGraph, SuspendedChangesReachEachListenerOnceAtResume)
{
    Node* node = Node::create("n");
    CountingListener listener;
    node->addListener(&listener, 42);

    Transform::suspendTransformChanged();
    Transform::suspendTransformChanged();
    node->setTranslation(1.0f, 0.0f, 0.0f);
    node->setScale(2.0f);
    node->setRotation(0.0f, 0.0f, 0.0f, 1.0f);
    Transform::resumeTransformChanged();
    EXPECT_EQ(listener.count, 0);  // still suspended once
    Transform::resumeTransformChanged();
    EXPECT_EQ(listener.count, 1);
    EXPECT_EQ(listener.cookies, std::vector<long>{42});
    EXPECT_FALSE(Transform::isTransformChangedSuspended());

    // Not suspended: at once, every time.
    node->setTranslation(2.0f, 0.0f, 0.0f);
    node->setTranslation(3.0f, 0.0f, 0.0f);
    EXPECT_EQ(listener.count, 3);
    node->release();
}

// The node dies between the change and the resume; resuming must not tell
// it (under AddressSanitizer a dead transform in the list is caught here).
TEST(SceneGraph, ATransformDestroyedWhileSuspendedLeavesThePendingList)
{
    Node* doomed = Node::create("doomed");
    Node* kept = Node::create("kept");
    CountingListener listener;
    kept->addListener(&listener);

    Transform::suspendTransformChanged();
    doomed->setTranslation(1.0f, 0.0f, 0.0f);
    kept->setTranslation(1.0f, 0.0f, 0.0f);
    doomed->release();
    Transform::resumeTransformChanged();
    EXPECT_EQ(listener.count, 1);
    kept->release();
}

TEST(SceneGraph, ListenersMayRemoveThemselvesOrOthersWhileTheyAreTold)
{
    Node* node = Node::create("n");
    CountingListener first;
    CountingListener second;
    CountingListener third;
    first.action = [&](Transform* t) { t->removeListener(&first); };
    second.action = [&](Transform* t) { t->removeListener(&third); };
    node->addListener(&first);
    node->addListener(&second);
    node->addListener(&third);

    node->translate(1.0f, 0.0f, 0.0f);
    EXPECT_EQ(first.count, 1);
    EXPECT_EQ(second.count, 1);
    EXPECT_EQ(third.count, 0);  // removed before its turn

    node->translate(1.0f, 0.0f, 0.0f);
    EXPECT_EQ(first.count, 1);
    EXPECT_EQ(second.count, 2);
    node->release();
}

TEST(SceneGraph, AListenerMayReleaseTheLastReferenceToTheNodeItIsToldAbout)
{
    Node* node = Node::create("n");
    CountingListener killer;
    CountingListener after;
    killer.action = [&](Transform*) {
        node->removeListener(&killer);
        node->release();
    };
    node->addListener(&killer);
    node->addListener(&after);
    node->translate(1.0f, 0.0f, 0.0f);
    EXPECT_EQ(killer.count, 1);
    // The node's destructor told it once; the telling then ended with it.
    EXPECT_EQ(after.count, 1);
}

TEST(SceneGraph, AChangeOfAParentReachesTheChildsListeners)
{
    Node* parent = Node::create("p");
    Node* child = Node::create("c");
    parent->addChild(child);
    CountingListener listener;
    child->addListener(&listener);
    parent->translate(0.0f, 1.0f, 0.0f);
    EXPECT_EQ(listener.count, 1);
    child->release();
    parent->release();
}

TEST(SceneGraph, AnimatedTransformPropertiesBlendByTheirWeight)
{
    Node* node = Node::create("n");
    node->setTranslation(10.0f, 20.0f, 30.0f);
    node->setScale(1.0f);

    AnimationValue value(10);
    node->getAnimationPropertyValue(Transform::ANIMATE_SCALE_ROTATE_TRANSLATE, &value);
    EXPECT_EQ(value.getFloat(0), 1.0f);
    EXPECT_EQ(value.getFloat(6), 1.0f);  // rotation w
    EXPECT_EQ(value.getFloat(9), 30.0f);

    AnimationValue translate(3);
    const float target[3] = {20.0f, 0.0f, 30.0f};
    translate.setFloats(0, target, 3);
    node->setAnimationPropertyValue(Transform::ANIMATE_TRANSLATE, &translate, 0.25f);
    EXPECT_EQ(node->getTranslation().x, 12.5f);
    EXPECT_EQ(node->getTranslation().y, 15.0f);
    EXPECT_EQ(node->getTranslation().z, 30.0f);

    AnimationValue rotate(4);
    const float quarter[4] = {0.0f, 0.0f, 0.70710677f, 0.70710677f};
    rotate.setFloats(0, quarter, 4);
    node->setAnimationPropertyValue(Transform::ANIMATE_ROTATE, &rotate, 1.0f);
    EXPECT_FLOAT_EQ(node->getRotation().z, 0.70710677f);

    const struct {
        const char* name;
        int id;
        unsigned int components;
    } properties[] = {
        {"ANIMATE_SCALE", 1, 3},          {"ANIMATE_SCALE_X", 2, 1},     {"ANIMATE_SCALE_Z", 4, 1},
        {"ANIMATE_ROTATE", 8, 4},         {"ANIMATE_TRANSLATE", 9, 3},   {"ANIMATE_TRANSLATE_Y", 11, 1},
        {"ANIMATE_ROTATE_TRANSLATE", 16, 7}, {"ANIMATE_SCALE_ROTATE_TRANSLATE", 17, 10},
    };
    for (const auto& p : properties) {
        EXPECT_EQ(AnimationTarget::getPropertyId(AnimationTarget::TRANSFORM, p.name), p.id) << p.name;
        EXPECT_EQ(node->getAnimationPropertyComponentCount(p.id), p.components) << p.name;
    }
    EXPECT_EQ(AnimationTarget::getPropertyId(AnimationTarget::TRANSFORM, "ANIMATE_UNIFORM"), -1);
    EXPECT_EQ(AnimationTarget::getPropertyId(AnimationTarget::SCALAR, "ANIMATE_UNIFORM"), 1);
    EXPECT_EQ(AnimationTarget::getPropertyId(AnimationTarget::SCALAR, "ANIMATE_SCALE"), -1);
    node->release();
}

TEST(SceneGraph, ACloneCopiesTheTransformCameraAndAnimationsButNotTheChildren)
{
    Node* a = Node::create("a");
    Node* b = Node::create("b");
    a->setTranslation(1.0f, 2.0f, 3.0f);
    Camera* camera = Camera::createOrthographic(4.0f, 3.0f, 1.0f, 1.0f, 10.0f);
    a->setCamera(camera);
    camera->release();
    Node* child = Node::create("child");
    a->addChild(child);
    child->release();

    const float from[3] = {0.0f, 0.0f, 0.0f};
    const float to[3] = {1.0f, 1.0f, 1.0f};
    Animation* shared = a->createAnimationFromTo("move", Transform::ANIMATE_TRANSLATE, from, to, Curve::LINEAR, 100);
    const unsigned long times[2] = {0, 200};
    const float scales[2] = {1.0f, 2.0f};
    shared->createChannel(b, Transform::ANIMATE_SCALE_X, 2, times, scales, Curve::LINEAR);
    EXPECT_EQ(shared->getChannelCount(), 2u);
    EXPECT_EQ(shared->getDuration(), 200u);

    NodeCloneContext context;
    Node* aCopy = a->clone(context);
    Node* bCopy = b->clone(context);
    EXPECT_STREQ(aCopy->getId(), "a");
    EXPECT_EQ(aCopy->getTranslation().y, 2.0f);
    EXPECT_EQ(aCopy->getChildCount(), 0u);
    ASSERT_NE(aCopy->getCamera(), nullptr);
    EXPECT_NE(aCopy->getCamera(), camera);
    EXPECT_EQ(aCopy->getCamera()->getNode(), aCopy);
    EXPECT_EQ(aCopy->getCamera()->getZoomX(), 4.0f);
    EXPECT_EQ(context.findClonedNode(a), aCopy);

    // Both clones share one copy of the animation, as the originals do.
    Animation* copy = aCopy->getAnimation("move");
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, shared);
    EXPECT_EQ(bCopy->getAnimation("move"), copy);
    EXPECT_EQ(copy->getChannelCount(), 2u);
    EXPECT_EQ(copy->getClip()->getValueCount(), 2u);

    for (Node* n : {a, b, aCopy, bCopy})
        n->release();
}

// Stands in for the game's audio listener.
Camera* listenerCamera = nullptr;
bool listenerExists = false;

TEST(SceneGraph, TheActiveCameraTakesTheAudioListenerWithItOnlyWhenTheListenerExists)
{
    GameLink::installAudioListener(
        [](Camera** followed) {
            *followed = listenerCamera;
            return listenerExists;
        },
        [](Camera* camera) { listenerCamera = camera; });

    Scene* scene = Scene::create("audio");
    Camera* first = Camera::createPerspective(45.0f, 1.0f, 1.0f, 100.0f);
    Camera* second = Camera::createPerspective(45.0f, 1.0f, 1.0f, 100.0f);

    // No listener: nothing is bound (and none is made).
    scene->setActiveCamera(first);
    EXPECT_EQ(listenerCamera, nullptr);

    listenerExists = true;
    scene->setActiveCamera(second);
    EXPECT_EQ(listenerCamera, second);
    EXPECT_EQ(second->getRefCount(), 2u);
    EXPECT_EQ(first->getRefCount(), 1u);

    scene->bindAudioListenerToCamera(false);
    scene->setActiveCamera(first);
    EXPECT_EQ(listenerCamera, nullptr);  // unbound from the old one, not bound to the new

    scene->bindAudioListenerToCamera(true);
    scene->setActiveCamera(second);
    scene->release();
    EXPECT_EQ(listenerCamera, nullptr);
    EXPECT_EQ(second->getRefCount(), 1u);

    first->release();
    second->release();
    listenerExists = false;
    GameLink::installAudioListener(nullptr, nullptr);
}

TEST(SceneGraph, AFirstNodeCarryingACameraMakesItActiveAndAnOrphanNodeReadsIdentity)
{
    Scene* scene = Scene::create("cam");
    Node* plain = scene->addNode("plain");
    EXPECT_TRUE(isIdentity(plain->getViewMatrix()));
    EXPECT_TRUE(isIdentity(plain->getWorldViewProjectionMatrix()));
    EXPECT_EQ(plain->getActiveCameraTranslationWorld().x, 0.0f);

    Node* holder = Node::create("camera");
    Camera* camera = Camera::createOrthographic(1280.0f, 720.0f, 16.0f / 9.0f, 1.0f, 1000.0f);
    holder->setCamera(camera);
    camera->release();
    holder->setTranslation(3.0f, 4.0f, 5.0f);
    scene->addNode(holder);
    holder->release();
    EXPECT_EQ(scene->getActiveCamera(), camera);
    EXPECT_EQ(plain->getActiveCameraTranslationWorld().y, 4.0f);
    EXPECT_EQ(plain->getViewMatrix().m[12], -3.0f);

    // Detached from its node when the node changes cameras.
    holder->setCamera(nullptr);
    EXPECT_EQ(camera->getNode(), nullptr);
    scene->release();
}

}  // namespace

TEST(SceneGraph, AChildOfATurnedOrScaledParentIsPlacedInTheParentsFrame)
{
    const Quaternion quarterTurnZ(0.0f, 0.0f, 0.70710677f, 0.70710677f);  // 90 degrees about z
    const struct {
        const char* name;
        Quaternion parentRotation;
        float parentScale;
        Vector3 parentTranslation;
        Quaternion childRotation;
        Vector3 childTranslation;
        Vector3 childOrigin;  // where the child's own origin lands
        Vector3 childXAxis;   // where its point (1, 0, 0) lands
    } cases[] = {
        // The child's offset is scaled: (1, 2, 3) three times.
        {"scaled", Quaternion(), 3.0f, Vector3::zero(), Quaternion(), Vector3(1, 2, 3), Vector3(3, 6, 9),
         Vector3(6, 6, 9)},
        // Turned a quarter: the child's offset along x points along y.
        {"turned", quarterTurnZ, 1.0f, Vector3(10, 0, 0), Quaternion(), Vector3(1, 0, 0), Vector3(10, 1, 0),
         Vector3(10, 2, 0)},
        {"turned and scaled", quarterTurnZ, 2.0f, Vector3(10, 0, 0), Quaternion(), Vector3(1, 0, 0),
         Vector3(10, 2, 0), Vector3(10, 4, 0)},
        // The child's own turn comes first, then the parent's scale and move.
        {"turned child of a scaled parent", Quaternion(), 2.0f, Vector3(10, 0, 0), quarterTurnZ, Vector3(0, 1, 0),
         Vector3(10, 2, 0), Vector3(10, 4, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Node* parent = Node::create("parent");
        Node* child = Node::create("child");
        parent->addChild(child);
        child->release();
        parent->setRotation(c.parentRotation);
        parent->setScale(c.parentScale);
        parent->setTranslation(c.parentTranslation);
        child->setRotation(c.childRotation);
        child->setTranslation(c.childTranslation);

        const Vector3 origin = worldTranslation(child);
        Vector3 xAxis(1, 0, 0);
        child->getWorldMatrix().transformPoint(xAxis);
        for (const auto& [got, want] : {std::pair{origin, c.childOrigin}, std::pair{xAxis, c.childXAxis}}) {
            EXPECT_NEAR(got.x, want.x, 1e-4f);
            EXPECT_NEAR(got.y, want.y, 1e-4f);
            EXPECT_NEAR(got.z, want.z, 1e-4f);
        }
        parent->release();
    }
}

TEST(SceneGraph, AChildsListenerMayReleaseTheParentOrTakeItsSiblingsAway)
{
    // Every telling, in order: the node's id, with "@parent" while it has
    // one. Taking a child away tells the parent's tree again on the spot.
    std::string log;
    const struct {
        const char* name;
        std::function<void(Node* parent, Node* a, Node* b)> onA;  // once, when a is first told
        const char* told;
    } cases[] = {
        // The parent's destructor tells it once and lets the children go
        // (held by the telling, they go after it); no child hears the
        // parent's move after that.
        {"releases the parent", [](Node* parent, Node*, Node*) { parent->release(); }, "a@p p a b c"},
        // The next sibling is not told; the one after it is. The child
        // taken away goes when the telling lets it go, before the parent's
        // own listeners hear.
        {"removes the next sibling", [](Node* parent, Node*, Node* b) { parent->removeChild(b); },
         "a@p a@p c@p p c@p b p"},
        {"removes itself", [](Node* parent, Node* a, Node*) { parent->removeChild(a); }, "a@p b@p c@p p b@p c@p a p"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        Node* parent = Node::create("p");
        std::vector<std::unique_ptr<CountingListener>> listeners;
        auto listen = [&](Node* node) {
            listeners.push_back(std::make_unique<CountingListener>());
            listeners.back()->action = [&log, node](Transform*) {
                log += std::string(log.empty() ? "" : " ") + node->getId() +
                       (node->getParent() ? std::string("@") + node->getParent()->getId() : "");
            };
            node->addListener(listeners.back().get());
        };
        listen(parent);
        std::vector<Node*> children;
        for (const char* id : {"a", "b", "c"}) {
            children.push_back(Node::create(id));
            parent->addChild(children.back());
            children.back()->release();
            listen(children.back());
        }
        bool acted = false;
        CountingListener trigger;
        trigger.action = [&](Transform*) {
            if (!acted) {
                acted = true;
                c.onA(parent, children[0], children[1]);
            }
        };
        children[0]->addListener(&trigger);
        const bool parentGoes = std::string(c.name) == "releases the parent";
        log.clear();

        // Under the address sanitizer a use of a freed node fails here.
        parent->translate(1.0f, 0.0f, 0.0f);
        EXPECT_EQ(log, c.told);
        if (!parentGoes) {
            // What stays is one list of children.
            unsigned int linked = 0;
            for (Node* child = parent->getFirstChild(); child; child = child->getNextSibling())
                ++linked;
            EXPECT_EQ(linked, 2u);
            EXPECT_EQ(parent->getChildCount(), 2u);
            parent->release();
        }
    }
}
