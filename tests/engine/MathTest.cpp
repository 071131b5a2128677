// Value types: moving towards targets, single-precision facts, rotations and
// the inverse used to keep world placements.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Math.h"

namespace {

using engine::Matrix4;
using engine::Vector3;

// Checks the vector, matrix and colour types against results worked out by hand. Exact comparison
// is used where callers may depend on equality or where no rounding can occur, and this
// per-component tolerance where trigonometry or chained products round. Tables of cases feed the
// tests for moving and for rotation, and the remaining tests fix the limits, the matrix layout and
// the fallback for a matrix without an inverse.
void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

struct MoveCase {
    const char* name;
    Vector3 from, to;
    // Must be above zero in this table, since the test divides the distance by it.
    float step;
};

class EngineMoveTowards : public ::testing::TestWithParam<MoveCase> {};

TEST_P(EngineMoveTowards, LandsExactlyOnTheTargetOnceWithinReach) {
    const MoveCase& c = GetParam();
    Vector3 p = c.from;
    const float distance = Vector3::Distance(c.from, c.to);
    // For the distance 5 with a step of 5 this is 1, and for distance 3 with a step of 10 it is
    // ceil(0.3) = 1. Rounding along the way may cost one more hop, which the limit below allows
    // for.
    const int needed = static_cast<int>(std::ceil(distance / c.step));
    int steps = 0;
    // The bound ends the loop if the target is never hit exactly, so that a faulty result fails
    // the check below and does not hang the test.
    while (!(p == c.to) && steps < needed + 2) {
        const Vector3 next = Vector3::MoveTowards(p, c.to, c.step);
        // The last hop covers only what is left and may be shorter than a step, so it is exempt
        // from the length check.
        if (!(next == c.to)) {
            EXPECT_NEAR(Vector3::Distance(p, next), c.step, 1e-4f) << "a full step while out of reach";
        }
        p = next;
        ++steps;
    }
    EXPECT_EQ(p, c.to) << "exactly, so that callers may compare for equality";
    EXPECT_LE(steps, needed + 1);
    // Starting on the target makes the distance zero, where normalising the direction would divide
    // by zero. The result has to be the target itself.
    EXPECT_EQ(Vector3::MoveTowards(c.to, c.to, c.step), c.to);
}

INSTANTIATE_TEST_SUITE_P(
    EngineMoves, EngineMoveTowards,
    ::testing::Values(MoveCase{"OneHop", {0, 0, 0}, {0, 0, 1.2f}, 0.1f},
                      MoveCase{"Diagonal", {0.3f, 1.0f, -2.0f}, {-16.800001f, 0.0f, 7.3f}, 0.37f},
                      MoveCase{"FarAwayTinySteps", {1000.0f, 0, 1000.0f}, {1000.1f, 0, 1000.1f}, 0.003f},
                      MoveCase{"StepLargerThanTheDistance", {0, 0, 0}, {1, 2, 2}, 10.0f},
                      MoveCase{"StepEqualToTheDistance", {0, 0, 0}, {0, 3, 4}, 5.0f}),
    [](const ::testing::TestParamInfo<MoveCase>& p) { return std::string(p.param.name); });

TEST(EngineMath, ZeroStepStaysAndNegativeStepMovesAway) {
    const Vector3 from{0, 0, 0}, to{0, 0, 2};
    EXPECT_EQ(Vector3::MoveTowards(from, to, 0.0f), from);
    // A negative step is not limited to zero: from z = 0 with the target at z = 2, a step of -1
    // ends at z = -1.
    ExpectNear(Vector3::MoveTowards(from, to, -1.0f), {0, 0, -1});
}

TEST(EngineMath, SinglePrecisionArithmeticAsTheGameUsesIt) {
    // Through volatile so that the arithmetic happens at run time, in the
    // build's own floating-point mode (an excess-precision or fast-math build
    // would break these).
    volatile float rows = -14.0f;
    volatile float rowDepth = 1.2f;
    // 1.2f is slightly more than 1.2, and fourteen times that excess tips the product to the float
    // next to -16.8f, about 0.0000019 away. Code comparing positions must use the computed value,
    // not the rounded decimal.
    const float shift = rows * rowDepth;
    EXPECT_EQ(shift, -16.800001f);
    EXPECT_NE(shift, -16.8f);

    volatile float tenth = 0.1f;
    float sum = 0.0f;
    for (int i = 0; i < 10; ++i) sum += tenth;
    EXPECT_NE(sum, 1.0f);
    EXPECT_EQ(sum, 1.0000001f);
}

TEST(EngineMath, LerpLimitsItsParameter) {
    const Vector3 a{0, 0, 0}, b{2, 4, -6};
    // Without the limit, -1 would give (-2, -4, 6) and 2 would give (4, 8, -12).
    EXPECT_EQ(Vector3::Lerp(a, b, -1.0f), a);
    EXPECT_EQ(Vector3::Lerp(a, b, 2.0f), b);
    EXPECT_EQ(Vector3::Lerp(a, b, 0.5f), (Vector3{1, 2, -3}));
}

struct EulerCase {
    const char* name;
    Vector3 degrees;
    Vector3 in, out;
};

class EngineEuler : public ::testing::TestWithParam<EulerCase> {};

TEST_P(EngineEuler, RotatesZThenXThenY) {
    const EulerCase& c = GetParam();
    ExpectNear(Matrix4::RotationEuler(c.degrees).MultiplyVector(c.in), c.out);
}

// ZBeforeX tells the order apart: Z takes (1, 0, 0) to (0, 1, 0), and X then takes that to (0, 0,
// 1). With X first, the vector would stay put and then end at (0, 1, 0).
INSTANTIATE_TEST_SUITE_P(
    EngineRotations, EngineEuler,
    ::testing::Values(
        // (90, 0, 0) lays a picture from the XY plane onto the ground: +y goes to +z.
        EulerCase{"XQuarterTakesUpToForward", {90, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        EulerCase{"XQuarterTakesForwardToDown", {90, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        EulerCase{"XQuarterKeepsRight", {90, 0, 0}, {1, 0, 0}, {1, 0, 0}},
        EulerCase{"YQuarterTakesForwardToRight", {0, 90, 0}, {0, 0, 1}, {1, 0, 0}},
        EulerCase{"ZQuarterTakesRightToUp", {0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
        // Z first, then X, then Y: the laid-down picture then turns round the vertical.
        EulerCase{"FlatThenTurned", {90, 90, 0}, {0, 1, 0}, {1, 0, 0}},
        EulerCase{"ZBeforeX", {90, 0, 90}, {1, 0, 0}, {0, 0, 1}},
        EulerCase{"Half", {0, 180, 0}, {1, 2, 3}, {-1, 2, -3}}),
    [](const ::testing::TestParamInfo<EulerCase>& p) { return std::string(p.param.name); });

TEST(EngineMath, InverseAffineUndoesTranslationRotationAndScale) {
    // Unequal scales matter here: with a scale of 1 the transposed rotation would already be the
    // inverse, and a missing division by the scale would go unnoticed.
    const Matrix4 m = Matrix4::TRS({1, -2, 3}, {30, 45, 60}, {2, 0.5f, 3});
    const Matrix4 inv = m.InverseAffine();
    const Matrix4 id = m * inv;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(id.At(r, c), r == c ? 1.0f : 0.0f, 1e-5f) << r << "," << c;
    }
    for (const Vector3 p : {Vector3{0, 0, 0}, Vector3{1, 2, 3}, Vector3{-7, 0.5f, 12}}) {
        ExpectNear(inv.MultiplyPoint(m.MultiplyPoint(p)), p, 1e-4f);
    }
    // Directions ignore the translation.
    ExpectNear(Matrix4::Translation({5, 5, 5}).MultiplyVector({1, 2, 3}), {1, 2, 3});
}

TEST(EngineMath, SingularMatrixInvertsToIdentity) {
    // A scale of 0 flattens y, so no inverse exists. Callers get the exact identity, free of
    // infinities, but going there and back does not restore a point.
    const Matrix4 flat = Matrix4::Scale({1, 0, 1});
    const Matrix4 inv = flat.InverseAffine();
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) EXPECT_EQ(inv.At(r, c), r == c ? 1.0f : 0.0f);
    }
}

TEST(EngineMath, MatricesAreColumnMajorWithTheTranslationInTheLastColumn) {
    const Matrix4 t = Matrix4::Translation({4, 5, 6});
    // Element (r, c) is stored at m[c * 4 + r], so row 0 of column 3 is m[12]. Code that fills or
    // uploads the array directly depends on this.
    EXPECT_EQ(t.m[12], 4.0f);
    EXPECT_EQ(t.m[13], 5.0f);
    EXPECT_EQ(t.m[14], 6.0f);
    EXPECT_EQ(t.At(0, 3), 4.0f);
    ExpectNear(t.MultiplyPoint({1, 1, 1}), {5, 6, 7});
}

TEST(EngineMath, ColoursFromHexLiterals) {
    // The bytes read red, green, blue from the top: FF is 255 / 255 = 1, 80 is 128 / 255, and 00
    // is 0. Alpha is not part of the literal and comes from the second argument.
    const engine::Color c = engine::Color::Hex(0xFF8000, 0.5f);
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_FLOAT_EQ(c.g, 128.0f / 255.0f);
    EXPECT_EQ(c.b, 0.0f);
    EXPECT_EQ(c.a, 0.5f);
}

}  // namespace
