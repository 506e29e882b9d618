/*
 * Evaluates a keyed multi-component curve. Each point has a time, a value, in and out tangent
 * values, and the interpolation type of the segment that starts at it. evaluate maps a time into
 * the requested range of keys and finds the segment by binary search in segmentIndex. interpolate
 * then blends each component by easing, tangent formula, step or straight line. An optional run of
 * four components, set by setQuaternionOffset, is blended afterwards by slerp.
 */
#include "animation/Curve.h"

#include <algorithm>
#include <climits>

#include "core/Base.h"
#include "math/Quaternion.h"

namespace gameplay {

namespace {

const float PI = 3.1415927f;
const float PI_OVER_2 = 1.5707964f;
const float TWO_PI = 6.2831855f;

// The elementary functions in double, handed back in single precision.
float fexp(float x) { return (float)std::exp((double)x); }
float fsin(float x) { return (float)std::sin((double)x); }
float fcos(float x) { return (float)std::cos((double)x); }
float fsqrt(float x) { return (float)std::sqrt((double)x); }

// Four parabolas of equal curvature. bounce(0) is 0, and bounce(1) is 7.5625 * 0.04545456² +
// 0.984375, which is 1.
float bounce(float x)
{
    if (x < 0.36363637f)
        return 7.5625f * x * x;
    if (x < 0.72727275f) {
        x -= 0.54545456f;
        return 7.5625f * x * x + 0.75f;
    }
    if (x < 0.90909094f) {
        x -= 0.8181818f;
        return 7.5625f * x * x + 0.9375f;
    }
    x -= 0.95454544f;
    return 7.5625f * x * x + 0.984375f;
}

// The scalars one component of a tangent segment reads: the values of the
// point before, the segment's two points and the point after (the segment's
// own ends where there is none), the tangents, and the points' times.
struct Segment {
    float prev, from, to, next;
    float fromOut, toIn;
    float prevTime, fromTime, toTime, nextTime;
    bool hasPrev, hasNext;
};

// h00..h11 are the cubic Hermite basis. At u = 0 only h00 is 1 and at u = 1 only h01 is, so FLAT,
// HERMITE and SMOOTH run from from to to. BEZIER uses fromOut and toIn as its inner control
// values. Other types give a straight line.
float tangentValue(Curve::InterpolationType type, float u, const Segment& s)
{
    const float u2 = u * u;
    const float u3 = u2 * u;
    const float h00 = 2 * u3 - 3 * u2 + 1;
    const float h01 = 3 * u2 - 2 * u3;
    const float h10 = u3 - 2 * u2 + u;
    const float h11 = u3 - u2;
    switch (type) {
    case Curve::BEZIER: {
        const float v = 1 - u;
        return s.from * v * v * v + s.fromOut * 3 * u * v * v + s.toIn * 3 * u2 * v + s.to * u3;
    }
    // The weights sum to 1 for every u. At u = 0 they are 1/6, 4/6, 1/6 and 0.
    case Curve::BSPLINE:
        return s.prev * (3 * u2 - u3 - 3 * u + 1) / 6 + s.from * (3 * u3 - 6 * u2 + 4) / 6 +
               s.to * (3 * u2 - 3 * u3 + 3 * u + 1) / 6 + s.next * u3 / 6;
    case Curve::FLAT:
        return s.from * h00 + s.to * h01;
    case Curve::HERMITE:
        return s.from * h00 + s.to * h01 + s.fromOut * h10 + s.toIn * h11;
    // Tangents come from the neighbours, scaled by the ratio of time spans. Example: prev (time 0,
    // value 0), from (1, 1), to (3, 3) gives outgoing = (3 - 0) * (1 / 3) = 1.
    case Curve::SMOOTH: {
        // Equal key times leave no span to scale by: the plain chord then.
        float outgoing = s.to - s.from;
        if (s.hasPrev && s.toTime != s.prevTime)
            outgoing = (s.to - s.prev) * ((s.fromTime - s.prevTime) / (s.toTime - s.prevTime));
        float incoming = s.to - s.from;
        if (s.hasNext && s.nextTime != s.fromTime)
            incoming = (s.next - s.from) * ((s.toTime - s.fromTime) / (s.nextTime - s.fromTime));
        return s.from * h00 + s.to * h01 + outgoing * h10 + incoming * h11;
    }
    default:
        return s.from + (s.to - s.from) * u;
    }
}

// These types take their value from tangentValue and never use the ease result.
bool isTangentType(Curve::InterpolationType type)
{
    return type == Curve::BEZIER || type == Curve::BSPLINE || type == Curve::FLAT || type == Curve::HERMITE ||
           type == Curve::SMOOTH;
}

}  // namespace

float Curve::ease(InterpolationType type, float u)
{
    switch (type) {
    case QUADRATIC_IN:
        return u * u;
    case QUADRATIC_OUT:
        return u * (2 - u);
    case QUADRATIC_IN_OUT:
        // Example: u = 0.75 gives (1 - (-1.5) * 0.5) / 2 = 0.875.
        return u < 0.5f ? 2 * u * u : (1 - (2 * u - 3) * (2 * u - 1)) / 2;
    case QUADRATIC_OUT_IN:
        return u < 0.5f ? 2 * u * (1 - u) : 2 * u * (u - 1) + 1;
    case CUBIC_IN:
        return u * u * u;
    case CUBIC_OUT: {
        const float v = u - 1;
        return v * v * v + 1;
    }
    case CUBIC_IN_OUT: {
        if (u < 0.5f) {
            const float v = 2 * u;
            return v * v * v / 2;
        }
        const float v = 2 * u - 2;
        return (v * v * v + 2) / 2;
    }
    case CUBIC_OUT_IN: {
        const float v = 2 * u - 1;
        return (v * v * v + 1) / 2;
    }
    case QUARTIC_IN:
        return u * u * u * u;
    case QUARTIC_OUT: {
        const float v = u - 1;
        return 1 - v * v * v * v;
    }
    case QUARTIC_IN_OUT: {
        if (u < 0.5f) {
            const float v = 2 * u;
            return v * v * v * v / 2;
        }
        const float v = 2 * u - 2;
        return 1 - v * v * v * v / 2;
    }
    case QUARTIC_OUT_IN: {
        const float v = 2 * u - 1;
        return u < 0.5f ? (1 - v * v * v * v) / 2 : (v * v * v * v + 1) / 2;
    }
    case QUINTIC_IN:
        return u * u * u * u * u;
    case QUINTIC_OUT: {
        const float v = u - 1;
        return v * v * v * v * v + 1;
    }
    case QUINTIC_IN_OUT: {
        if (u < 0.5f) {
            const float v = 2 * u;
            return v * v * v * v * v / 2;
        }
        const float v = 2 * u - 2;
        return (v * v * v * v * v + 2) / 2;
    }
    case QUINTIC_OUT_IN: {
        const float v = 2 * u - 1;
        return (v * v * v * v * v + 1) / 2;
    }
    case SINE_IN:
        return 1 - fcos(u * PI_OVER_2);
    case SINE_OUT:
        return fsin(u * PI_OVER_2);
    case SINE_IN_OUT:
        return (1 - fcos(u * PI)) / 2;
    case SINE_OUT_IN:
        return u < 0.5f ? fsin(u * PI) / 2 : 1 - fcos((2 * u - 1) * PI_OVER_2) / 2;
    // The formula alone misses the ends: at 0 it would give exp(-10), about 0.0000454. So the ends
    // are returned exactly.
    case EXPONENTIAL_IN:
        return u == 0 ? 0 : fexp(10 * (u - 1));
    case EXPONENTIAL_OUT:
        return u == 1 ? 1 : 1 - fexp(-10 * u);
    case EXPONENTIAL_IN_OUT:
        if (u == 0 || u == 1)
            return u;
        return u < 0.5f ? fexp(10 * (2 * u - 1)) / 2 : 1 - fexp(10 * (1 - 2 * u)) / 2;
    case EXPONENTIAL_OUT_IN:
        if (u == 0 || u == 1)
            return u;
        return u < 0.5f ? (1 - fexp(-20 * u)) / 2 : (fexp(20 * (u - 1)) + 1) / 2;
    case CIRCULAR_IN:
        return 1 - fsqrt(1 - u * u);
    case CIRCULAR_OUT:
        return fsqrt(1 - (u - 1) * (u - 1));
    case CIRCULAR_IN_OUT: {
        if (u < 0.5f) {
            const float v = 2 * u;
            return (1 - fsqrt(1 - v * v)) / 2;
        }
        const float v = 2 * u - 2;
        return (fsqrt(1 - v * v) + 1) / 2;
    }
    case CIRCULAR_OUT_IN: {
        const float v = 2 * u - 1;
        return u < 0.5f ? fsqrt(1 - v * v) / 2 : (2 - fsqrt(1 - v * v)) / 2;
    }
    // Oscillates with an exponentially changing amplitude. The ends are pinned exactly, as in the
    // exponential forms.
    case ELASTIC_IN:
        if (u == 0 || u == 1)
            return u;
        return -fsin((u - 1.075f) * TWO_PI / 0.3f) * fexp(10 * (u - 1));
    case ELASTIC_OUT:
        if (u == 0 || u == 1)
            return u;
        return fsin((u - 0.075f) * TWO_PI / 0.3f) * fexp(-10 * u) + 1;
    case ELASTIC_IN_OUT: {
        if (u == 0 || u == 1)
            return u;
        const float a = (2 * u - 1.1125f) * TWO_PI / 0.45f;
        return u < 0.5f ? -fsin(a) * fexp(10 * (2 * u - 1)) / 2 : fsin(a) * fexp(-10 * (2 * u - 1)) / 2 + 1;
    }
    case ELASTIC_OUT_IN: {
        if (u == 0 || u == 1)
            return u;
        const float w = u < 0.5f ? fexp(-20 * u) : fexp(10 * (2 * u - 2));
        return fsin((2 * u - 0.1125f) * TWO_PI / 0.45f) * w / 2 + 0.5f;
    }
    // The back forms overshoot: BACK_IN at u = 0.5 gives (1.35079 - 1.70158) * 0.25, about -0.088,
    // which is below the start.
    case BACK_IN:
        return (2.70158f * u - 1.70158f) * u * u;
    case BACK_OUT: {
        const float v = u - 1;
        return (2.70158f * v + 1.70158f) * v * v + 1;
    }
    case BACK_IN_OUT: {
        if (u < 0.5f) {
            const float v = 2 * u;
            return v * v * (3.5949094f * v - 2.5949094f) / 2;
        }
        const float v = 2 * u - 2;
        return ((3.5949094f * v + 2.5949094f) * v * v + 2) / 2;
    }
    case BACK_OUT_IN: {
        const float v = 2 * u - 1;
        const float k = u < 0.5f ? 2.5949094f : -2.5949094f;
        return ((3.5949094f * v + k) * v * v + 1) / 2;
    }
    case BOUNCE_IN:
        return 1 - bounce(1 - u);
    case BOUNCE_OUT:
        return bounce(u);
    case BOUNCE_IN_OUT:
        return u < 0.5f ? (1 - bounce(1 - 2 * u)) / 2 : bounce(2 * u - 1) / 2 + 0.5f;
    // Parabolas written in expanded form. At u = 0.5 the branch gives (15.8125 - 7.5625) * 0.5 -
    // 3.625 = 0.5, the same as the branch before it. At u = 1 it gives 30.25 - 15.125 - 14.125 =
    // 1.
    case BOUNCE_OUT_IN: {
        const float x = 15.125f * u;
        if (u < 0.18181819f)
            return x * u;
        if (u < 0.36363637f)
            return (x - 8.25f) * u + 1.5f;
        if (u < 0.45454547f)
            return (x - 12.375f) * u + 3;
        if (u < 0.5f)
            return (x - 14.4375f) * u + 3.9375f;
        if (u <= 0.54545456f)
            return (15.8125f - x) * u - 3.625f;
        if (u <= 0.6363636f)
            return (17.875f - x) * u - 4.75f;
        if (u <= 0.8181818f)
            return (22 - x) * u - 7.375f;
        return (30.25f - x) * u - 14.125f;
    }
    default:
        return u;
    }
}

// Zero points or zero components give null with a warning. The constructor needs at least one
// point.
Curve* Curve::create(unsigned int pointCount, unsigned int componentCount)
{
    if (pointCount == 0 || componentCount == 0) {
        ENGINE_WARN("A curve needs at least one point and one component (%u points, %u components).", pointCount,
                    componentCount);
        return nullptr;
    }
    return new Curve(pointCount, componentCount);
}

// Every point starts at time 0 with a zeroed value and tangents and the LINEAR type. Only the last
// point moves to time 1, so an untouched curve spans 0 to 1, and a one-point curve's point sits at
// 1.
Curve::Curve(unsigned int pointCount, unsigned int componentCount)
    : _pointCount(pointCount), _componentCount(componentCount), _componentSize(componentCount * sizeof(float)),
      _quaternionOffset(nullptr), _points(new Point[pointCount])
{
    for (unsigned int i = 0; i < pointCount; ++i) {
        _points[i].time = 0.0f;
        _points[i].value = new float[componentCount]();
        _points[i].inValue = new float[componentCount]();
        _points[i].outValue = new float[componentCount]();
        _points[i].type = LINEAR;
    }
    _points[pointCount - 1].time = 1.0f;
}

Curve::~Curve()
{
    for (unsigned int i = 0; i < _pointCount; ++i) {
        delete[] _points[i].value;
        delete[] _points[i].inValue;
        delete[] _points[i].outValue;
    }
    delete[] _points;
    delete _quaternionOffset;
}

// An index out of range is ignored. A null array leaves that part of the point unchanged; a
// non-null one must hold componentCount floats. Times are stored as given, and the binary searches
// need them in ascending order.
void Curve::setPoint(unsigned int index, float time, const float* value, InterpolationType type,
                     const float* inValue, const float* outValue)
{
    if (index >= _pointCount)
        return;
    Point& point = _points[index];
    point.time = time;
    point.type = type;
    if (value)
        std::copy(value, value + _componentCount, point.value);
    if (inValue)
        std::copy(inValue, inValue + _componentCount, point.inValue);
    if (outValue)
        std::copy(outValue, outValue + _componentCount, point.outValue);
}

// Kept only when four components fit: with 7 components, offset 3 is kept and offset 4 is ignored.
// Those four are read as x, y, z, w.
void Curve::setQuaternionOffset(unsigned int offset)
{
    if (offset + 4 > _componentCount)
        return;
    if (!_quaternionOffset)
        _quaternionOffset = new unsigned int(offset);
    else
        *_quaternionOffset = offset;
}

float Curve::getPointTime(unsigned int index) const
{
    return index < _pointCount ? _points[index].time : 0.0f;
}

Curve::InterpolationType Curve::getPointInterpolation(unsigned int index) const
{
    return index < _pointCount ? _points[index].type : LINEAR;
}

// s = 0.25 from 2 to 6 gives 3. An s outside [0, 1] extrapolates.
float Curve::lerp(float s, float from, float to)
{
    return from + (to - from) * s;
}

// Binary search in [lo, hi] for the i with P[i].time <= x < P[i+1].time. A time before P[lo] ends
// with hi below lo, and lo is returned. Example with times 0, 1, 2: x = 1.5 finds 1 at the first
// mid, and x = -1 narrows hi to -1 and returns 0.
int Curve::segmentIndex(float x, int lo, int hi) const
{
    const int low = lo;
    const int last = (int)_pointCount - 1;
    while (hi >= lo) {
        const int mid = (lo + hi) / 2;
        // The last point has no successor: at or after it, it is the answer.
        if (_points[mid].time <= x && (mid == last || x < _points[mid + 1].time))
            return mid;
        if (x < _points[mid].time)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return std::max(hi, low);
}

// With one point, every time gives that point's value.
void Curve::evaluate(float time, float startTime, float endTime, float loopBlendTime, float* dst) const
{
    if (_pointCount == 1) {
        std::copy(_points[0].value, _points[0].value + _componentCount, dst);
        return;
    }

    int min = 0;
    int max = (int)_pointCount - 1;
    float first = _points[min].time;
    float last = _points[max].time;
    // With a sub-range, time is a fraction of that range rather than a key time. Example: keys at
    // 0, 0.5 and 1 with range 0.25 to 0.75 give min 0 and max 1, raised to 2. Then first is 0.25
    // and last is 0.75, and time 0.2 becomes 0.35.
    if (startTime > 0.0f || endTime < 1.0f) {
        min = segmentIndex(startTime, 0, max);
        max = segmentIndex(endTime, min, max);
        // The key after the end, so that [P[min], P[max]] covers the range.
        if (_points[max].time < endTime && max < (int)_pointCount - 1)
            ++max;
        // The clip's own range of the curve, not the whole of the keys it
        // touches: a clip over the second half starts at the middle value.
        first = std::max(startTime, _points[min].time);
        last = std::min(endTime, _points[max].time);
        time = first + (last - first) * time;
    }
    // Without a loop blend, times outside the range hold the end values. With one, they are left
    // for the blend below.
    if (loopBlendTime == 0.0f)
        time = std::clamp(time, first, last);

    // Equal key times at the end give the last key's value.
    if (time == _points[max].time) {
        std::copy(_points[max].value, _points[max].value + _componentCount, dst);
        return;
    }
    if (time == _points[min].time) {
        std::copy(_points[min].value, _points[min].value + _componentCount, dst);
        return;
    }

    // Past the end, the curve blends from the last key back to the first over loopBlendTime: with
    // last 1 and loopBlendTime 0.2, time 1.1 gives u = 0.5. Before the start, it blends from the
    // first key toward the last.
    if (time > last) {
        interpolate((time - last) / loopBlendTime, max, min, dst);
    } else if (time < first) {
        interpolate((first - time) / loopBlendTime, min, max, dst);
    } else {
        const int i = segmentIndex(time, min, max);
        // Exactly at a key: that key's value, whatever the type (a B-spline
        // would otherwise pass beside it).
        if (time == _points[i].time) {
            std::copy(_points[i].value, _points[i].value + _componentCount, dst);
            return;
        }
        // At the last key the point blends with itself. A zero span gives u = 1, the later key's
        // value.
        const int to = i < max ? i + 1 : i;
        const float span = _points[to].time - _points[i].time;
        interpolate(span > 0.0f ? (time - _points[i].time) / span : 1.0f, i, to, dst);
    }
}

// The starting point's type governs the segment. hasNext is false for a backward loop blend or a
// blend onto the same key, so next then falls back to to.
void Curve::interpolate(float u, int fromIndex, int toIndex, float* dst) const
{
    const Point& from = _points[fromIndex];
    const Point& to = _points[toIndex];
    const unsigned int quaternion = _quaternionOffset ? *_quaternionOffset : UINT_MAX;
    const InterpolationType type = from.type;
    const bool tangent = isTangentType(type);
    const bool hasPrev = fromIndex > 0;
    const bool hasNext = toIndex < (int)_pointCount - 1 && toIndex > fromIndex;
    const Point& prev = hasPrev ? _points[fromIndex - 1] : from;
    const Point& next = hasNext ? _points[toIndex + 1] : to;
    // Only types ordered from QUADRATIC_IN on go through ease. LINEAR, STEP and the tangent types
    // keep u here.
    const float eased = type >= QUADRATIC_IN ? ease(type, u) : u;

    for (unsigned int c = 0; c < _componentCount; ++c) {
        if (c >= quaternion && c < quaternion + 4)
            continue;
        // Equal ends give exactly the from value. STEP holds the starting value until the next
        // key.
        if (from.value[c] == to.value[c] || type == STEP) {
            dst[c] = from.value[c];
        } else if (tangent) {
            const Segment segment{prev.value[c], from.value[c], to.value[c], next.value[c],
                                  from.outValue[c], to.inValue[c], prev.time, from.time,
                                  to.time, next.time, hasPrev, hasNext};
            dst[c] = tangentValue(type, u, segment);
        } else {
            dst[c] = from.value[c] + (to.value[c] - from.value[c]) * eased;
        }
    }

    if (quaternion == UINT_MAX)
        return;
    const float* q1 = from.value + quaternion;
    const float* q2 = to.value + quaternion;
    if (type == STEP) {
        std::copy(q1, q1 + 4, dst + quaternion);
        return;
    }
    float s = eased;
    if (tangent) {
        // The same curve over the points' times taken within the segment
        // (from at 0, to at 1), which gives the blend parameter.
        const float span = to.time - from.time;
        const auto within = [&](float t) { return span != 0.0f ? (t - from.time) / span : 0.0f; };
        // Example: prev at time 0, from at 1, to at 3 and next at 4 give within(prev) = -0.5 and
        // within(next) = 1.5. The tangents are read from the quaternion's first component.
        const Segment segment{within(prev.time), 0.0f, 1.0f, hasNext ? within(next.time) : 1.0f,
                              from.outValue[quaternion], to.inValue[quaternion], prev.time, from.time,
                              to.time, next.time, hasPrev, hasNext};
        s = tangentValue(type, u, segment);
    }
    interpolateQuaternion(s, q1, q2, dst + quaternion);
}

// An s below 0, which overshooting eases and tangents can give, slerps from q2 toward q1 by -s. s
// = -0.1 gives the rotation one tenth of the way from q2 to q1.
void Curve::interpolateQuaternion(float s, const float* from, const float* to, float* dst) const
{
    const Quaternion q1(from[0], from[1], from[2], from[3]);
    const Quaternion q2(to[0], to[1], to[2], to[3]);
    Quaternion result;
    if (s >= 0.0f)
        Quaternion::slerp(q1, q2, s, &result);
    else
        Quaternion::slerp(q2, q1, -s, &result);
    dst[0] = result.x;
    dst[1] = result.y;
    dst[2] = result.z;
    dst[3] = result.w;
}

}  // namespace gameplay
