// The records of the game screen's image slots (background and characters)
// and zoom slots (magnified views of a region of the composed scene), with
// the motions that run on them frame by frame, and the slot operations.
// Every operation takes the slot record and does nothing (0) for a null one.
#pragma once

#include <memory>

#include "game/ObjectSurface.h"
#include "platform/types.h"

class CDirectDrawSurface;

struct SImageMove {
    LONG startX;
    LONG startY;
    LONG endX;
    LONG endY;
    LONG frame;
    LONG count;
    DWORD active;
    DWORD easeX;  // 0 linear, 1 ease-in, 2 ease-out
    DWORD easeY;
};

struct SImageFade {
    LONG start;
    LONG end;
    LONG frame;
    LONG count;
    DWORD active;
};

enum : DWORD { kShakeRandom = 0, kShakeWave = 1 };

struct SImageShake {
    LONG amplitudeX;
    LONG amplitudeY;
    LONG finalX;
    LONG finalY;
    double phaseX;
    double phaseY;
    double phaseStepX;
    double phaseStepY;
    LONG frame;
    LONG count;
    DWORD active;
    DWORD kind;
};

struct SImageRate {
    LONG start;
    LONG end;
    LONG frame;
    LONG count;
    DWORD active;
    DWORD ease;
};

enum : DWORD { kRotateOff = 0, kRotateLeft = 1, kRotateRight = 2, kRotatePendulum = 3 };
inline constexpr LONG kRotateImageCentre = -1024;

// Save files store it as it stands.
struct SImageRotation {
    DWORD kind;
    double step;  // degrees per frame; the pendulum's phase step
    LONG amplitude;
    double phase;
    double angle;  // degrees, 0 to 360
    LONG centreX;  // kRotateImageCentre: the image's centre
    LONG centreY;
};
static_assert(sizeof(SImageRotation) == 48);

enum : DWORD { kSlotPlain = 0, kSlotParts = 1, kSlotRotation = 2 };

class CImageSlot {
public:
    DWORD word0;  // cleared on init
    DWORD visible;
    DWORD effectInUse;
    LONG x;
    LONG y;
    LONG shakeX;
    LONG shakeY;
    LONG opacity;  // while a fade runs
    LONG order;    // 0 to n - 1
    DWORD mode;
    std::unique_ptr<CObjectSurface> object;
    SEffectRecord effect;
    SImageMove move;
    SImageFade fade;
    SImageShake shake;
    SImageRate rate;
    SImageRotation rotation;
};

// The four moves of a zoom slot.
enum : int { kZoomSrcPos = 0, kZoomDstPos = 1, kZoomSrcSize = 2, kZoomDstSize = 3, kZoomMoveCount = 4 };

class CZoomSlot {
public:
    DWORD inUse;
    DWORD visible;
    DWORD word2;
    LONG dstX;
    LONG dstY;
    LONG dstW;
    LONG dstH;
    LONG srcX;  // in the scene surface
    LONG srcY;
    LONG srcW;
    LONG srcH;
    LONG opacity;
    std::unique_ptr<CObjectSurface> object;
    SEffectRecord effect;  // tint and nega-posi; no command sets it
    SImageMove moves[kZoomMoveCount];
    SImageFade fade;
};

// ---- image slots ----

// Clears the object, the first word, visible, mode, position, tint and
// overlay, rate 100, the eye and the parts. The reverse, grey and nega-posi
// flags are kept for the next image loaded into the slot.
DWORD ImageSlotInit(CImageSlot* slot);
// Init, then the image as the base; no effect surface in use. 1 loaded.
DWORD ImageSlotLoad(CImageSlot* slot, const char* file);
// Init, then the parts list. 1 loaded.
DWORD ImageSlotLoadParts(CImageSlot* slot, const char* csv);
// Effect surface 0 made again from the slot's effect record, or none in use
// when the record is empty.
DWORD ImageSlotApplyEffect(CImageSlot* slot);
DWORD ImageSlotSetVisible(CImageSlot* slot, DWORD flag);
DWORD ImageSlotSetPos(CImageSlot* slot, LONG x, LONG y);
DWORD ImageSlotSetMode(CImageSlot* slot, DWORD mode);
DWORD ImageSlotSetRate(CImageSlot* slot, LONG rate);
DWORD ImageSlotSetOrder(CImageSlot* slot, LONG order);
// Tint level and colour, each clamped to 0-255.
DWORD ImageSlotSetTint(CImageSlot* slot, LONG level, LONG red, LONG green, LONG blue);
DWORD ImageSlotSetOverlay(CImageSlot* slot, const char* name, LONG x, LONG y);
DWORD ImageSlotRemoveOverlay(CImageSlot* slot);
// Kind off puts the slot back to plain mode, any other kind to rotation
// mode. Restart: the pendulum from phase 0 and angle 0, the turns from the
// amplitude; otherwise the angle is kept.
DWORD ImageSlotSetRotation(CImageSlot* slot, DWORD kind, double step, LONG amplitude, LONG centreX, LONG centreY,
                           DWORD restart);
// One frame of the rotation; the angle stays within 0 to 360 whatever the
// step and amplitude.
DWORD ImageSlotStepRotation(CImageSlot* slot);
// The rotation's angle in the blit's units (1024 to the turn), 0 to 1023.
LONG ImageSlotAngleUnits(const CImageSlot* slot);
DWORD ImageSlotLoadEye(CImageSlot* slot, const char* name, LONG x, LONG y);
DWORD ImageSlotStopEye(CImageSlot* slot);
// Draws the slot for the composition (the rotation steps here). 1 when it
// drew.
DWORD ImageSlotDraw(CImageSlot* slot, CDirectDrawSurface* target);
// 1 while a move, fade, shake, rate motion, rotation, scroll or parts
// animation runs.
DWORD ImageSlotIsBusy(const CImageSlot* slot);
// Width and height of the slot's base image (0 without one).
DWORD ImageSlotGetSize(const CImageSlot* slot, LONG* w, LONG* h);

// ---- zoom slots ----

// In use, the rest cleared: effect record, both rectangles, visible and
// the third word.
DWORD ZoomSlotInit(CZoomSlot* slot);
DWORD ZoomSlotSetDst(CZoomSlot* slot, LONG x, LONG y, LONG w, LONG h);
// 0 and nothing changed for a rectangle of no size.
DWORD ZoomSlotSetSrc(CZoomSlot* slot, LONG x, LONG y, LONG w, LONG h);
