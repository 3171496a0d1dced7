/*
 * These tests pin down the arithmetic of CMoveManager: points on timed moves, the easing curves
 * behind them, and movers driven by velocity. A table of cases runs through GetPoint, which
 * reports success even when there is no step to compute and then gives (0, 0). The remaining tests
 * call the linear, easing, friction and velocity parts directly.
 */
#include <gtest/gtest.h>

#include <climits>

#include "effects/MoveManager.h"

namespace {

struct PointCase {
    LONG t, T, x0, y0, x1, y1;
    DWORD modeX, modeY;
    LONG x, y;
};

class MoveManagerPoint : public ::testing::TestWithParam<PointCase> {};

TEST_P(MoveManagerPoint, GivesThePointOfTheStep)
{
    const PointCase& c = GetParam();
    CMoveManager m;
    // Starting at (-1, -1) proves that GetPoint writes the point itself in the cases that expect
    // (0, 0).
    POINT p{-1, -1};
    EXPECT_EQ(m.GetPoint(&p, c.t, c.T, c.x0, c.y0, c.x1, c.y1, c.modeX, c.modeY), 1u);
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
}

// Halfway through 100, ease-in covers 100 * 0.5 * 0.5 = 25 and ease-out the mirrored 75. In the
// last row the distance is 4000000000, more than a 32-bit LONG holds.
INSTANTIATE_TEST_SUITE_P(
    Cases, MoveManagerPoint,
    ::testing::Values(PointCase{5, 10, 0, 0, 100, 50, kMoveLinear, kMoveLinear, 50, 25},
                      PointCase{5, 10, 0, 0, 100, 50, kMoveEaseIn, kMoveLinear, 25, 25},
                      PointCase{5, 10, 0, 0, 100, 50, kMoveEaseOut, kMoveLinear, 75, 25},
                      PointCase{3, 10, 100, 0, 0, 0, kMoveEaseIn, kMoveLinear, 91, 0},   // 100 - 9, truncated
                      PointCase{1, 2, 0, 0, -7, 7, kMoveLinear, kMoveLinear, -3, 3},     // toward zero
                      PointCase{10, 10, 0, 0, 100, 50, kMoveLinear, kMoveLinear, 0, 0},  // the end: caller's
                      PointCase{11, 10, 5, 5, 100, 50, kMoveEaseOut, kMoveEaseIn, 0, 0},
                      PointCase{0, 0, 5, 5, 100, 50, kMoveLinear, kMoveLinear, 0, 0},    // no steps at all
                      PointCase{5, 10, 0, 0, 100, 50, 7, 9, 50, 25},                    // unknown: linear
                      // A long move across the whole range does not overflow.
                      PointCase{50000, 100000, -2000000000, 0, 2000000000, 0, kMoveLinear, kMoveLinear, 0, 0}));

TEST(MoveManager, LinearPointTruncatesTowardZero)
{
    CMoveManager m;
    POINT p{};
    m.GetLinearPoint(&p, 1, 2, 0, 0, -7, 7);
    EXPECT_EQ(p.x, -3);
    EXPECT_EQ(p.y, 3);
    m.GetLinearPoint(&p, 2, 2, 0, 0, -7, 7);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
}

// Step 12 of 10 must count as the end: carried on past it, the ease-out curve would turn back to
// -76.8.
TEST(MoveManager, CurvesReachTheDistanceAtTheEnd)
{
    EXPECT_DOUBLE_EQ(CMoveManager::EaseIn(10, 10, 80), 80.0);
    EXPECT_DOUBLE_EQ(CMoveManager::EaseOut(12, 10, -80), -80.0);
    EXPECT_DOUBLE_EQ(CMoveManager::EaseIn(2, 4, 80), 20.0);
    EXPECT_DOUBLE_EQ(CMoveManager::EaseOut(2, 4, 80), 60.0);
}

// A speed of 1.05 loses 0.1, falls below 1 and becomes 0, while one that is already below 1, such
// as 0.7, is left alone.
TEST(MoveManager, FrictionSlowsWholeSpeedsOnly)
{
    const struct {
        double in, out;
    } cases[] = {{2.5, 2.4}, {1.05, 0.0}, {0.7, 0.7}, {-1.5, -1.4}, {-1.05, 0.0}, {-0.3, -0.3}, {0.0, 0.0}};
    for (const auto& c : cases) EXPECT_NEAR(CMoveManager::ApplyFriction(c.in), c.out, 1e-12) << c.in;
}

TEST(MoveManager, VelocityStepMovesThenSlowsTheFlaggedComponent)
{
    // The position moves by the old speed first, 20 - 2.5 = 17.5, and only then does vy drop to
    // -2.4. vx keeps its 3.0 because frictionX is not set.
    CMoveManager m;
    SMover mover{};
    mover.frictionY = 1;
    EXPECT_EQ(m.VelocityInit(&mover, 10, 20, 3.0, -2.5), 1u);
    EXPECT_EQ(mover.on, 1u);
    EXPECT_EQ(mover.frictionY, 1u);  // kept
    m.VelocityStep(&mover);
    EXPECT_DOUBLE_EQ(mover.x, 13.0);
    EXPECT_DOUBLE_EQ(mover.y, 17.5);
    EXPECT_DOUBLE_EQ(mover.vx, 3.0);
    EXPECT_NEAR(mover.vy, -2.4, 1e-12);
}

}  // namespace
