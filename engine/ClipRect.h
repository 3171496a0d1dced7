// The one clipping rule of every rectangle blit: both rectangles lose the
// same amounts, so the pixel that was to land at (x, y) still comes from
// the same source pixel.
#pragma once

#include "platform/types.h"

struct AreaClipRecord {
    // Inputs.
    LONG x;
    LONG y;
    LONG areaWidth;
    LONG areaHeight;
    LONG width;
    LONG height;
    // Results.
    LONG outX;
    LONG outY;
    LONG skippedLeft;
    LONG skippedTop;
    LONG outWidth;
    LONG outHeight;
};

struct BlitClipRecord {
    LONG dstX;  // as asked
    LONG dstY;
    LONG dstImageWidth;
    LONG dstImageHeight;
    LONG srcImageWidth;
    LONG srcImageHeight;
    // Results.
    LONG outDstX;
    LONG outDstY;
    LONG outSrcX;
    LONG outSrcY;
    LONG outWidth;
    LONG outHeight;
    // The rectangles as asked.
    LONG dstRectX;
    LONG dstRectY;
    LONG dstRectWidth;
    LONG dstRectHeight;
    LONG srcRectX;
    LONG srcRectY;
    LONG srcRectWidth;
    LONG srcRectHeight;
};

// 1 something is left; 0 nothing is visible (outWidth and outHeight 0).
DWORD ClipRectToArea(AreaClipRecord& r);
// 1 something is left (results filled); 0 nothing is visible.
DWORD ClipBlitRecord(BlitClipRecord& r);

// A record for a blit of one w x h rectangle from (sx, sy) of a source of
// srcW x srcH to (dx, dy) of a destination of dstW x dstH.
BlitClipRecord MakeBlitClip(LONG dx, LONG dy, LONG w, LONG h, LONG dstW, LONG dstH, LONG sx, LONG sy, LONG srcW,
                            LONG srcH);
