// The game's Bullet dynamics world: built at start-up, stepped every
// running frame in fixed 1/60 s sub-steps, and able to tell scripts
// ("statusEvent") when the world wakes up or falls asleep. Its debug drawer
// renders Bullet's debug lines through the engine's own line material.
// The program adds no body to the world. Main thread only (the drawer
// draws with GL).
#pragma once

#include <LinearMath/btIDebugDraw.h>

#include "math/Matrix.h"
#include "math/Vector3.h"
#include "script/ScriptTarget.h"

class btBroadphaseInterface;
class btCollisionConfiguration;
class btCollisionDispatcher;
class btDiscreteDynamicsWorld;
class btGhostPairCallback;
class btSequentialImpulseConstraintSolver;

namespace gameplay {

class MeshBatch;

class PhysicsController : public ScriptTarget {
public:
    class Listener {
    public:
        enum EventType { ACTIVATED = 0, DEACTIVATED = 1 };
    };

    // Bullet's debug lines, batched up to LINE_BATCH lines and drawn with
    // the drawer's view-projection matrix.
    class DebugDrawer : public btIDebugDraw {
    public:
        static constexpr int LINE_BATCH = 4096;

        DebugDrawer();
        ~DebugDrawer() override;

        void drawLine(const btVector3& from, const btVector3& to, const btVector3& fromColor,
                      const btVector3& toColor) override;
        void drawLine(const btVector3& from, const btVector3& to, const btVector3& color) override;
        void drawContactPoint(const btVector3& pointOnB, const btVector3& normalOnB, btScalar distance,
                              int lifeTime, const btVector3& color) override;
        void reportErrorWarning(const char* warningString) override;
        void draw3dText(const btVector3& location, const char* textString) override;
        void setDebugMode(int mode) override { _mode = mode; }
        int getDebugMode() const override { return _mode; }

        // What the line material's u_viewProjectionMatrix reads at each
        // draw; identity until set.
        void setViewProjectionMatrix(const Matrix& matrix) { _viewProjection = matrix; }
        const Matrix& getViewProjectionMatrix() const { return _viewProjection; }

        // Lines added since the batch was last drawn.
        int getLineCount() const { return _lineCount; }
        MeshBatch* getMeshBatch() const { return _meshBatch; }

    private:
        DebugDrawer(const DebugDrawer&) = delete;
        DebugDrawer& operator=(const DebugDrawer&) = delete;

        int _mode;
        MeshBatch* _meshBatch;
        int _lineCount;
        Matrix _viewProjection;
    };

    PhysicsController();
    ~PhysicsController() override;

    const char* getTypeName() const override { return "PhysicsController"; }
    // "statusEvent", with the new status as a number.
    static const ScriptTarget::Event* statusEvent();

    // Builds the world and gives it the debug drawer.
    void initialize();
    // Deletes the world and what it was built on; the drawer stays.
    void finalize();
    // Steps the world by the elapsed milliseconds (at most 10 sub-steps of
    // 1/60 s) and, only while a script listens, reports a status change.
    void update(float elapsedTime);

    const Vector3& getGravity() const { return _gravity; }
    Listener::EventType getStatus() const { return _status; }
    bool isUpdating() const { return _isUpdating; }
    // Null before initialize and after finalize.
    btDiscreteDynamicsWorld* getWorld() const { return _world; }
    // Null before initialize.
    DebugDrawer* getDebugDrawer() const { return _debugDrawer; }

private:
    PhysicsController(const PhysicsController&) = delete;
    PhysicsController& operator=(const PhysicsController&) = delete;

    bool _isUpdating;
    btCollisionConfiguration* _collisionConfiguration;
    btCollisionDispatcher* _dispatcher;
    btBroadphaseInterface* _overlappingPairCache;
    btSequentialImpulseConstraintSolver* _solver;
    btDiscreteDynamicsWorld* _world;
    btGhostPairCallback* _ghostPairCallback;
    DebugDrawer* _debugDrawer;
    Listener::EventType _status;
    Vector3 _gravity;
};

}  // namespace gameplay
