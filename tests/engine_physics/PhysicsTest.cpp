// The physics world as the game drives it: how it is built and stepped,
// when it tells scripts that it woke or fell asleep, and the debug drawer's
// lines (staged, batched, and drawn when the batch fills).
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <string>

#include "engine_graphics/GraphicsTestSupport.h"
#include "game/GameLink.h"
#include "graphics/MeshBatch.h"
#include "graphics/RenderState.h"
#include "physics/PhysicsController.h"
#include "script/ScriptController.h"
#include "support/GlContext.h"

using namespace gameplay;

namespace {

ScriptController* linkedController = nullptr;

class PhysicsTest : public testing::Test {
protected:
    PhysicsTest() : gl(64, 64) { RenderState::initialize(); }
    ~PhysicsTest() override
    {
        physics.reset();
        GameLink::installControllers(nullptr, nullptr);
        linkedController = nullptr;
        if (scripts)
            scripts->finalize();
        RenderState::finalize();
    }

    // A Lua state whose global onStatus(status) appends each status to "log".
    void startScripts()
    {
        scripts = std::make_unique<ScriptController>();
        scripts->initialize();
        linkedController = scripts.get();
        GameLink::installControllers(nullptr, [] { return linkedController; });
        folder.write("status.lua", "log = ''\nfunction onStatus(s) log = log .. s .. ',' end\n");
        global = scripts->loadScriptObject((folder.path() / "status.lua").c_str(), Script::GLOBAL);
        ASSERT_NE(global, nullptr);
    }

    // Whether onStatus has heard exactly these statuses ("0,1,").
    bool heard(const std::string& statuses)
    {
        folder.write("probe.lua", "function probe() return log == '" + statuses + "' end\n");
        Script* probe = scripts->loadScriptObject((folder.path() / "probe.lua").c_str(), Script::GLOBAL);
        const bool same = probe && scripts->executeFunctionBool(probe, "probe", nullptr);
        if (probe)
            probe->release();
        return same;
    }

    GlContext gl;
    gfxtest::ScratchFolder folder;
    std::unique_ptr<ScriptController> scripts;
    Script* global = nullptr;
    std::unique_ptr<PhysicsController> physics = std::make_unique<PhysicsController>();
};

// A unit sphere of mass 1 at rest at the origin.
struct Ball {
    btSphereShape shape{1.0f};
    btDefaultMotionState motion;
    btRigidBody body{1.0f, &motion, &shape, btVector3(0.4f, 0.4f, 0.4f)};
};

std::vector<float> batchVertices(PhysicsController::DebugDrawer* drawer)
{
    MeshBatch* batch = drawer->getMeshBatch();
    const float* v = reinterpret_cast<const float*>(batch->getVertices());
    return std::vector<float>(v, v + batch->getVertexCount() * 7);
}

}  // namespace

TEST_F(PhysicsTest, TheWorldIsBuiltWithGravityAndSteppedInAtMostTenSixtiethSteps)
{
    EXPECT_EQ(physics->getWorld(), nullptr);
    EXPECT_EQ(physics->getStatus(), PhysicsController::Listener::DEACTIVATED);
    EXPECT_STREQ(physics->getTypeName(), "PhysicsController");
    physics->initialize();
    btDiscreteDynamicsWorld* world = physics->getWorld();
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->getGravity(), btVector3(0.0f, -9.8f, 0.0f));
    EXPECT_FLOAT_EQ(world->getDispatchInfo().m_allowedCcdPenetration, 0.0001f);
    ASSERT_NE(physics->getDebugDrawer(), nullptr);
    EXPECT_EQ(world->getDebugDrawer(), physics->getDebugDrawer());
    EXPECT_EQ(physics->getDebugDrawer()->getDebugMode(), 6155);

    Ball ball;
    world->addRigidBody(&ball.body);
    // Nothing passes in a frame of 0 ms.
    physics->update(0);
    EXPECT_EQ(ball.body.getLinearVelocity(), btVector3(0, 0, 0));
    EXPECT_FALSE(physics->isUpdating());
    // A whole second is cut to ten steps of 1/60 s.
    physics->update(1000);
    EXPECT_NEAR(ball.body.getLinearVelocity().y(), -9.8f * 10.0f / 60.0f, 1e-4f);
    world->removeRigidBody(&ball.body);

    // The world goes; the drawer stays until the controller does.
    physics->finalize();
    EXPECT_EQ(physics->getWorld(), nullptr);
    EXPECT_NE(physics->getDebugDrawer(), nullptr);
    physics->update(16);
}

TEST_F(PhysicsTest, TheStatusReachesAScriptOnlyWhenItChanges)
{
    physics->initialize();
    Ball ball;
    physics->getWorld()->addRigidBody(&ball.body);

    // No listener: the world is not even looked at.
    physics->update(16);
    EXPECT_EQ(physics->getStatus(), PhysicsController::Listener::DEACTIVATED);

    startScripts();
    physics->addScriptCallback(PhysicsController::statusEvent(), "onStatus");
    ASSERT_TRUE(physics->hasScriptListener(PhysicsController::statusEvent()));
    physics->update(16);
    EXPECT_EQ(physics->getStatus(), PhysicsController::Listener::ACTIVATED);
    physics->update(16);
    EXPECT_TRUE(heard("0,"));

    // The body asleep counts as gone.
    ball.body.setActivationState(ISLAND_SLEEPING);
    physics->update(16);
    EXPECT_TRUE(heard("0,1,"));
    ball.body.setActivationState(ACTIVE_TAG);
    physics->update(16);
    physics->getWorld()->removeRigidBody(&ball.body);
    physics->update(16);
    physics->update(16);
    EXPECT_TRUE(heard("0,1,0,1,"));
    global->release();
}

TEST_F(PhysicsTest, TheDrawerStagesLinesAndPrintsBulletsTextAsIs)
{
    physics->initialize();
    PhysicsController::DebugDrawer* drawer = physics->getDebugDrawer();
    drawer->drawLine(btVector3(1, 2, 3), btVector3(4, 5, 6), btVector3(0.5f, 0.25f, 0), btVector3(0, 0, 1));
    drawer->drawLine(btVector3(0, 0, 0), btVector3(1, 1, 1), btVector3(1, 0, 0));
    drawer->drawContactPoint(btVector3(1, 1, 1), btVector3(0, 2, 0), 0.5f, 3, btVector3(0, 1, 0));
    EXPECT_EQ(drawer->getLineCount(), 3);
    const std::vector<float> expected = {
        1, 2, 3, 0.5f, 0.25f, 0, 1, 4, 5, 6, 0, 0, 1, 1,  // two colours
        0, 0, 0, 1, 0, 0, 1,       1, 1, 1, 1, 0, 0, 1,  // one colour twice
        1, 1, 1, 0, 1, 0, 1,       1, 3, 1, 0, 1, 0, 1,  // point to point + normal
    };
    EXPECT_EQ(batchVertices(drawer), expected);

    testing::internal::CaptureStderr();
    drawer->reportErrorWarning("%s%n");
    drawer->draw3dText(btVector3(0, 0, 0), "label");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "gameplay::PhysicsController::DebugDrawer::reportErrorWarning -- %s%n\n"
              "gameplay::PhysicsController::DebugDrawer::draw3dText -- Physics debug drawing: 3D text is not "
              "supported.\n");
}

TEST_F(PhysicsTest, TheDrawerDrawsWhenItsBatchOf4096LinesFills)
{
    physics->initialize();
    PhysicsController::DebugDrawer* drawer = physics->getDebugDrawer();
    glClearColor(0, 0, 0, 1);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const auto centre = [] {
        unsigned char pixel[4] = {};
        glFinish();
        glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        return std::vector<int>(pixel, pixel + 3);
    };

    // A red line across the middle row of pixels, in clip space (the
    // view-projection stays identity).
    const float row = 1.0f / 64.0f;
    for (int i = 0; i < 4095; ++i)
        drawer->drawLine(btVector3(-1, row, 0), btVector3(1, row, 0), btVector3(1, 0, 0));
    EXPECT_EQ(drawer->getLineCount(), 4095);
    EXPECT_EQ(centre(), (std::vector<int>{0, 0, 0}));

    drawer->drawLine(btVector3(-1, row, 0), btVector3(1, row, 0), btVector3(1, 0, 0));
    EXPECT_EQ(drawer->getLineCount(), 0);
    EXPECT_EQ(centre(), (std::vector<int>{255, 0, 0}));

    // The matrix the owner sets is the one drawn with: moved off screen,
    // a green batch leaves the red row as it was.
    Matrix away;
    away.translate(0, 5, 0);
    drawer->setViewProjectionMatrix(away);
    for (int i = 0; i < 4096; ++i)
        drawer->drawLine(btVector3(-1, row, 0), btVector3(1, row, 0), btVector3(0, 1, 0));
    EXPECT_EQ(centre(), (std::vector<int>{255, 0, 0}));
    drawer->setViewProjectionMatrix(Matrix());
    for (int i = 0; i < 4096; ++i)
        drawer->drawLine(btVector3(-1, row, 0), btVector3(1, row, 0), btVector3(0, 1, 0));
    EXPECT_EQ(centre(), (std::vector<int>{0, 255, 0}));
}
