// Scale, rotation and translation with their cached matrix
// (translation x rotation x scale), change listeners and the script event
// "transformChanged". Changes may be suspended process-wide: each changed
// transform is then notified once when the last suspension ends. Main
// thread only.
#pragma once

#include <vector>

#include "animation/AnimationTarget.h"
#include "math/Matrix.h"
#include "math/Quaternion.h"
#include "math/Vector3.h"
#include "script/ScriptTarget.h"

namespace gameplay {

class NodeCloneContext;

class Transform : public AnimationTarget, public ScriptTarget {
public:
    // Animation property ids.
    enum {
        ANIMATE_SCALE = 1,
        ANIMATE_SCALE_X = 2,
        ANIMATE_SCALE_Y = 3,
        ANIMATE_SCALE_Z = 4,
        ANIMATE_ROTATE = 8,
        ANIMATE_TRANSLATE = 9,
        ANIMATE_TRANSLATE_X = 10,
        ANIMATE_TRANSLATE_Y = 11,
        ANIMATE_TRANSLATE_Z = 12,
        ANIMATE_ROTATE_TRANSLATE = 16,
        ANIMATE_SCALE_ROTATE_TRANSLATE = 17
    };

    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void transformChanged(Transform* transform, long cookie) = 0;
    };

    Transform();
    ~Transform() override;

    const char* getTypeName() const override { return "Transform"; }
    static const Event* transformChangedEvent();

    // While suspended (the calls nest), changes are collected and each
    // changed transform is notified once, in order of change, at the end.
    static void suspendTransformChanged();
    static void resumeTransformChanged();
    static bool isTransformChangedSuspended();

    const Matrix& getMatrix() const;

    const Vector3& getScale() const { return _scale; }
    const Quaternion& getRotation() const { return _rotation; }
    const Vector3& getTranslation() const { return _translation; }

    // Each does nothing on a static transform.
    void setScale(float scale);
    void setScale(float sx, float sy, float sz);
    void setScale(const Vector3& scale);
    void setScaleX(float sx);
    void setScaleY(float sy);
    void setScaleZ(float sz);
    void setRotation(const Quaternion& rotation);
    void setRotation(float qx, float qy, float qz, float qw);
    void setTranslation(const Vector3& translation);
    void setTranslation(float tx, float ty, float tz);
    void setTranslationX(float tx);
    void setTranslationY(float ty);
    void setTranslationZ(float tz);
    void translate(float tx, float ty, float tz);

    // Listeners are told in order of registration; a listener may add or
    // remove listeners (itself included) while it is told.
    void addListener(Listener* listener, long cookie = 0);
    void removeListener(Listener* listener);

    virtual bool isStatic() const { return false; }

    unsigned int getAnimationPropertyComponentCount(int propertyId) const override;
    void getAnimationPropertyValue(int propertyId, AnimationValue* value) override;
    void setAnimationPropertyValue(int propertyId, AnimationValue* value, float blendWeight = 1.0f) override;

protected:
    enum : unsigned char {
        DIRTY_TRANSLATION = 0x01,
        DIRTY_SCALE = 0x02,
        DIRTY_ROTATION = 0x04,
        DIRTY_NOTIFY = 0x08
    };

    // Marks what changed and signals the change (now, or at resume).
    void dirty(unsigned char matrixDirtyBits);
    // Tells the listeners, then fires the script event.
    virtual void transformChanged();

    // Watches, while it lives, whether the transform is destroyed (a
    // listener may release it); watches nest, and an inner one that sees
    // the end tells the outer ones. After the end it touches nothing.
    class DestructionWatch {
    public:
        explicit DestructionWatch(Transform* transform);
        ~DestructionWatch();
        DestructionWatch(const DestructionWatch&) = delete;
        DestructionWatch& operator=(const DestructionWatch&) = delete;
        bool destroyed() const { return _destroyed; }

    private:
        Transform* _transform;
        bool* _outer;
        bool _destroyed;
    };
    // The values, and the animation channels through the context.
    void cloneInto(Transform* transform, NodeCloneContext& context) const;

private:
    struct TransformListener {
        Listener* listener;
        long cookie;
    };

    Vector3 _scale;
    Quaternion _rotation;
    Vector3 _translation;
    mutable Matrix _matrix;
    mutable unsigned char _matrixDirtyBits;
    std::vector<TransformListener>* _listeners;
    // The innermost DestructionWatch's flag, set when this transform is
    // destroyed.
    bool* _destroyed;
};

}  // namespace gameplay
