/*
 * Keeps the state of image and zoom slots and draws the image slots. Most setters only store
 * values in the record; rate and eye go to the slot's object, which is made when first needed. A
 * new tint or overlay shows only after ImageSlotApplyEffect has composed it into effect surface 0.
 * Both loaders start with ImageSlotInit, so position, mode, tint and visibility must be set after
 * loading. ImageSlotDraw then chooses base, effect, parts or rotation by the mode.
 */
#include "game/ImageSlot.h"

#include <algorithm>
#include <cmath>

#include "engine/DirectDrawSurface.h"
#include "game/ScriptParser.h"

namespace {

CObjectSurface& ObjectOf(CImageSlot* slot)
{
    if (!slot->object) slot->object = std::make_unique<CObjectSurface>();
    return *slot->object;
}

BYTE ToByte(LONG v) { return static_cast<BYTE>(std::clamp<LONG>(v, 0, 255)); }

// Into 0 to 360: a step or amplitude of a turn or more, or a negative one,
// must not leave the range, whose angle indexes the blit's tables.
double WrapAngle(double angle)
{
    // The remainder of an infinity is not a number, so such angles become 0 here.
    if (!std::isfinite(angle)) return 0.0;
    angle = std::fmod(angle, 360.0);
    // fmod keeps the sign: 730 gives 10, but -30 stays -30 and becomes 330.
    if (angle < 0) angle += 360.0;
    // A tiny negative angle plus 360 can round to exactly 360, which is outside the range.
    return angle >= 360.0 ? 0.0 : angle;
}

// The pendulum's phase runs once round a circle.
constexpr double kPendulumTurn = 6.27;

}  // namespace

// Order, opacity, shake offsets, the rotation record and running motions are not touched.
DWORD ImageSlotInit(CImageSlot* slot)
{
    if (!slot) return 0;
    CObjectSurface& object = ObjectOf(slot);
    object.Clear();
    slot->word0 = 0;
    slot->visible = 0;
    slot->mode = kSlotPlain;
    slot->x = 0;
    slot->y = 0;
    slot->effect.tintLevel = slot->effect.tintRed = slot->effect.tintGreen = slot->effect.tintBlue = 0;
    object.SetRate(100);
    slot->effect.overlay[0] = '\0';
    slot->effect.overlayX = slot->effect.overlayY = 0;
    // Flags kept in the record can leave it non-empty, so effectInUse is worked out again, not
    // just cleared.
    ImageSlotApplyEffect(slot);
    object.StopEye();
    object.FreeParts();
    return 1;
}

DWORD ImageSlotLoad(CImageSlot* slot, const char* file)
{
    if (!slot) return 0;
    ImageSlotInit(slot);
    const DWORD loaded = slot->object->LoadBase(file);
    // Init may have composed an effect from kept flags; the new image is drawn from its base until
    // ImageSlotApplyEffect is called again.
    slot->effectInUse = 0;
    return loaded;
}

DWORD ImageSlotLoadParts(CImageSlot* slot, const char* csv)
{
    if (!slot) return 0;
    ImageSlotInit(slot);
    // Init has left the slot in plain mode; the parts are drawn only once the mode is set to
    // kSlotParts.
    return slot->object->LoadParts(csv);
}

DWORD ImageSlotApplyEffect(CImageSlot* slot)
{
    if (!slot) return 0;
    if (slot->effect.IsEmpty()) {
        slot->effectInUse = 0;
        return 1;
    }
    CObjectSurface& object = ObjectOf(slot);
    object.AllocEffects(1);
    // When composing gives 0, drawing falls back to the base image, and the call still answers 1.
    slot->effectInUse = object.ComposePart(0, slot->effect);
    return 1;
}

DWORD ImageSlotSetVisible(CImageSlot* slot, DWORD flag)
{
    if (!slot) return 0;
    slot->visible = flag ? 1 : 0;
    return 1;
}

DWORD ImageSlotSetPos(CImageSlot* slot, LONG x, LONG y)
{
    if (!slot) return 0;
    slot->x = x;
    slot->y = y;
    return 1;
}

DWORD ImageSlotSetMode(CImageSlot* slot, DWORD mode)
{
    if (!slot) return 0;
    slot->mode = mode;
    return 1;
}

DWORD ImageSlotSetRate(CImageSlot* slot, LONG rate)
{
    if (!slot) return 0;
    ObjectOf(slot).SetRate(rate);
    return 1;
}

DWORD ImageSlotSetOrder(CImageSlot* slot, LONG order)
{
    if (!slot) return 0;
    slot->order = order;
    return 1;
}

DWORD ImageSlotSetTint(CImageSlot* slot, LONG level, LONG red, LONG green, LONG blue)
{
    if (!slot) return 0;
    slot->effect.tintLevel = ToByte(level);
    slot->effect.tintRed = ToByte(red);
    slot->effect.tintGreen = ToByte(green);
    slot->effect.tintBlue = ToByte(blue);
    return 1;
}

DWORD ImageSlotSetOverlay(CImageSlot* slot, const char* name, LONG x, LONG y)
{
    if (!slot) return 0;
    // A null name gives an empty overlay.
    CopyBounded(slot->effect.overlay, sizeof slot->effect.overlay, name ? name : "");
    slot->effect.overlayX = x;
    slot->effect.overlayY = y;
    return 1;
}

DWORD ImageSlotRemoveOverlay(CImageSlot* slot)
{
    if (!slot) return 0;
    slot->effect.overlay[0] = '\0';
    slot->effect.overlayX = slot->effect.overlayY = 0;
    return 1;
}

DWORD ImageSlotSetRotation(CImageSlot* slot, DWORD kind, double step, LONG amplitude, LONG centreX, LONG centreY,
                           DWORD restart)
{
    if (!slot) return 0;
    SImageRotation& r = slot->rotation;
    // An unknown kind counts as off.
    r.kind = kind <= kRotatePendulum ? kind : kRotateOff;
    r.step = std::isfinite(step) ? step : 0.0;
    r.amplitude = amplitude;
    r.centreX = centreX;
    r.centreY = centreY;
    if (restart) {
        if (r.kind == kRotatePendulum) {
            r.phase = 0.0;
            r.angle = 0.0;
        } else {
            // An amplitude of 450 starts the turn at 90 degrees.
            r.angle = WrapAngle(amplitude);
        }
    }
    // This replaces parts mode as well, even when the kind is off.
    slot->mode = r.kind == kRotateOff ? kSlotPlain : kSlotRotation;
    return 1;
}

DWORD ImageSlotStepRotation(CImageSlot* slot)
{
    if (!slot) return 0;
    SImageRotation& r = slot->rotation;
    switch (r.kind) {
    case kRotateLeft: r.angle -= r.step; break;
    case kRotateRight: r.angle += r.step; break;
    case kRotatePendulum:
        r.phase += r.step;
        // The phase starts again from 0 without carrying the rest over: with a step of 0.1 it
        // climbs to 6.2, and the next step gives 0.
        if (r.phase >= kPendulumTurn || !std::isfinite(r.phase)) r.phase = 0.0;
        r.angle = std::sin(r.phase) * r.amplitude;
        break;
    default: return 0;
    }
    // The left half of a swing is negative until here: amplitude 30 at its lowest gives -30,
    // stored as 330.
    r.angle = WrapAngle(r.angle);
    return 1;
}

LONG ImageSlotAngleUnits(const CImageSlot* slot)
{
    if (!slot) return 0;
    // 90 degrees gives 256; 359.9 gives 1023.7, cut to 1023.
    const LONG units = static_cast<LONG>(WrapAngle(slot->rotation.angle) * 1024.0 / 360.0);
    return std::clamp<LONG>(units, 0, 1023);
}

DWORD ImageSlotLoadEye(CImageSlot* slot, const char* name, LONG x, LONG y)
{
    if (!slot) return 0;
    return ObjectOf(slot).LoadEye(name, x, y);
}

DWORD ImageSlotStopEye(CImageSlot* slot)
{
    if (!slot) return 0;
    ObjectOf(slot).StopEye();
    return 1;
}

DWORD ImageSlotDraw(CImageSlot* slot, CDirectDrawSurface* target)
{
    if (!slot || !target || !slot->object) return 0;
    LONG opacity = 255;
    // A running fade overrides the visible flag, so a hidden slot can still be seen fading.
    if (slot->fade.active)
        opacity = slot->opacity;
    else if (!slot->visible)
        return 0;
    CObjectSurface& object = *slot->object;
    // The shake is added for drawing only; the stored position stays put.
    const LONG x = slot->x + slot->shakeX, y = slot->y + slot->shakeY;
    switch (slot->mode) {
    case kSlotPlain:
        return slot->effectInUse ? object.DrawEffect(target, 0, x, y, opacity) : object.DrawBase(target, x, y, opacity);
    case kSlotParts: return object.DrawParts(target, x, y, opacity);
    case kSlotRotation: {
        // Each draw is one step, so drawing a slot twice in a frame would double its speed. The
        // angle moves on even without an image.
        ImageSlotStepRotation(slot);
        CDirectDrawSurface* base = object.GetBaseSurface();
        if (!CObjectSurface::HasImage(base)) return 0;
        target->RotateAlphaBlt(x, y, *base, 0, 0, base->GetWidth(), base->GetHeight(), ImageSlotAngleUnits(slot),
                               1024.0f, slot->rotation.centreX, slot->rotation.centreY);
        return 1;
    }
    default: return 0;
    }
}

DWORD ImageSlotIsBusy(const CImageSlot* slot)
{
    if (!slot) return 0;
    if (slot->move.active || slot->fade.active || slot->shake.active || slot->rate.active) return 1;
    // A rotation has no end of its own, so the slot stays busy until the kind or the mode changes.
    if (slot->mode == kSlotRotation && slot->rotation.kind != kRotateOff) return 1;
    return slot->object && slot->object->IsBusy() ? 1 : 0;
}

DWORD ImageSlotGetSize(const CImageSlot* slot, LONG* w, LONG* h)
{
    LONG width = 0, height = 0;
    if (slot && slot->object && CObjectSurface::HasImage(slot->object->GetBaseSurface())) {
        width = slot->object->GetBaseSurface()->GetWidth();
        height = slot->object->GetBaseSurface()->GetHeight();
    }
    if (w) *w = width;
    if (h) *h = height;
    // The answer tells only that there was a slot; without an image it is still 1, with both sizes
    // 0.
    return slot ? 1 : 0;
}

// The object, opacity, moves and fade are left as they were.
DWORD ZoomSlotInit(CZoomSlot* slot)
{
    if (!slot) return 0;
    slot->effect = SEffectRecord{};
    slot->dstX = slot->dstY = slot->dstW = slot->dstH = 0;
    slot->srcX = slot->srcY = slot->srcW = slot->srcH = 0;
    slot->visible = 0;
    slot->word2 = 0;
    slot->inUse = 1;
    return 1;
}

DWORD ZoomSlotSetDst(CZoomSlot* slot, LONG x, LONG y, LONG w, LONG h)
{
    if (!slot) return 0;
    slot->dstX = x;
    slot->dstY = y;
    slot->dstW = w;
    slot->dstH = h;
    return 1;
}

DWORD ZoomSlotSetSrc(CZoomSlot* slot, LONG x, LONG y, LONG w, LONG h)
{
    // Negative sizes are refused like zero ones; ZoomSlotSetDst takes any size.
    if (!slot || w <= 0 || h <= 0) return 0;
    slot->srcX = x;
    slot->srcY = y;
    slot->srcW = w;
    slot->srcH = h;
    return 1;
}
