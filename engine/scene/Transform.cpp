/*
 * Holds scale, rotation and translation, and rebuilds the cached matrix from the value dirty bits
 * only when it is read. Each setter that runs on a non-static transform ends in dirty. dirty
 * either calls transformChanged at once (listeners from a copy of the list, then the script event)
 * or, while changes are suspended, queues the transform once in a process-wide list that the last
 * resume drains in order. DIRTY_NOTIFY marks membership of that list so a dying transform can
 * leave it. DestructionWatch lets transformChanged stop if a listener destroys the transform
 * mid-loop.
 */
#include "scene/Transform.h"

#include <algorithm>

#include "core/Base.h"
#include "scene/NodeCloneContext.h"

namespace gameplay {

namespace {

// Nesting depth of suspendTransformChanged; zero means changes notify at once.
int suspendCount = 0;

// The transforms changed while suspended, in order of change. A transform
// leaves it when destroyed, so it never holds a dead one.
std::vector<Transform*>& pendingTransforms()
{
    // Allocated once and never deleted, so the list stays valid for transforms destroyed during
    // static destruction.
    static std::vector<Transform*>* pending = new std::vector<Transform*>();
    return *pending;
}

struct TransformEvents {
    ScriptTarget::EventRegistry registry;
    // Registered once, in the same registry that every Transform hands to registerEvents in its
    // constructor.
    const ScriptTarget::Event* transformChanged = registry.addEvent("transformChanged", "<Transform>");
};

TransformEvents& transformEvents()
{
    static TransformEvents* events = new TransformEvents();
    return *events;
}

}  // namespace

const ScriptTarget::Event* Transform::transformChangedEvent()
{
    return transformEvents().transformChanged;
}

Transform::Transform()
    : _scale(Vector3::one()), _matrixDirtyBits(0), _listeners(nullptr), _destroyed(nullptr)
{
    _targetType = TRANSFORM;
    registerEvents(&transformEvents().registry);
}

Transform::~Transform()
{
    // DIRTY_NOTIFY set means the transform is queued; without this removal, resume would call into
    // freed memory.
    if (_matrixDirtyBits & DIRTY_NOTIFY) {
        auto& pending = pendingTransforms();
        pending.erase(std::remove(pending.begin(), pending.end(), this), pending.end());
    }
    // Tells the innermost DestructionWatch, if any, that its transform is gone.
    if (_destroyed)
        *_destroyed = true;
    delete _listeners;
}

void Transform::suspendTransformChanged()
{
    ++suspendCount;
}

void Transform::resumeTransformChanged()
{
    // An unmatched resume is ignored, so the count never goes negative. With two suspends, the
    // first resume only drops the count to one and nothing is sent.
    if (suspendCount == 0)
        return;
    if (--suspendCount > 0)
        return;
    // One at a time from the front: a notification may change, create or
    // destroy transforms (which join or leave the list), or suspend again.
    auto& pending = pendingTransforms();
    // If a listener suspends again, the loop stops and the rest stay queued for the matching
    // resume.
    while (!pending.empty() && suspendCount == 0) {
        Transform* transform = pending.front();
        pending.erase(pending.begin());
        // Cleared before notifying, so a change made during the notification can queue this
        // transform again.
        transform->_matrixDirtyBits &= (unsigned char)~DIRTY_NOTIFY;
        transform->transformChanged();
    }
}

bool Transform::isTransformChangedSuspended()
{
    return suspendCount > 0;
}

const Matrix& Transform::getMatrix() const
{
    const unsigned char valueBits = DIRTY_TRANSLATION | DIRTY_SCALE | DIRTY_ROTATION;
    // A static transform keeps its matrix and its dirty bits.
    if ((_matrixDirtyBits & valueBits) && !isStatic()) {
        // The dirty bit forces a rebuild even when the value is back at its default: after
        // setTranslation(0, 0, 0) on a translation-only transform, hasTranslation is still true
        // and createTranslation turns the old matrix into the identity.
        const bool hasTranslation = !_translation.isZero() || (_matrixDirtyBits & DIRTY_TRANSLATION);
        const bool hasRotation = !_rotation.isIdentity() || (_matrixDirtyBits & DIRTY_ROTATION);
        const bool hasScale = !_scale.isOne() || (_matrixDirtyBits & DIRTY_SCALE);
        // The matrix is T x R x S, built left to right; translation (1, 2, 3) with default
        // rotation and scale gives just the translation matrix.
        if (hasTranslation) {
            Matrix::createTranslation(_translation, &_matrix);
            if (hasRotation)
                _matrix.rotate(_rotation);
            if (hasScale)
                _matrix.scale(_scale);
        } else if (hasRotation) {
            Matrix::createRotation(_rotation, &_matrix);
            if (hasScale)
                _matrix.scale(_scale);
        } else if (hasScale) {
            Matrix::createScale(_scale, &_matrix);
        }
        // Only the value bits are cleared; DIRTY_NOTIFY keeps tracking the pending queue.
        _matrixDirtyBits &= (unsigned char)~valueBits;
    }
    return _matrix;
}

void Transform::setScale(float scale)
{
    setScale(scale, scale, scale);
}

void Transform::setScale(float sx, float sy, float sz)
{
    if (isStatic())
        return;
    _scale.set(sx, sy, sz);
    dirty(DIRTY_SCALE);
}

void Transform::setScale(const Vector3& scale)
{
    setScale(scale.x, scale.y, scale.z);
}

void Transform::setScaleX(float sx)
{
    setScale(sx, _scale.y, _scale.z);
}

void Transform::setScaleY(float sy)
{
    setScale(_scale.x, sy, _scale.z);
}

void Transform::setScaleZ(float sz)
{
    setScale(_scale.x, _scale.y, sz);
}

void Transform::setRotation(const Quaternion& rotation)
{
    if (isStatic())
        return;
    _rotation = rotation;
    dirty(DIRTY_ROTATION);
}

void Transform::setRotation(float qx, float qy, float qz, float qw)
{
    setRotation(Quaternion(qx, qy, qz, qw));
}

void Transform::setTranslation(const Vector3& translation)
{
    setTranslation(translation.x, translation.y, translation.z);
}

void Transform::setTranslation(float tx, float ty, float tz)
{
    if (isStatic())
        return;
    _translation.set(tx, ty, tz);
    dirty(DIRTY_TRANSLATION);
}

void Transform::setTranslationX(float tx)
{
    setTranslation(tx, _translation.y, _translation.z);
}

void Transform::setTranslationY(float ty)
{
    setTranslation(_translation.x, ty, _translation.z);
}

void Transform::setTranslationZ(float tz)
{
    setTranslation(_translation.x, _translation.y, tz);
}

void Transform::translate(float tx, float ty, float tz)
{
    setTranslation(_translation.x + tx, _translation.y + ty, _translation.z + tz);
}

void Transform::dirty(unsigned char matrixDirtyBits)
{
    // DIRTY_NOTIFY is stripped from the request so that only the queue logic below sets it.
    _matrixDirtyBits |= (unsigned char)(matrixDirtyBits & ~DIRTY_NOTIFY);
    if (isTransformChangedSuspended()) {
        // Queued once per suspension: a second change while already queued only adds its value
        // bit.
        if (!(_matrixDirtyBits & DIRTY_NOTIFY)) {
            _matrixDirtyBits |= DIRTY_NOTIFY;
            pendingTransforms().push_back(this);
        }
    } else {
        transformChanged();
    }
}

void Transform::addListener(Listener* listener, long cookie)
{
    // The list is allocated on the first listener; transforms without listeners carry only a null
    // pointer.
    if (!_listeners)
        _listeners = new std::vector<TransformListener>();
    // Duplicates are kept: the same listener added twice is told twice.
    _listeners->push_back(TransformListener{listener, cookie});
}

void Transform::removeListener(Listener* listener)
{
    if (!_listeners)
        return;
    auto found = std::find_if(_listeners->begin(), _listeners->end(),
                              [listener](const TransformListener& l) { return l.listener == listener; });
    // Only the first entry for that listener goes, whatever its cookie.
    if (found != _listeners->end())
        _listeners->erase(found);
}

Transform::DestructionWatch::DestructionWatch(Transform* transform)
    : _transform(transform), _outer(transform->_destroyed), _destroyed(false)
{
    // Installs its own flag and remembers the one it replaced, so nested notifications form a
    // chain.
    transform->_destroyed = &_destroyed;
}

Transform::DestructionWatch::~DestructionWatch()
{
    // When the transform died, only the outer flag is touched, since _transform now points at
    // freed memory; otherwise the outer watch is reinstated.
    if (_destroyed) {
        if (_outer)
            *_outer = true;
    } else {
        _transform->_destroyed = _outer;
    }
}

void Transform::transformChanged()
{
    if (_listeners && !_listeners->empty()) {
        // Told from a copy, each only while it is still registered: a
        // listener may remove itself or others, or destroy this transform.
        const std::vector<TransformListener> listeners = *_listeners;
        DestructionWatch watch(this);
        for (const TransformListener& entry : listeners) {
            // An entry is skipped when an earlier listener in this round removed it; one added
            // during the round is not in the copy and waits for the next change.
            const bool registered =
                std::any_of(_listeners->begin(), _listeners->end(), [&entry](const TransformListener& l) {
                    return l.listener == entry.listener && l.cookie == entry.cookie;
                });
            if (registered)
                entry.listener->transformChanged(this, entry.cookie);
            // After destruction no member may be read, so both the loop and the script event are
            // abandoned.
            if (watch.destroyed())
                return;
        }
    }
    fireScriptEvent(transformChangedEvent(), this);
}

void Transform::cloneInto(Transform* transform, NodeCloneContext& context) const
{
    AnimationTarget::cloneInto(transform, context);
    transform->_scale = _scale;
    transform->_rotation = _rotation;
    transform->_translation = _translation;
    // All three value bits are set so the target's matrix is rebuilt from the copied values and
    // the change is signalled.
    transform->dirty(DIRTY_TRANSLATION | DIRTY_ROTATION | DIRTY_SCALE);
}

unsigned int Transform::getAnimationPropertyComponentCount(int propertyId) const
{
    // The counts match the float layouts below: rotate-translate is 4 + 3 = 7 and
    // scale-rotate-translate is 3 + 4 + 3 = 10; an unknown id has no components.
    switch (propertyId) {
    case ANIMATE_SCALE:
    case ANIMATE_TRANSLATE:
        return 3;
    case ANIMATE_SCALE_X:
    case ANIMATE_SCALE_Y:
    case ANIMATE_SCALE_Z:
    case ANIMATE_TRANSLATE_X:
    case ANIMATE_TRANSLATE_Y:
    case ANIMATE_TRANSLATE_Z:
        return 1;
    case ANIMATE_ROTATE:
        return 4;
    case ANIMATE_ROTATE_TRANSLATE:
        return 7;
    case ANIMATE_SCALE_ROTATE_TRANSLATE:
        return 10;
    default:
        return 0;
    }
}

void Transform::getAnimationPropertyValue(int propertyId, AnimationValue* value)
{
    const float scale[3] = {_scale.x, _scale.y, _scale.z};
    const float rotation[4] = {_rotation.x, _rotation.y, _rotation.z, _rotation.w};
    const float translation[3] = {_translation.x, _translation.y, _translation.z};
    switch (propertyId) {
    case ANIMATE_SCALE:
        value->setFloats(0, scale, 3);
        break;
    case ANIMATE_SCALE_X:
    case ANIMATE_SCALE_Y:
    case ANIMATE_SCALE_Z:
        // The ids of one axis are consecutive, so ANIMATE_SCALE_Y minus ANIMATE_SCALE_X picks
        // scale[1].
        value->setFloat(0, scale[propertyId - ANIMATE_SCALE_X]);
        break;
    case ANIMATE_ROTATE:
        value->setFloats(0, rotation, 4);
        break;
    case ANIMATE_TRANSLATE:
        value->setFloats(0, translation, 3);
        break;
    case ANIMATE_TRANSLATE_X:
    case ANIMATE_TRANSLATE_Y:
    case ANIMATE_TRANSLATE_Z:
        value->setFloat(0, translation[propertyId - ANIMATE_TRANSLATE_X]);
        break;
    // Rotation fills indices 0-3 and translation 4-6.
    case ANIMATE_ROTATE_TRANSLATE:
        value->setFloats(0, rotation, 4);
        value->setFloats(4, translation, 3);
        break;
    // Scale fills 0-2, rotation 3-6 and translation 7-9.
    case ANIMATE_SCALE_ROTATE_TRANSLATE:
        value->setFloats(0, scale, 3);
        value->setFloats(3, rotation, 4);
        value->setFloats(7, translation, 3);
        break;
    default:
        break;
    }
}

void Transform::setAnimationPropertyValue(int propertyId, AnimationValue* value, float blendWeight)
{
    const auto blend = [blendWeight](float current, float target) {
        // Linear blend: current 2, target 4 and weight 0.25 give 2.5; weight 1 gives the target.
        return current + (target - current) * blendWeight;
    };
    const auto blendVector = [&](const Vector3& current, unsigned int index) {
        return Vector3(blend(current.x, value->getFloat(index)), blend(current.y, value->getFloat(index + 1)),
                       blend(current.z, value->getFloat(index + 2)));
    };
    const auto blendRotation = [&](unsigned int index) {
        const Quaternion target(value->getFloat(index), value->getFloat(index + 1), value->getFloat(index + 2),
                                value->getFloat(index + 3));
        Quaternion result;
        // Rotations are blended by spherical interpolation from the current rotation, not
        // component by component.
        Quaternion::slerp(_rotation, target, blendWeight, &result);
        return result;
    };
    // Each setter signals on its own, so outside suspension the combined ids notify once per part;
    // on a static transform they all do nothing.
    switch (propertyId) {
    case ANIMATE_SCALE:
        setScale(blendVector(_scale, 0));
        break;
    case ANIMATE_SCALE_X:
        setScaleX(blend(_scale.x, value->getFloat(0)));
        break;
    case ANIMATE_SCALE_Y:
        setScaleY(blend(_scale.y, value->getFloat(0)));
        break;
    case ANIMATE_SCALE_Z:
        setScaleZ(blend(_scale.z, value->getFloat(0)));
        break;
    case ANIMATE_ROTATE:
        setRotation(blendRotation(0));
        break;
    case ANIMATE_TRANSLATE:
        setTranslation(blendVector(_translation, 0));
        break;
    case ANIMATE_TRANSLATE_X:
        setTranslationX(blend(_translation.x, value->getFloat(0)));
        break;
    case ANIMATE_TRANSLATE_Y:
        setTranslationY(blend(_translation.y, value->getFloat(0)));
        break;
    case ANIMATE_TRANSLATE_Z:
        setTranslationZ(blend(_translation.z, value->getFloat(0)));
        break;
    case ANIMATE_ROTATE_TRANSLATE:
        setRotation(blendRotation(0));
        setTranslation(blendVector(_translation, 4));
        break;
    case ANIMATE_SCALE_ROTATE_TRANSLATE:
        setScale(blendVector(_scale, 0));
        setRotation(blendRotation(3));
        setTranslation(blendVector(_translation, 7));
        break;
    default:
        break;
    }
}

}  // namespace gameplay
