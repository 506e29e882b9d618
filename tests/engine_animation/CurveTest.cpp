// Curves: every interpolation type against values worked out by hand from
// its formula, clip ranges, loop blends, quaternions and degenerate keys.
#include <gtest/gtest.h>

#include <vector>

#include "animation/Curve.h"
#include "math/Quaternion.h"

using namespace gameplay;

namespace {

// Three keys at 0, 0.5 and 1 with values 0, 1 and 3, incoming tangents 2
// and outgoing tangents 4, all of one type; read at the first key, half way
// through the first segment, the middle key, a quarter into the second
// segment and the last key. The expected values come from the type's
// formula worked through by hand (B-spline neighbours: the first key before
// the first segment, the last key after the second; smooth tangents 1 and
// 1.5 in the first segment, 1.5 and 2 in the second).
TEST(Curve, EveryInterpolationTypeFollowsItsFormula)
{
    const struct {
        Curve::InterpolationType type;
        float expected[5];
    } cases[] = {
        {Curve::BEZIER, {0.0f, 2.375f, 1.0f, 2.4375f, 3.0f}},
        {Curve::BSPLINE, {0.0f, 0.54166667f, 1.0f, 1.5651042f, 3.0f}},
        {Curve::FLAT, {0.0f, 0.5f, 1.0f, 1.3125f, 3.0f}},
        {Curve::HERMITE, {0.0f, 0.75f, 1.0f, 1.78125f, 3.0f}},
        {Curve::LINEAR, {0.0f, 0.5f, 1.0f, 1.5f, 3.0f}},
        {Curve::SMOOTH, {0.0f, 0.4375f, 1.0f, 1.4296875f, 3.0f}},
        {Curve::STEP, {0.0f, 0.0f, 1.0f, 1.0f, 3.0f}},
        {Curve::QUADRATIC_IN, {0.0f, 0.25f, 1.0f, 1.125f, 3.0f}},
        {Curve::QUADRATIC_OUT, {0.0f, 0.75f, 1.0f, 1.875f, 3.0f}},
        {Curve::QUADRATIC_IN_OUT, {0.0f, 0.5f, 1.0f, 1.25f, 3.0f}},
        {Curve::QUADRATIC_OUT_IN, {0.0f, 0.5f, 1.0f, 1.75f, 3.0f}},
        {Curve::CUBIC_IN, {0.0f, 0.125f, 1.0f, 1.03125f, 3.0f}},
        {Curve::CUBIC_OUT, {0.0f, 0.875f, 1.0f, 2.15625f, 3.0f}},
        {Curve::CUBIC_IN_OUT, {0.0f, 0.5f, 1.0f, 1.125f, 3.0f}},
        {Curve::CUBIC_OUT_IN, {0.0f, 0.5f, 1.0f, 1.875f, 3.0f}},
        {Curve::QUARTIC_IN, {0.0f, 0.0625f, 1.0f, 1.0078125f, 3.0f}},
        {Curve::QUARTIC_OUT, {0.0f, 0.9375f, 1.0f, 2.3671875f, 3.0f}},
        {Curve::QUARTIC_IN_OUT, {0.0f, 0.5f, 1.0f, 1.0625f, 3.0f}},
        {Curve::QUARTIC_OUT_IN, {0.0f, 0.5f, 1.0f, 1.9375f, 3.0f}},
        {Curve::QUINTIC_IN, {0.0f, 0.03125f, 1.0f, 1.0019531f, 3.0f}},
        {Curve::QUINTIC_OUT, {0.0f, 0.96875f, 1.0f, 2.5253906f, 3.0f}},
        {Curve::QUINTIC_IN_OUT, {0.0f, 0.5f, 1.0f, 1.03125f, 3.0f}},
        {Curve::QUINTIC_OUT_IN, {0.0f, 0.5f, 1.0f, 1.96875f, 3.0f}},
        {Curve::SINE_IN, {0.0f, 0.29289324f, 1.0f, 1.1522409f, 3.0f}},
        {Curve::SINE_OUT, {0.0f, 0.70710681f, 1.0f, 1.7653669f, 3.0f}},
        {Curve::SINE_IN_OUT, {0.0f, 0.50000001f, 1.0f, 1.2928932f, 3.0f}},
        {Curve::SINE_OUT_IN, {0.0f, 0.5f, 1.0f, 1.7071068f, 3.0f}},
        {Curve::EXPONENTIAL_IN, {0.0f, 0.006737947f, 1.0f, 1.0011062f, 3.0f}},
        {Curve::EXPONENTIAL_OUT, {0.0f, 0.99326205f, 1.0f, 2.83583f, 3.0f}},
        {Curve::EXPONENTIAL_IN_OUT, {0.0f, 0.5f, 1.0f, 1.0067379f, 3.0f}},
        {Curve::EXPONENTIAL_OUT_IN, {0.0f, 0.5000227f, 1.0f, 1.9932621f, 3.0f}},
        {Curve::CIRCULAR_IN, {0.0f, 0.1339746f, 1.0f, 1.0635083f, 3.0f}},
        {Curve::CIRCULAR_OUT, {0.0f, 0.8660254f, 1.0f, 2.3228757f, 3.0f}},
        {Curve::CIRCULAR_IN_OUT, {0.0f, 0.5f, 1.0f, 1.1339746f, 3.0f}},
        {Curve::CIRCULAR_OUT_IN, {0.0f, 0.5f, 1.0f, 1.8660254f, 3.0f}},
        {Curve::ELASTIC_IN, {0.0f, -0.0033689713f, 1.0f, 0.99889383f, 3.0f}},
        {Curve::ELASTIC_OUT, {0.0f, 1.003369f, 1.0f, 2.917915f, 3.0f}},
        {Curve::ELASTIC_IN_OUT, {0.0f, 0.5f, 1.0f, 1.0051616f, 3.0f}},
        {Curve::ELASTIC_OUT_IN, {0.0f, 0.49999606f, 1.0f, 1.9948384f, 3.0f}},
        {Curve::BACK_IN, {0.0f, -0.0876975f, 1.0f, 0.87172688f, 3.0f}},
        {Curve::BACK_OUT, {0.0f, 1.0876975f, 1.0f, 2.6348194f, 3.0f}},
        {Curve::BACK_IN_OUT, {0.0f, 0.5f, 1.0f, 0.80063632f, 3.0f}},
        {Curve::BACK_OUT_IN, {0.0f, 0.5f, 1.0f, 2.1993637f, 3.0f}},
        {Curve::BOUNCE_IN, {0.0f, 0.23437499f, 1.0f, 1.0546875f, 3.0f}},
        {Curve::BOUNCE_OUT, {0.0f, 0.76562501f, 1.0f, 1.9453125f, 3.0f}},
        {Curve::BOUNCE_IN_OUT, {0.0f, 0.5f, 1.0f, 1.234375f, 3.0f}},
        {Curve::BOUNCE_OUT_IN, {0.0f, 0.5f, 1.0f, 1.765625f, 3.0f}},
    };
    ASSERT_EQ(sizeof(cases) / sizeof(cases[0]), (size_t)Curve::INTERPOLATION_TYPE_COUNT);
    const float times[5] = {0.0f, 0.25f, 0.5f, 0.625f, 1.0f};
    const float values[3] = {0.0f, 1.0f, 3.0f};
    const float in = 2.0f;
    const float out = 4.0f;
    for (const auto& c : cases) {
        Curve* curve = Curve::create(3, 1);
        for (unsigned int i = 0; i < 3; ++i)
            curve->setPoint(i, 0.5f * (float)i, &values[i], c.type, &in, &out);
        for (int k = 0; k < 5; ++k) {
            float result = -99.0f;
            curve->evaluate(times[k], 0.0f, 1.0f, 0.0f, &result);
            EXPECT_NEAR(result, c.expected[k], 2e-5f) << "type " << c.type << " at " << times[k];
        }
        curve->release();
    }
}

float at(Curve* curve, float t, float start = 0.0f, float end = 1.0f, float blend = 0.0f)
{
    float result = -99.0f;
    curve->evaluate(t, start, end, blend, &result);
    return result;
}

TEST(Curve, ARangeOfTheCurveIsReadOverItsOwnPartOnly)
{
    Curve* curve = Curve::create(2, 1);
    const float from = 0.0f;
    const float to = 1.0f;
    curve->setPoint(0, 0.0f, &from, Curve::LINEAR);
    curve->setPoint(1, 1.0f, &to, Curve::LINEAR);
    // The second half: the search for the end key stays within the points.
    EXPECT_FLOAT_EQ(at(curve, 0.0f, 0.5f, 1.0f), 0.5f);
    EXPECT_FLOAT_EQ(at(curve, 0.5f, 0.5f, 1.0f), 0.75f);
    EXPECT_FLOAT_EQ(at(curve, 1.0f, 0.5f, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(at(curve, 1.5f, 0.5f, 1.0f), 1.0f);  // clamped without a loop blend
    // A middle stretch.
    EXPECT_FLOAT_EQ(at(curve, 0.5f, 0.25f, 0.75f), 0.5f);
    curve->release();
}

TEST(Curve, BeyondTheEndALoopBlendLeadsBackToTheStart)
{
    Curve* curve = Curve::create(2, 1);
    const float from = 2.0f;
    const float to = 4.0f;
    curve->setPoint(0, 0.0f, &from, Curve::LINEAR);
    curve->setPoint(1, 1.0f, &to, Curve::LINEAR);
    EXPECT_FLOAT_EQ(at(curve, 1.1f, 0.0f, 1.0f, 0.2f), 3.0f);   // half way back
    EXPECT_FLOAT_EQ(at(curve, -0.05f, 0.0f, 1.0f, 0.2f), 2.5f); // before the start, backwards
    curve->release();
}

TEST(Curve, DegenerateKeysGiveTheLastValueAndNeverDivideByZero)
{
    // One point: its value at any time.
    Curve* single = Curve::create(1, 2);
    const float pair[2] = {7.0f, 8.0f};
    single->setPoint(0, 0.0f, pair, Curve::SMOOTH);
    float result[2] = {};
    single->evaluate(0.7f, 0.0f, 1.0f, 0.0f, result);
    EXPECT_EQ(result[0], 7.0f);
    EXPECT_EQ(result[1], 8.0f);
    single->release();

    // Every key at one time, for a tangent type and an easing type.
    for (Curve::InterpolationType type : {Curve::SMOOTH, Curve::BSPLINE, Curve::QUADRATIC_IN_OUT}) {
        Curve* same = Curve::create(3, 1);
        const float values[3] = {1.0f, 2.0f, 3.0f};
        for (unsigned int i = 0; i < 3; ++i)
            same->setPoint(i, 1.0f, &values[i], type);
        for (float t : {0.0f, 0.5f, 1.0f})
            EXPECT_EQ(at(same, t), 3.0f) << type << " at " << t;
        same->release();
    }

    testing::internal::CaptureStderr();
    EXPECT_EQ(Curve::create(0, 1), nullptr);
    EXPECT_EQ(Curve::create(2, 0), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("at least one point"), std::string::npos);
}

TEST(Curve, AQuaternionBlockIsBlendedSphericallyAndTheRestLinearly)
{
    // A translation x, then a rotation from identity to a half turn about z.
    Curve* curve = Curve::create(2, 5);
    const float from[5] = {0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    const float to[5] = {10.0f, 0.0f, 0.0f, 1.0f, 0.0f};
    curve->setPoint(0, 0.0f, from, Curve::LINEAR);
    curve->setPoint(1, 1.0f, to, Curve::LINEAR);
    curve->setQuaternionOffset(1);
    float result[5] = {};
    curve->evaluate(0.5f, 0.0f, 1.0f, 0.0f, result);
    EXPECT_FLOAT_EQ(result[0], 5.0f);
    // A quarter turn: unit length, not the linear (0, 0, 0.5, 0.5).
    EXPECT_NEAR(result[3], 0.70710677f, 1e-3f);
    EXPECT_NEAR(result[4], 0.70710677f, 1e-3f);
    curve->release();
}

}  // namespace
