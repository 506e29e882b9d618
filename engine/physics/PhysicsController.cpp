/*
 * Owns a Bullet dynamics world together with the objects it is built from. initialize creates
 * them, update steps them, and finalize deletes them, after which initialize can rebuild them. A
 * debug drawer turns Bullet's debug lines into a line mesh batch, flushing it whenever it fills.
 * When a script listens, each update also checks whether any collision object is awake and fires a
 * status event if that answer changed since the last check.
 */
#include "physics/PhysicsController.h"

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <btBulletDynamicsCommon.h>

#include "core/Base.h"
#include "graphics/Effect.h"
#include "graphics/Material.h"
#include "graphics/MaterialParameter.h"
#include "graphics/MeshBatch.h"
#include "graphics/VertexFormat.h"

namespace gameplay {

namespace {

struct PhysicsEvents {
    ScriptTarget::EventRegistry registry;
    // Members initialise in the order they are declared, so the registry already exists when this
    // initialiser adds the status event to it.
    const ScriptTarget::Event* status = registry.addEvent("statusEvent", "[PhysicsController::Listener::EventType]");
};

// Built on first use, kept for the program's life.
PhysicsEvents& physicsEvents()
{
    // The pointer is set on the first call and never deleted.
    static PhysicsEvents* events = new PhysicsEvents();
    return *events;
}

const char* const kLineVertexShader =
    "uniform mat4 u_viewProjectionMatrix;\n"
    "attribute vec4 a_position;\n"
    "attribute vec4 a_color;\n"
    "varying vec4 v_color;\n"
    "void main(void)\n"
    "{\n"
    "    v_color = a_color;\n"
    "    gl_Position = u_viewProjectionMatrix * a_position;\n"
    "}\n";

const char* const kLineFragmentShader =
    "varying vec4 v_color;\n"
    "void main(void)\n"
    "{\n"
    "    gl_FragColor = v_color;\n"
    "}\n";

// Wireframe, bounding boxes, contact points, constraints and their limits.
const int kDefaultDebugMode = btIDebugDraw::DBG_DrawWireframe | btIDebugDraw::DBG_DrawAabb |
                              btIDebugDraw::DBG_DrawContactPoints | btIDebugDraw::DBG_DrawConstraints |
                              btIDebugDraw::DBG_DrawConstraintLimits;

// Each line passes through here on its way into the batch: two vertices of
// position and colour, so drawing a line allocates nothing.
float lineVertices[2 * 7];

// Only sleeping and disabled objects count as asleep. Every other activation state counts as
// awake.
bool isAwake(const btCollisionObject* object)
{
    const int state = object->getActivationState();
    return state != ISLAND_SLEEPING && state != DISABLE_SIMULATION;
}

}  // namespace

// --- debug drawer ---

PhysicsController::DebugDrawer::DebugDrawer() : _mode(kDefaultDebugMode), _meshBatch(nullptr), _lineCount(0)
{
    Effect* effect = Effect::createFromSource(kLineVertexShader, kLineFragmentShader);
    // When the effect fails, _meshBatch stays null, and drawLine then returns without doing
    // anything.
    if (!effect) {
        // The program draws no physics; a driver that refuses these shaders
        // costs the debug lines, not the game.
        ENGINE_WARN("The debug line effect could not be built; physics debug lines are not drawn.");
        return;
    }
    Material* material = Material::create(effect);
    material->getStateBlock()->setDepthTest(true);
    // With LEQUAL, a line lying exactly on a surface that has already been drawn still passes the
    // depth test.
    material->getStateBlock()->setDepthFunction(GL_LEQUAL);
    // The matrix is taken from this drawer's getViewProjectionMatrix, through the binding.
    material->getParameter("u_viewProjectionMatrix")->bindValue(this, &DebugDrawer::getViewProjectionMatrix);

    // Three position floats and four colour floats give seven per vertex. This must match the
    // layout that drawLine writes into lineVertices.
    const VertexFormat::Element elements[] = {VertexFormat::Element(VertexFormat::POSITION, 3),
                                              VertexFormat::Element(VertexFormat::COLOR, 4)};
    // With GL_LINES, each pair of vertices added forms one line.
    _meshBatch = MeshBatch::create(VertexFormat(elements, 2), GL_LINES, material, false, LINE_BATCH, LINE_BATCH);
    // The batch holds its own reference to the material, the material to
    // the effect.
    material->release();
    effect->release();
}

PhysicsController::DebugDrawer::~DebugDrawer()
{
    // When the effect failed, _meshBatch is null and deleting it does nothing.
    delete _meshBatch;
}

void PhysicsController::DebugDrawer::drawLine(const btVector3& from, const btVector3& to, const btVector3& fromColor,
                                              const btVector3& toColor)
{
    if (!_meshBatch)
        return;
    const btVector3* points[2] = {&from, &to};
    const btVector3* colors[2] = {&fromColor, &toColor};
    for (int i = 0; i < 2; ++i) {
        float* v = lineVertices + 7 * i;
        v[0] = points[i]->x();
        v[1] = points[i]->y();
        v[2] = points[i]->z();
        v[3] = colors[i]->x();
        v[4] = colors[i]->y();
        v[5] = colors[i]->z();
        // Bullet supplies colours as RGB only, so alpha is always written as fully opaque.
        v[6] = 1.0f;
    }
    _meshBatch->add(lineVertices, sizeof(float) * 7, 2);
    // Once LINE_BATCH lines have gathered, the batch is finished, drawn and restarted, and the
    // count returns to zero so the next line begins a new batch.
    if (++_lineCount >= LINE_BATCH) {
        _meshBatch->finish();
        _meshBatch->draw();
        _lineCount = 0;
        _meshBatch->start();
    }
}

void PhysicsController::DebugDrawer::drawLine(const btVector3& from, const btVector3& to, const btVector3& color)
{
    drawLine(from, to, color, color);
}

void PhysicsController::DebugDrawer::drawContactPoint(const btVector3& pointOnB, const btVector3& normalOnB,
                                                      btScalar, int, const btVector3& color)
{
    // A contact is drawn as a line from the point on B along the normal, as long as the normal.
    // The distance and lifetime arguments are ignored.
    drawLine(pointOnB, pointOnB + normalOnB, color);
}

void PhysicsController::DebugDrawer::reportErrorWarning(const char* warningString)
{
    // Bullet's text is data: a '%' in it must not be read as a format.
    ENGINE_WARN("%s", warningString ? warningString : "");
}

void PhysicsController::DebugDrawer::draw3dText(const btVector3&, const char*)
{
    // This warning is logged on every call Bullet makes.
    ENGINE_WARN("Physics debug drawing: 3D text is not supported.");
}

// --- controller ---

PhysicsController::PhysicsController()
    : _isUpdating(false), _collisionConfiguration(nullptr), _dispatcher(nullptr), _overlappingPairCache(nullptr),
      _solver(nullptr), _world(nullptr), _ghostPairCallback(nullptr), _debugDrawer(nullptr),
      _status(Listener::DEACTIVATED), _gravity(0.0f, -9.8f, 0.0f)
{
    // Registration happens at construction, before initialize, so scripts can listen before a
    // world exists.
    registerEvents(&physicsEvents().registry);
}

PhysicsController::~PhysicsController()
{
    // A controller deleted without finalize would otherwise keep the world.
    finalize();
    // finalize leaves the drawer in place so that a later initialize can reuse it. The destructor
    // is where it is freed, after the world that refers to it is already gone.
    delete _debugDrawer;
}

const ScriptTarget::Event* PhysicsController::statusEvent()
{
    return physicsEvents().status;
}

void PhysicsController::initialize()
{
    // Calling initialize while a world exists does nothing, so the existing bodies are kept.
    if (_world)
        return;
    // The order matters: the dispatcher needs the configuration, and the world needs all four
    // objects created before it.
    _collisionConfiguration = new btDefaultCollisionConfiguration();
    _dispatcher = new btCollisionDispatcher(_collisionConfiguration);
    _overlappingPairCache = new btDbvtBroadphase();
    // Bullet's own operator new keeps the solver and the world 16-byte
    // aligned.
    _solver = new btSequentialImpulseConstraintSolver();
    _world = new btDiscreteDynamicsWorld(_dispatcher, _overlappingPairCache, _solver, _collisionConfiguration);
    // Gravity comes from _gravity, which starts at (0, -9.8, 0).
    _world->setGravity(btVector3(_gravity.x, _gravity.y, _gravity.z));

    // This callback keeps the overlapping-pair lists of ghost objects up to date as the broadphase
    // adds and removes pairs.
    _ghostPairCallback = new btGhostPairCallback();
    _world->getPairCache()->setInternalGhostPairCallback(_ghostPairCallback);
    _world->getDispatchInfo().m_allowedCcdPenetration = 0.0001f;

    if (!_debugDrawer)
        _debugDrawer = new DebugDrawer();
    _world->setDebugDrawer(_debugDrawer);
}

void PhysicsController::finalize()
{
    // The world goes first because it uses the objects after it. Each pointer is nulled, so a
    // second call deletes nothing.
    delete _world;
    _world = nullptr;
    delete _ghostPairCallback;
    _ghostPairCallback = nullptr;
    delete _solver;
    _solver = nullptr;
    delete _overlappingPairCache;
    _overlappingPairCache = nullptr;
    delete _dispatcher;
    _dispatcher = nullptr;
    delete _collisionConfiguration;
    _collisionConfiguration = nullptr;
}

void PhysicsController::update(float elapsedTime)
{
    if (!_world)
        return;
    _isUpdating = true;
    // elapsedTime is in milliseconds, so 16 ms becomes 0.016 s. Bullet then advances in fixed 1/60
    // s substeps, taking at most 10 per call.
    _world->stepSimulation(elapsedTime * 0.001f, 10, 1.0f / 60.0f);

    // Only worth the walk over the world while a script listens.
    if (hasScriptListener(statusEvent())) {
        const Listener::EventType previous = _status;
        const btCollisionObjectArray& objects = _world->getCollisionObjectArray();
        bool anyAwake = false;
        // The walk stops at the first awake object. An empty world therefore reports DEACTIVATED.
        for (int i = 0; i < objects.size() && !anyAwake; ++i)
            anyAwake = isAwake(objects[i]);
        _status = anyAwake ? Listener::ACTIVATED : Listener::DEACTIVATED;
        // The event fires only when the status changes, not on every frame. The status is passed
        // as an int.
        if (_status != previous)
            fireScriptEvent(statusEvent(), (int)_status);
    }
    _isUpdating = false;
}

}  // namespace gameplay
