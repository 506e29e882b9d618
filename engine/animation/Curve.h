// Key points of a value over normalised time 0..1, each with the
// interpolation type of the segment that starts at it: Bezier, B-spline,
// flat, Hermite, linear, smooth, step, and forty easing curves (the eased
// parameter then interpolated linearly). Four components may be marked as a
// rotation quaternion; those are blended spherically. All arithmetic is in
// single precision.
#pragma once

#include "core/Ref.h"

namespace gameplay {

class Curve : public Ref {
public:
    enum InterpolationType {
        BEZIER = 0,
        BSPLINE,
        FLAT,
        HERMITE,
        LINEAR,
        SMOOTH,
        STEP,
        QUADRATIC_IN,
        QUADRATIC_OUT,
        QUADRATIC_IN_OUT,
        QUADRATIC_OUT_IN,
        CUBIC_IN,
        CUBIC_OUT,
        CUBIC_IN_OUT,
        CUBIC_OUT_IN,
        QUARTIC_IN,
        QUARTIC_OUT,
        QUARTIC_IN_OUT,
        QUARTIC_OUT_IN,
        QUINTIC_IN,
        QUINTIC_OUT,
        QUINTIC_IN_OUT,
        QUINTIC_OUT_IN,
        SINE_IN,
        SINE_OUT,
        SINE_IN_OUT,
        SINE_OUT_IN,
        EXPONENTIAL_IN,
        EXPONENTIAL_OUT,
        EXPONENTIAL_IN_OUT,
        EXPONENTIAL_OUT_IN,
        CIRCULAR_IN,
        CIRCULAR_OUT,
        CIRCULAR_IN_OUT,
        CIRCULAR_OUT_IN,
        ELASTIC_IN,
        ELASTIC_OUT,
        ELASTIC_IN_OUT,
        ELASTIC_OUT_IN,
        BACK_IN,
        BACK_OUT,
        BACK_IN_OUT,
        BACK_OUT_IN,
        BOUNCE_IN,
        BOUNCE_OUT,
        BOUNCE_IN_OUT,
        BOUNCE_OUT_IN
    };
    static constexpr int INTERPOLATION_TYPE_COUNT = BOUNCE_OUT_IN + 1;

    // Null (warned) for a curve of no points or no components. Every point
    // starts at time 0, LINEAR, except the last at time 1.
    static Curve* create(unsigned int pointCount, unsigned int componentCount);

    // Copies the value components when given, and the tangents when given.
    // An index past the points does nothing.
    void setPoint(unsigned int index, float time, const float* value, InterpolationType type,
                  const float* inValue = nullptr, const float* outValue = nullptr);
    // The four components from offset on form a quaternion (ignored when
    // they would not fit).
    void setQuaternionOffset(unsigned int offset);

    // The value at time t (0..1 over the range) of the part of the curve from
    // startTime to endTime, with loopBlendTime for the stretch beyond the end
    // that blends back to the start; all normalised to the animation's
    // duration. Writes getComponentCount() floats.
    void evaluate(float time, float startTime, float endTime, float loopBlendTime, float* dst) const;

    unsigned int getPointCount() const { return _pointCount; }
    unsigned int getComponentCount() const { return _componentCount; }
    float getPointTime(unsigned int index) const;
    InterpolationType getPointInterpolation(unsigned int index) const;

    // from + (to - from) * s.
    static float lerp(float s, float from, float to);

    // The eased parameter of an easing type (7 and above); u for the others.
    static float ease(InterpolationType type, float u);

private:
    struct Point {
        float time;
        float* value;
        float* inValue;
        float* outValue;
        InterpolationType type;
    };

    Curve(unsigned int pointCount, unsigned int componentCount);
    ~Curve() override;
    Curve(const Curve&) = delete;
    Curve& operator=(const Curve&) = delete;

    // The i in [lo, hi] with P[i].time <= x < P[i + 1].time, never reading
    // past the last point.
    int segmentIndex(float x, int lo, int hi) const;
    void interpolate(float u, int fromIndex, int toIndex, float* dst) const;
    void interpolateQuaternion(float s, const float* from, const float* to, float* dst) const;

    unsigned int _pointCount;
    unsigned int _componentCount;
    unsigned int _componentSize;
    unsigned int* _quaternionOffset;
    Point* _points;
};

}  // namespace gameplay
