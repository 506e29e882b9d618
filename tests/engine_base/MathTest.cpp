// The math value types: conventions other code relies on and edge rules.
#include <cmath>

#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "math/Frustum.h"
#include "math/Matrix.h"
#include "math/Plane.h"
#include "math/Quaternion.h"
#include "math/Ray.h"
#include "math/Rectangle.h"
#include "math/Vector2.h"
#include "math/Vector3.h"
#include "math/Vector4.h"

using namespace gameplay;
using enginetest::engineMessage;

namespace {

constexpr float PI = 3.14159265358979f;

// Applies m as a point transform, so the translation column takes part; p is copied, so the
// caller's vector is left alone.
Vector3 transformed(const Matrix& m, Vector3 p)
{
    m.transformPoint(p);
    return p;
}

// The default tolerance is 1e-5; callers pass 0 where the result must be exact.
void expectNear(const Vector3& v, float x, float y, float z, float tolerance = 1e-5f)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

// Compares component by component, so q and -q count as different; callers flip the sign first
// where either would do.
void expectNear(const Quaternion& q, const Quaternion& expected, float tolerance)
{
    EXPECT_NEAR(q.x, expected.x, tolerance);
    EXPECT_NEAR(q.y, expected.y, tolerance);
    EXPECT_NEAR(q.z, expected.z, tolerance);
    EXPECT_NEAR(q.w, expected.w, tolerance);
}

// Builds the unit quaternion (axis * sin(a/2), cos(a/2)) from a unit axis and an angle in radians;
// a quarter turn about z gives (0, 0, 0.7071, 0.7071).
Quaternion axisAngle(float x, float y, float z, float angle)
{
    const float s = std::sin(angle / 2);
    return Quaternion(x * s, y * s, z * s, std::cos(angle / 2));
}

}  // namespace

TEST(Math, Defaults)
{
    const Matrix m;
    // In the flat array of 16, indices 0, 5, 10 and 15 are the diagonal, and i % 5 == 0 picks
    // exactly those.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m.m[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
    EXPECT_TRUE(Quaternion().isIdentity());
    EXPECT_TRUE(Rectangle().isEmpty());
    EXPECT_TRUE(Vector2().isZero());
    EXPECT_TRUE(Vector3::one().isOne());
    const Ray ray;
    expectNear(ray.getDirection(), 0, 0, 1, 0);
    const Plane plane;
    expectNear(plane.getNormal(), 0, 1, 0, 0);
    EXPECT_EQ(plane.getDistance(), 0.0f);
}

TEST(Math, Normalize)
{
    Vector2 zero;
    zero.normalize();
    EXPECT_TRUE(zero.isZero());

    Vector2 v(3, 4);
    v.normalize();
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.y, 0.8f);

    Vector3 tiny(1e-38f, 0, 0);  // shorter than 2e-37: left alone
    tiny.normalize();
    EXPECT_EQ(tiny.x, 1e-38f);

    Vector3 unit(0, 1, 0);
    unit.normalize();
    EXPECT_EQ(unit.y, 1.0f);

    // The length is sqrt(8), so each nonzero component becomes 2 / sqrt(8) = sqrt(0.5).
    Vector4 four(2, 0, 0, 2);
    four.normalize();
    EXPECT_FLOAT_EQ(four.length(), 1.0f);
    EXPECT_FLOAT_EQ(four.x, std::sqrt(0.5f));
}

TEST(Math, VectorArithmetic)
{
    // Traced: (1,2,3) + (4,5,6) = (5,7,9); minus (1,1,1) gives (4,6,8), doubled (8,12,16), then
    // negated.
    Vector3 sum;
    Vector3::add(Vector3(1, 2, 3), Vector3(4, 5, 6), &sum);
    expectNear(sum, 5, 7, 9, 0);
    sum.subtract(Vector3(1, 1, 1));
    sum.scale(2);
    sum.negate();
    expectNear(sum, -8, -12, -16, 0);
    EXPECT_EQ(Vector3::dot(Vector3(1, 2, 3), Vector3(4, 5, 6)), 32.0f);
    EXPECT_FLOAT_EQ(Vector2(1, 1).distance(Vector2(4, 5)), 5.0f);
    EXPECT_FLOAT_EQ(Vector4(1, 2, 3, 4).distance(Vector4(1, 2, 3, 4)), 0.0f);
}

TEST(Math, RotateAboutAPoint)
{
    // The offset from the pivot (1, 0) turns a quarter to (0, 1); adding the pivot back gives (1,
    // 2).
    Vector2 v(2, 1);
    v.rotate(Vector2(1, 1), PI / 2);  // counter-clockwise in a y-up frame
    EXPECT_NEAR(v.x, 1.0f, 1e-6f);
    EXPECT_NEAR(v.y, 2.0f, 1e-6f);

    Vector2 origin(1, 0);
    origin.rotate(Vector2::zero(), PI);
    EXPECT_NEAR(origin.x, -1.0f, 1e-6f);
    EXPECT_NEAR(origin.y, 0.0f, 1e-6f);
}

TEST(Math, PackedColors)
{
    // The expectations read the packed value as RRGGBBAA: red 0xFF gives 1 and alpha 0x80 gives
    // 128/255; the three-byte form below has no alpha, and 0x33 gives 51/255 = 0.2.
    const Vector4 rgba = Vector4::fromColor(0xFF000080);
    EXPECT_EQ(rgba.x, 1.0f);
    EXPECT_EQ(rgba.y, 0.0f);
    EXPECT_EQ(rgba.z, 0.0f);
    EXPECT_FLOAT_EQ(rgba.w, 128.0f / 255.0f);
    const Vector3 rgb = Vector3::fromColor(0x00FF33);
    expectNear(rgb, 0, 1, 0.2f, 1e-7f);
}

TEST(Math, RectangleEdges)
{
    // Rectangle takes x, y, width, height, so right is 10 + 30 and bottom is 20 + 40; contains
    // includes all four edges and corners.
    const Rectangle r(10, 20, 30, 40);
    EXPECT_EQ(r.right(), 40.0f);
    EXPECT_EQ(r.bottom(), 60.0f);
    const struct {
        float x, y;
        bool inside;
    } points[] = {
        {10, 20, true}, {40, 20, true}, {10, 60, true}, {40, 60, true}, {25, 40, true},
        {9.99f, 30, false}, {40.01f, 30, false}, {20, 19.99f, false}, {20, 60.01f, false},
    };
    for (const auto& p : points)
        EXPECT_EQ(r.contains(p.x, p.y), p.inside) << p.x << "," << p.y;
}

TEST(Math, RectangleIntersections)
{
    const Rectangle a(0, 0, 10, 10);
    // intersects also counts touching edges and corners, while intersect reports only a real
    // overlap and then writes an empty rectangle; out starts as (1,2,3,4) to show it is written on
    // failure too.
    const struct {
        Rectangle b;
        bool intersects, overlap;
        Rectangle result;
    } cases[] = {
        {Rectangle(5, 5, 10, 10), true, true, Rectangle(5, 5, 5, 5)},
        {Rectangle(10, 0, 5, 10), true, false, Rectangle()},   // shares the right edge
        {Rectangle(0, 10, 10, 5), true, false, Rectangle()},   // shares the bottom edge
        {Rectangle(10, 10, 1, 1), true, false, Rectangle()},   // shares a corner
        {Rectangle(11, 0, 5, 5), false, false, Rectangle()},
        {Rectangle(-5, -5, 30, 30), true, true, Rectangle(0, 0, 10, 10)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(a.intersects(c.b), c.intersects) << c.b.x << "," << c.b.y;
        EXPECT_EQ(c.b.intersects(a), c.intersects);
        Rectangle out(1, 2, 3, 4);
        EXPECT_EQ(Rectangle::intersect(a, c.b, &out), c.overlap);
        EXPECT_FALSE(out != c.result) << c.b.x << "," << c.b.y;
    }
    Rectangle same(5, 5, 10, 10);
    EXPECT_TRUE(Rectangle::intersect(a, same, &same));  // the output may be an input
    EXPECT_FALSE(same != Rectangle(5, 5, 5, 5));
    EXPECT_TRUE(Rectangle(0, 0, 1, 1) != Rectangle(0, 0, 1, 2));
}

TEST(Math, OrthographicProjections)
{
    Matrix m;
    // Bottom 720 and top 0 flip y, so pixel (0, 0) lands at the top-left corner (-1, 1).
    Matrix::createOrthographicOffCenter(0, 1280, 720, 0, 0, 1, &m);
    expectNear(transformed(m, Vector3(0, 0, 0)), -1, 1, 0);
    expectNear(transformed(m, Vector3(1280, 720, 0)), 1, -1, 0);
    expectNear(transformed(m, Vector3(640, 360, -1)), 0, 0, 1);  // depth: 1 / (near - far)
    // Storage is column-major with the translation in m[12..14], so m[3], m[7] and m[11] are the
    // bottom row and stay zero for an orthographic matrix.
    EXPECT_EQ(m.m[3] + m.m[7] + m.m[11], 0.0f);
    EXPECT_EQ(m.m[15], 1.0f);

    Matrix centred, offCentre;
    Matrix::createOrthographic(200, 100, 2, 10, &centred);
    Matrix::createOrthographicOffCenter(-100, 100, -50, 50, 2, 10, &offCentre);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(centred.m[i] + 0.0f, offCentre.m[i] + 0.0f) << i;
    // Depth uses 1/(near - far) = -1/8 and near/(near - far) = -2/8: z = -2 maps to 0 and z = -10
    // to 1, so this projection's depth runs 0 to 1.
    EXPECT_FLOAT_EQ(centred.m[10], -1.0f / 8);
    EXPECT_FLOAT_EQ(centred.m[14], -2.0f / 8);
}

TEST(Math, PerspectiveProjection)
{
    Matrix m;
    // Worked: tan(45°) = 1 gives m[5] = 1 and m[0] = 1/aspect = 0.5; m[10] = (far + near)/(near -
    // far) = -2 and m[14] = 2·far·near/(near - far) = -3; m[11] = -1 copies -z into w.
    Matrix::createPerspective(90, 2, 1, 3, &m);
    EXPECT_NEAR(m.m[0], 0.5f, 1e-6f);
    EXPECT_NEAR(m.m[5], 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(m.m[10], -2.0f);
    EXPECT_EQ(m.m[11], -1.0f);
    EXPECT_FLOAT_EQ(m.m[14], -3.0f);
    EXPECT_EQ(m.m[15], 0.0f);
    // The near plane maps to depth -1 and the far plane to 1.
    Vector4 nearPoint, farPoint;
    // z = -1 gives depth 2 - 3 = -1 with w = 1; z = -3 gives 6 - 3 = 3 with w = 3, hence 1.
    m.transformVector(Vector4(0, 0, -1, 1), &nearPoint);
    m.transformVector(Vector4(0, 0, -3, 1), &farPoint);
    EXPECT_NEAR(nearPoint.z / nearPoint.w, -1.0f, 1e-6f);
    EXPECT_NEAR(farPoint.z / farPoint.w, 1.0f, 1e-6f);
}

TEST(MathDeathTest, PerspectiveWithAnUndefinedTangent)
{
    Matrix m;
    // At 180 degrees the half angle is a right angle, where the tangent is undefined; the engine
    // prints the function and message and exits with code 255.
    EXPECT_EXIT(Matrix::createPerspective(180, 1, 1, 10, &m), ::testing::ExitedWithCode(255),
                engineMessage("gameplay::Matrix::createPerspective",
                              "Invalid field of view value (180) causes attempted calculation tan(1), which is undefined."));
}

TEST(Math, InvertAndMultiply)
{
    Matrix m;
    m.translate(1, 2, 3);
    m.rotate(axisAngle(0, 0, 1, 0.7f));
    m.scale(2, 3, 4);
    Matrix inverse = m;
    ASSERT_TRUE(inverse.invert());
    Matrix product;
    Matrix::multiply(m, inverse, &product);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(product.m[i], Matrix::identity().m[i], 1e-5f) << i;

    Matrix singular;
    // Zeroing m[4..6] zeroes the second column, so the determinant is zero; invert then reports
    // false and must leave every element as it was.
    singular.m[4] = singular.m[5] = singular.m[6] = 0;  // a zero column
    const Matrix before = singular;
    EXPECT_FALSE(singular.invert());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(singular.m[i], before.m[i]) << i;

    Matrix t = m;
    t.transpose();
    // Transposing swaps row and column, so element 1 (row 1, column 0) takes element 4 (row 0,
    // column 1).
    EXPECT_EQ(t.m[1], m.m[4]);
    EXPECT_EQ(t.m[12], m.m[3]);
    Matrix aliased = m;
    // m times its inverse is the identity, so m[0] becomes 1 and the translation m[12] becomes 0
    // even with dst sharing storage with an operand.
    Matrix::multiply(aliased, inverse, &aliased);  // dst may be an operand
    EXPECT_NEAR(aliased.m[0], 1.0f, 1e-5f);
    EXPECT_NEAR(aliased.m[12], 0.0f, 1e-5f);
}

TEST(Math, PostMultipliedTransforms)
{
    // this = this × T: the last transform applied is the first one a point meets.
    Matrix m;
    m.translate(10, 0, 0);
    m.scale(2, 2, 2);
    // The point is scaled first, (1,1,1) to (2,2,2), then translated by 10 in x.
    expectNear(transformed(m, Vector3(1, 1, 1)), 12, 2, 2);

    Matrix r;
    Matrix::createRotation(axisAngle(0, 0, 1, PI / 2), &r);
    expectNear(transformed(r, Vector3(1, 0, 0)), 0, 1, 0);
    Vector3 up, forward, translation;
    // Up and forward are the matrix's images of +y and -z: a quarter turn about z sends +y to (-1,
    // 0, 0) and leaves -z unchanged.
    r.getUpVector(&up);
    r.getForwardVector(&forward);
    expectNear(up, -1, 0, 0);
    expectNear(forward, 0, 0, -1);
    m.getTranslation(&translation);
    expectNear(translation, 10, 0, 0, 0);

    Matrix scaled = Matrix::identity();
    // Every one of the 16 elements is scaled, m[15] included.
    scaled.multiplyScalar(3);
    EXPECT_EQ(scaled.m[0], 3.0f);
    EXPECT_EQ(scaled.m[15], 3.0f);
}

TEST(Math, EachTransformMultipliesWhatIsAlreadyThere)
{
    // Two transforms in both orders, the second applied to a matrix that is
    // no longer the identity: the point meets the second one first.
    using Step = void (*)(Matrix&);
    const Step translate = [](Matrix& m) { m.translate(10, 0, 0); };
    const Step scaleBy2 = [](Matrix& m) { m.scale(2, 2, 2); };
    const Step scaleAxes = [](Matrix& m) { m.scale(Vector3(1, 2, 3)); };
    const Step quarterTurn = [](Matrix& m) { m.rotate(axisAngle(0, 0, 1, PI / 2)); };
    const struct {
        const char* what;
        Step first, second;
        float x, y, z;  // the image of (1, 1, 1)
    } cases[] = {
        {"scale then translate", scaleBy2, translate, 22, 2, 2},
        {"translate then scale", translate, scaleBy2, 12, 2, 2},
        {"rotate then translate", quarterTurn, translate, -1, 11, 1},
        {"translate then rotate", translate, quarterTurn, 9, 1, 1},
        {"scale then rotate", scaleAxes, quarterTurn, -1, 2, 3},
        {"rotate then scale", quarterTurn, scaleAxes, -2, 1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Matrix m;
        c.first(m);
        c.second(m);
        expectNear(transformed(m, Vector3(1, 1, 1)), c.x, c.y, c.z);
    }
}

TEST(Math, Decompose)
{
    // Angles that take each branch of the rotation extraction.
    const Quaternion rotations[] = {
        axisAngle(0, 0, 1, 0.5f), axisAngle(1, 0, 0, PI), axisAngle(0, 1, 0, PI), axisAngle(0, 0, 1, PI),
        axisAngle(0.6f, 0.8f, 0, 2.5f),
    };
    for (const Quaternion& q : rotations) {
        Matrix m;
        Matrix::createTranslation(Vector3(4, 5, 6), &m);
        m.rotate(q);
        m.scale(1, 2, 3);
        Vector3 scale, translation;
        Quaternion rotation;
        // The matrix is T·R·S, so scale, rotation and translation come back separately with the
        // scale still (1, 2, 3).
        ASSERT_TRUE(m.decompose(&scale, &rotation, &translation));
        expectNear(scale, 1, 2, 3);
        expectNear(translation, 4, 5, 6, 0);
        // q and -q are the same rotation.
        const float sign = (rotation.x * q.x + rotation.y * q.y + rotation.z * q.z + rotation.w * q.w) < 0 ? -1.0f : 1.0f;
        expectNear(Quaternion(sign * rotation.x, sign * rotation.y, sign * rotation.z, sign * rotation.w), q, 1e-5f);
    }

    Matrix flat;
    flat.scale(1, 0, 1);
    Quaternion rotation(1, 2, 3, 4);
    Vector3 scale;
    // A zero scale axis makes decompose fail, yet the scale is still written and the rotation is
    // left as (1, 2, 3, 4).
    EXPECT_FALSE(flat.decompose(&scale, &rotation, nullptr));
    expectNear(scale, 1, 0, 1, 0);
    EXPECT_EQ(rotation.x, 1.0f);  // no rotation produced
    // With no rotation asked for, the same matrix decomposes successfully.
    EXPECT_TRUE(flat.decompose(&scale, nullptr, nullptr));
}

TEST(Math, Slerp)
{
    const Quaternion q1 = axisAngle(0, 0, 1, 0.2f);
    const Quaternion q2 = axisAngle(0, 0, 1, 1.4f);
    Quaternion out;

    Quaternion::slerp(q1, q2, 0, &out);
    // The endpoints and equal inputs must come back bit for bit, not merely close.
    EXPECT_TRUE(out.x == q1.x && out.y == q1.y && out.z == q1.z && out.w == q1.w);
    Quaternion::slerp(q1, q2, 1, &out);
    EXPECT_TRUE(out.x == q2.x && out.y == q2.y && out.z == q2.z && out.w == q2.w);
    Quaternion::slerp(q1, q1, 0.3f, &out);
    EXPECT_TRUE(out.x == q1.x && out.y == q1.y && out.z == q1.z && out.w == q1.w);

    // Middle values: the approximation stays close to the true arc.
    for (float t : {0.25f, 0.5f, 0.75f}) {
        Quaternion::slerp(q1, q2, t, &out);
        // The expected angle runs linearly from 0.2 to 1.4 rad, for example 0.8 at t = 0.5.
        expectNear(out, axisAngle(0, 0, 1, 0.2f + 1.2f * t), 1e-4f);
        EXPECT_NEAR(out.x * out.x + out.y * out.y + out.z * out.z + out.w * out.w, 1.0f, 1e-4f);
    }

    // The shorter arc: -q2 is the same rotation and gives the same result.
    const Quaternion minusQ2(-q2.x, -q2.y, -q2.z, -q2.w);
    Quaternion viaMinus;
    Quaternion::slerp(q1, q2, 0.5f, &out);
    Quaternion::slerp(q1, minusQ2, 0.5f, &viaMinus);
    // Both results may be either sign of one rotation, so w decides the sign before comparing.
    const float sign = viaMinus.w * out.w < 0 ? -1.0f : 1.0f;
    expectNear(Quaternion(sign * viaMinus.x, sign * viaMinus.y, sign * viaMinus.z, sign * viaMinus.w), out, 1e-5f);

    Quaternion inPlace = q1;
    Quaternion::slerp(inPlace, q2, 0.5f, &inPlace);
    // Tolerance 0: writing into an input must give exactly the separate result.
    expectNear(inPlace, out, 0);
}

TEST(Math, PlanesAndRays)
{
    // The normal (0, 0, 2) and the distance 4 are both halved, giving normal (0, 0, 1) and
    // distance 2; points satisfy n·p + d = 0, so z = -2.
    Plane plane(Vector3(0, 0, 2), 4);  // z = -2
    expectNear(plane.getNormal(), 0, 0, 1, 0);
    EXPECT_EQ(plane.getDistance(), 2.0f);
    // A zero normal is kept as is and the distance is not divided.
    Plane degenerate(Vector3(0, 0, 0), 3);
    EXPECT_TRUE(degenerate.getNormal().isZero());
    EXPECT_EQ(degenerate.getDistance(), 3.0f);

    Ray ray(Vector3(0, 0, 5), Vector3(0, 0, -3));
    expectNear(ray.getDirection(), 0, 0, -1, 0);
    // The direction is normalized to (0, 0, -1); from z = 5 the plane at z = -2 is 7 away.
    EXPECT_FLOAT_EQ(ray.intersects(plane), 7.0f);
    ray.set(Vector3(1, 1, -2), Vector3(0, 0, -1));
    EXPECT_EQ(ray.intersects(plane), 0.0f);  // starts on the plane
    ray.set(Vector3(0, 0, 5), Vector3(1, 0, 0));
    EXPECT_EQ(ray.intersects(plane), -1.0f);  // parallel
    ray.set(Vector3(0, 0, 5), Vector3(0, 0, 1));
    EXPECT_EQ(ray.intersects(plane), -1.0f);  // pointing away
}

TEST(MathDeathTest, RayWithoutDirection)
{
    // A zero direction is fatal already in the constructor, through normalize.
    EXPECT_EXIT(Ray(Vector3(1, 2, 3), Vector3(0, 0, 0)), ::testing::ExitedWithCode(255),
                engineMessage("gameplay::Ray::normalize", "Invalid ray object; a ray's direction must be non-zero."));
}

TEST(Math, FrustumPlanes)
{
    const Frustum identity;
    // With the identity matrix the near plane has normal (0, 0, 1) and distance 1, so it lies at z
    // = -1.
    expectNear(identity.getNear().getNormal(), 0, 0, 1, 0);
    EXPECT_EQ(identity.getNear().getDistance(), 1.0f);
    expectNear(identity.getRight().getNormal(), -1, 0, 0, 0);

    Matrix projection;
    Matrix::createPerspective(90, 1, 1, 100, &projection);
    const Frustum frustum(projection);
    EXPECT_EQ(frustum.getMatrix().m[11], -1.0f);
    const Plane* planes[] = {&frustum.getNear(), &frustum.getFar(), &frustum.getBottom(),
                             &frustum.getTop(), &frustum.getLeft(), &frustum.getRight()};
    // The signed distance n·v + d is positive inside for every plane: all six normals face inward.
    const auto side = [](const Plane* p, const Vector3& v) { return p->getNormal().dot(v) + p->getDistance(); };
    for (const Plane* p : planes) {
        EXPECT_GT(side(p, Vector3(0, 0, -10)), 0.0f);  // inside
        EXPECT_NEAR(p->getNormal().length(), 1.0f, 1e-6f);
    }
    EXPECT_LT(side(&frustum.getNear(), Vector3(0, 0, -0.5f)), 0.0f);
    EXPECT_LT(side(&frustum.getFar(), Vector3(0, 0, -101)), 0.0f);
    // At depth 10 a 90° view with aspect 1 is 10 wide on each side, so x = -20 is outside the left
    // plane.
    EXPECT_LT(side(&frustum.getLeft(), Vector3(-20, 0, -10)), 0.0f);
    EXPECT_LT(side(&frustum.getTop(), Vector3(0, 20, -10)), 0.0f);
    // The near plane passes through the near distance, z = -1.
    EXPECT_NEAR(side(&frustum.getNear(), Vector3(0, 0, -1)), 0.0f, 1e-5f);
}
