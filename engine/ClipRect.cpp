/*
 * Clips blit rectangles to the images they touch. One 64-bit helper does the work: ClipRectToArea
 * runs it once, ClipBlitRecord up to three times, for source rectangle in source image,
 * destination rectangle in destination image, and then the surviving source inside the surviving
 * destination. Results are narrowed to LONG only when they are stored in the caller's record.
 */
#include "engine/ClipRect.h"

#include <cstdint>

namespace {

struct Clip64 {
    std::int64_t outX, outY, skippedLeft, skippedTop, outWidth, outHeight;
};

// Wide arithmetic: placing one rectangle inside another can step outside
// the 32-bit range for extreme inputs.
bool Clip(std::int64_t x, std::int64_t y, std::int64_t areaW, std::int64_t areaH, std::int64_t w, std::int64_t h,
          Clip64& o)
{
    // Cleared before the test, so a rejected rectangle gives ClipRectToArea zeros to copy out.
    o = Clip64{0, 0, 0, 0, 0, 0};
    if (w <= 0 || h <= 0 || areaW <= 0 || areaH <= 0 || x >= areaW || y >= areaH || x + w - 1 < 0 || y + h - 1 < 0)
        return false;
    // With x -3, w 10 and areaW 5, skippedLeft is 3 and outWidth 7; the right edge then takes 2
    // more, leaving 5.
    if (x >= 0) {
        o.outX = x;
        o.outWidth = w;
    } else {
        o.skippedLeft = -x;
        o.outWidth = x + w;
    }
    if (x + w > areaW) o.outWidth -= x + w - areaW;
    if (y >= 0) {
        o.outY = y;
        o.outHeight = h;
    } else {
        o.skippedTop = -y;
        o.outHeight = y + h;
    }
    if (y + h > areaH) o.outHeight -= y + h - areaH;
    return true;
}

}  // namespace

DWORD ClipRectToArea(AreaClipRecord& r)
{
    Clip64 o;
    const bool ok = Clip(r.x, r.y, r.areaWidth, r.areaHeight, r.width, r.height, o);
    r.outX = static_cast<LONG>(o.outX);
    r.outY = static_cast<LONG>(o.outY);
    r.skippedLeft = static_cast<LONG>(o.skippedLeft);
    r.skippedTop = static_cast<LONG>(o.skippedTop);
    r.outWidth = static_cast<LONG>(o.outWidth);
    r.outHeight = static_cast<LONG>(o.outHeight);
    return ok ? 1 : 0;
}

DWORD ClipBlitRecord(BlitClipRecord& r)
{
    Clip64 s, d, c;
    if (!Clip(r.srcRectX, r.srcRectY, r.srcImageWidth, r.srcImageHeight, r.srcRectWidth, r.srcRectHeight, s)) return 0;
    if (!Clip(r.dstRectX, r.dstRectY, r.dstImageWidth, r.dstImageHeight, r.dstRectWidth, r.dstRectHeight, d)) return 0;
    // Position of the surviving source relative to the surviving destination. With dstX -4, an
    // uncut source from 0 and a destination cut to start at 0, px is -4, so outSrcX becomes 4.
    const std::int64_t px = static_cast<std::int64_t>(r.dstX) + (s.outX - r.srcRectX) - d.outX;
    const std::int64_t py = static_cast<std::int64_t>(r.dstY) + (s.outY - r.srcRectY) - d.outY;
    if (!Clip(px, py, d.outWidth, d.outHeight, s.outWidth, s.outHeight, c)) return 0;
    r.outDstX = static_cast<LONG>(d.outX + c.outX);
    r.outDstY = static_cast<LONG>(d.outY + c.outY);
    r.outSrcX = static_cast<LONG>(s.outX + c.outX - px);
    r.outSrcY = static_cast<LONG>(s.outY + c.outY - py);
    r.outWidth = static_cast<LONG>(c.outWidth);
    r.outHeight = static_cast<LONG>(c.outHeight);
    return 1;
}

BlitClipRecord MakeBlitClip(LONG dx, LONG dy, LONG w, LONG h, LONG dstW, LONG dstH, LONG sx, LONG sy, LONG srcW,
                            LONG srcH)
{
    // Zeroed because ClipBlitRecord leaves the result fields untouched when it returns 0.
    BlitClipRecord r{};
    r.dstX = dx;
    r.dstY = dy;
    r.dstImageWidth = dstW;
    r.dstImageHeight = dstH;
    r.srcImageWidth = srcW;
    r.srcImageHeight = srcH;
    r.dstRectX = dx;
    r.dstRectY = dy;
    r.dstRectWidth = w;
    r.dstRectHeight = h;
    r.srcRectX = sx;
    r.srcRectY = sy;
    r.srcRectWidth = w;
    r.srcRectHeight = h;
    return r;
}
