/*
 * Computes points along a move from a step count and advances free-moving objects by their
 * velocity. GetPoint works out each axis on its own through Along, which picks the curve; EaseIn
 * and EaseOut give the same curves for a single distance, without truncation. VelocityInit and
 * VelocityStep keep their state in the caller's SMover.
 */
#include "effects/MoveManager.h"

#include <cmath>
#include <cstdint>

CMoveManager::CMoveManager()
{
    CNamedObject::m_name = "CMoveManager";
    SetName("CMoveManager::【移動管理クラス】");
}

// Products and quotients in 64 bits and doubles, so that a long move over a
// long distance does not overflow.
namespace {

// Quadratic from rest: with T = 10 and d = 100, step 5 gives 25.
double EaseInOf(LONG t, LONG T, double d) { return d / (static_cast<double>(T) * T) * (static_cast<double>(t) * t); }

// The mirror image, d less the ease-in of the steps left: T = 10, d = 100, step 5 gives 75.
double EaseOutOf(LONG t, LONG T, double d)
{
    const double rest = static_cast<double>(T) - t;
    return d - d / (static_cast<double>(T) * T) * (rest * rest);
}

// One axis at step t of T (0 <= t < T); the offset truncated toward zero.
LONG Along(LONG t, LONG T, LONG from, LONG to, DWORD mode)
{
    const std::int64_t d = static_cast<std::int64_t>(to) - from;
    std::int64_t offset;
    switch (mode) {
    case kMoveEaseIn: offset = static_cast<std::int64_t>(EaseInOf(t, T, static_cast<double>(d))); break;
    case kMoveEaseOut: offset = static_cast<std::int64_t>(EaseOutOf(t, T, static_cast<double>(d))); break;
    default: offset = d * t / T; break;
    }
    return static_cast<LONG>(from + offset);
}

}  // namespace

DWORD CMoveManager::GetPoint(POINT* out, LONG t, LONG T, LONG x0, LONG y0, LONG x1, LONG y1, DWORD modeX,
                             DWORD modeY) const
{
    if (!out) return 0;
    // Also keeps a zero T out of the divisions in Along.
    if (t >= T || T <= 0) {
        *out = POINT{0, 0};
        return 1;
    }
    out->x = Along(t, T, x0, x1, modeX);
    out->y = Along(t, T, y0, y1, modeY);
    return 1;
}

DWORD CMoveManager::GetLinearPoint(POINT* out, LONG t, LONG T, LONG x0, LONG y0, LONG x1, LONG y1) const
{
    return GetPoint(out, t, T, x0, y0, x1, y1, kMoveLinear, kMoveLinear);
}

double CMoveManager::EaseIn(LONG t, LONG T, LONG d)
{
    if (t >= T || T <= 0) return d;
    return EaseInOf(t, T, d);
}

double CMoveManager::EaseOut(LONG t, LONG T, LONG d)
{
    if (t >= T || T <= 0) return d;
    return EaseOutOf(t, T, d);
}

DWORD CMoveManager::VelocityInit(SMover* mover, LONG x, LONG y, double vx, double vy) const
{
    if (!mover) return 0;
    mover->on = 1;
    mover->x = x;
    mover->y = y;
    mover->vx = vx;
    mover->vy = vy;
    return 1;
}

DWORD CMoveManager::VelocityStep(SMover* mover) const
{
    if (!mover) return 0;
    mover->x += mover->vx;
    mover->y += mover->vy;
    // Friction comes after the move, so the reduced speed takes effect at the next step.
    if (mover->frictionX == 1) mover->vx = ApplyFriction(mover->vx);
    if (mover->frictionY == 1) mover->vy = ApplyFriction(mover->vy);
    return 1;
}

double CMoveManager::ApplyFriction(double v)
{
    // 3.0 becomes 2.9, while 1.05 becomes 0.95, whose whole part is 0, and so stops. A 0.95 passed
    // in comes back unchanged.
    const double whole = std::trunc(v);
    if (whole > 0) {
        v -= 0.1;
        return std::trunc(v) <= 0 ? 0.0 : v;
    }
    if (whole < 0) {
        v += 0.1;
        return std::trunc(v) >= 0 ? 0.0 : v;
    }
    return v;
}
