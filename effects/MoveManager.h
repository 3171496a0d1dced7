// Points between two points by a step count, per axis linear, ease-in or
// ease-out, for the moves, rate changes and fades of the game screen's
// slots; and a velocity mover with friction for the effect objects. A game
// task by construction that is never started: its owner calls it directly.
#pragma once

#include "game/GameTask.h"
#include "platform/types.h"

// Timing of one axis.
enum : DWORD { kMoveLinear = 0, kMoveEaseIn = 1, kMoveEaseOut = 2 };

struct SMover {
    DWORD on;
    double x;
    double y;
    double vx;  // per step
    double vy;
    DWORD frictionX;  // 1: slowed every step
    DWORD frictionY;
};

class CMoveManager : public CGameTask {
public:
    CMoveManager();

    // While t < T the point at step t of T from (x0, y0) to (x1, y1), each
    // axis by its mode (an unknown mode is linear); (0, 0) once t reaches T,
    // where the caller takes the end point itself. 1.
    DWORD GetPoint(POINT* out, LONG t, LONG T, LONG x0, LONG y0, LONG x1, LONG y1, DWORD modeX, DWORD modeY) const;
    DWORD GetLinearPoint(POINT* out, LONG t, LONG T, LONG x0, LONG y0, LONG x1, LONG y1) const;
    // The offset along a distance d at step t of T; d once t reaches T.
    static double EaseIn(LONG t, LONG T, LONG d);
    static double EaseOut(LONG t, LONG T, LONG d);

    // Position and velocity; the friction flags stay as they are. 1.
    DWORD VelocityInit(SMover* mover, LONG x, LONG y, double vx, double vy) const;
    // One step of the position, then friction on the flagged components. 1.
    DWORD VelocityStep(SMover* mover) const;
    // Takes 0.1 off a speed of 1 or more (either sign) and stops it once its
    // whole part is gone; slower speeds are kept as they are.
    static double ApplyFriction(double v);
};
