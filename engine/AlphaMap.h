// An 8-bit plane of width x height bytes, rows without padding: every
// image's alpha (255 opaque, 0 transparent) and, on its own, a mask.
#pragma once

#include <string>

#include "engine/ClipRect.h"
#include "platform/types.h"

class CArcFile;

class CAlphaMap {
public:
    CAlphaMap() = default;
    CAlphaMap(const CAlphaMap&) = delete;
    CAlphaMap& operator=(const CAlphaMap&) = delete;
    virtual ~CAlphaMap();

    // 0 made (all 0); 1 a plane exists already; 2 out of memory.
    DWORD Create(LONG width, LONG height);
    // Rows taken upside down from width x height source bytes.
    DWORD CreateFromBottomUp(LONG width, LONG height, const BYTE* source);
    // The blue bytes of 24-bit pixels in rows of the DIB pitch.
    DWORD CreateFrom24Bit(const BYTE* source, LONG width, LONG height);
    // 1 when the image cannot be read.
    DWORD LoadImageFile(const std::string& name, CArcFile* archive);
    // 1 no plane; 2 count is not width x height.
    DWORD SetBits(const BYTE* source, DWORD count);
    DWORD Fill(BYTE value);
    // 1 nothing left after clipping.
    DWORD FillRect(LONG x, LONG y, LONG w, LONG h, BYTE value);
    // Mode 0 copies, 1 adds with saturation. 1 unknown mode; 2 this plane is
    // empty; 3 the source is empty; 4 nothing left after clipping.
    DWORD BitBlt(LONG dx, LONG dy, LONG w, LONG h, const CAlphaMap& source, LONG sx, LONG sy, DWORD mode);
    DWORD BltReplace127(LONG dx, LONG dy, LONG w, LONG h, const CAlphaMap& source, LONG sx, LONG sy, BYTE value);
    DWORD BltReplaceValue(LONG dx, LONG dy, LONG w, LONG h, const CAlphaMap& source, LONG sx, LONG sy, BYTE newValue,
                          BYTE oldValue);
    // Row y, or null without a row table; y is not checked.
    BYTE* GetRow(LONG y) const { return m_rows ? m_rows[y] : nullptr; }
    DWORD Free();
    // Writes the plane as a grey 24-bit BMP.
    void SaveBmp(const std::string& name) const;

    BYTE* GetPlane() const { return m_plane; }
    LONG GetWidth() const { return m_width; }
    LONG GetHeight() const { return m_height; }

private:
    // Allocates the block and the row table without clearing the plane.
    DWORD Allocate(LONG width, LONG height);
    template <class Op>
    DWORD RectOp(LONG dx, LONG dy, LONG w, LONG h, const CAlphaMap& source, LONG sx, LONG sy, Op op);

    BYTE* m_plane = nullptr;
    BYTE** m_rows = nullptr;
    BYTE* m_block = nullptr;
    LONG m_height = 0;
    LONG m_width = 0;
};

DWORD ClipPlaneRectToArea(AreaClipRecord& r);
DWORD ClipPlaneBlitRect(BlitClipRecord& r);
