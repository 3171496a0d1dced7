// The image base: a 24-bit top-down DIB section (two spare rows below the
// image) with a memory device context, a row table and an 8-bit alpha
// plane; BMP and PNG reading, BMP writing; the global blend tables and the
// flag that picks the vector or the plain path of every blend.
#pragma once

#include <string>

#include "engine/AlphaMap.h"
#include "engine/ClipRect.h"
#include "engine/NamedObject.h"
#include "platform/gdi.h"
#include "platform/types.h"

class CArcFile;
class CDirectDrawSurface;

// 1 when the processor has MMX (or a test says so); set by every CDIB constructor.
extern DWORD MMXEnabled;
DWORD IsMMXEnabled();

// M(v, a) = floor(v x a / 255) at v * 256 + a; I(v, a) = v - M(v, a); the
// bilinear table holds M at a * 256 + v.
extern BYTE BlendMulTable[65536];
extern BYTE BlendInvMulTable[65536];
extern BYTE BilinearMulTable[65536];
void BuildBlendTables();

class CDIB : public CNamedObject {
public:
    static constexpr std::size_t kFileNameSize = 256;

    CDIB();
    CDIB(const CDIB&) = delete;
    CDIB& operator=(const CDIB&) = delete;
    ~CDIB() override;

    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    // 0 decoded; 1 the DIB section could not be made, or the data is damaged
    // or shorter than it claims; 3 unsupported BMP bit depth; 4 an image
    // exists already; 5 not a PNG; 6 or 7 the PNG library's structures
    // could not be made.
    virtual DWORD Decode(const BYTE* data, DWORD reserved, DWORD size, DWORD bmp);
    virtual DWORD Free();

    // 0 made, or an image existed already; 1 the DIB section could not be made.
    DWORD Create(LONG width, LONG height, WORD planes, WORD bitsPerPixel);
    // 0 read; 1 missing or unreadable; otherwise the code of Decode.
    DWORD Read(const char* name, CArcFile* archive);
    // 0 written; 1 the file could not be created or written.
    DWORD SaveBmp(const std::string& name) const;

    BYTE* GetPixelAddress(LONG x, LONG y) const;
    HDC GetDC() const { return m_dc; }
    BYTE* GetBits() const { return m_bits; }
    const char* GetFileName() const { return m_fileName; }
    CAlphaMap& GetAlphaMap() { return m_alpha; }
    const CAlphaMap& GetAlphaMap() const { return m_alpha; }
    DWORD HasAlpha() const { return m_hasAlpha; }
    void SetHasAlpha(DWORD flag) { m_hasAlpha = flag; }
    LONG GetWidth() const { return m_width; }
    LONG GetHeight() const { return m_height; }
    LONG GetPitch() const { return m_pitch; }
    DWORD IsCreated() const { return m_created; }
    BYTE* GetRow(LONG y) const { return m_rows ? m_rows[y] : nullptr; }

    // 0 the line lies inside; 1 an end was moved; -1 nothing is visible.
    static int ClipLine(LONG& x0, LONG& y0, LONG& x1, LONG& y1, LONG left, LONG top, LONG right, LONG bottom);
    static DWORD ClipBlitRect(BlitClipRecord& r) { return ClipBlitRecord(r); }
    // Lightens pixel (x, y) by level unless the mask's byte there is 255.
    void LightenPixelMasked(LONG x, LONG y, BYTE level, const CAlphaMap& mask);
    // 0 copied; 1 sizes differ.
    DWORD CopyFromSurface(CDirectDrawSurface& surface);

    // 24-bit twins of the surface operations.
    // Mode 0 copies; 2 draws through the source's alpha; others leave out
    // the colour key (B 0, G 255, R 0).
    void BitBlt(LONG dx, LONG dy, LONG w, LONG h, CDIB& source, LONG sx, LONG sy, DWORD mode);
    void FillRect(LONG x, LONG y, LONG w, LONG h, BYTE b, BYTE g, BYTE r);


    // ---- The blit family: 24-bit twins of the surface operations. ----
    // 0 done; 1 the source is this image. The rectangle must be clipped.
    DWORD InnerAlphaBlt(LONG dx, LONG dy, LONG w, LONG h, CDIB& source, LONG sx, LONG sy);
    // Mixes first (read at the destination position) and second by level
    // into this image; fills and returns out with the clipped rectangle.
    RECT* BlendBlt(RECT* out, CDIB& first, LONG dx, LONG dy, LONG w, LONG h, CDIB& second, LONG sx, LONG sy,
                   BYTE level);
    // Mixes the two whole images pixel by pixel, weighted by the plane
    // (rows of this image's width).
    void BlendByPlane(CDIB& first, CDIB& second, const BYTE* plane);
    // Lightening lines; a pixel whose alpha (own plane, or the mask) is 255
    // is left alone. Always 0.
    DWORD DrawLine(LONG x1, LONG y1, LONG x2, LONG y2, BYTE level);
    DWORD DrawLineMasked(LONG x1, LONG y1, LONG x2, LONG y2, BYTE level, const CAlphaMap& mask);
    void LightenPixel(LONG x, LONG y, BYTE level);
    // 0 done; 1 no pixels (or, FadeRect, nothing left after clipping).
    DWORD Fade(BYTE level, BYTE r, BYTE g, BYTE b);
    DWORD FadeRect(LONG x, LONG y, LONG w, LONG h, BYTE level, BYTE r, BYTE g, BYTE b);
    // 0 done; 1 no destination pixels; 2 no source pixels; 3 clipped away.
    DWORD ScreenBlt(LONG dx, LONG dy, LONG w, LONG h, CDIB& source, LONG sx, LONG sy);
    void NegaPosi();
    // Colour-keyed copy that writes (r, g, b) where the source is magenta.
    void ColorKeyReplaceBlt(LONG dx, LONG dy, LONG w, LONG h, CDIB& source, LONG sx, LONG sy, BYTE r, BYTE g,
                            BYTE b);
    // GDI stretching between the memory device contexts.
    void StretchBlt(LONG dx, LONG dy, LONG dw, LONG dh, CDIB& source, LONG sx, LONG sy, LONG sw, LONG sh);
    // 0 done; 3 clipped away; 1 no destination pixels; 2 no source pixels.
    DWORD StretchAddBlt(LONG dx, LONG dy, LONG dw, LONG dh, CDIB& source);
    // 0 done; 1 zoomed width 0 or no destination pixels; 2 zoomed height 0
    // or no source pixels; 3 clipped away.
    DWORD ZoomAlphaBlt(LONG x, LONG y, CDIB& source, LONG zoom);
    // 0 done; 1 zoom below 4.0; 2 the turned image misses this image.
    DWORD RotateBlt(LONG dx, LONG dy, CDIB& source, LONG sx, LONG sy, LONG w, LONG h, LONG angle, float zoom);
    DWORD RotateBltMasked(LONG dx, LONG dy, CDIB& source, LONG sx, LONG sy, LONG w, LONG h, LONG angle, float zoom,
                          const CAlphaMap& mask);
    // ---- End of the blit family. ----
protected:
    // The DIB section of width x (height + 2) rows, its context and row
    // table, without the alpha plane. Image bytes are zeroed.
    DWORD MakeSection(LONG width, LONG height);
    void SetFileName(const char* name);

    BYTE* m_bits = nullptr;
    BYTE** m_rows = nullptr;
    DWORD m_hasAlpha = 0;
    CAlphaMap m_alpha;
    HDC m_dc = nullptr;
    LONG m_pitch = 0;
    LONG m_width = 0;
    LONG m_height = 0;
    char m_fileName[kFileNameSize];
    HBITMAP m_bitmap = nullptr;
    DWORD m_imageBytes = 0;
    DWORD m_created = 0;

private:
    DWORD DecodeBmp(const BYTE* data, std::size_t size);
    DWORD DecodePng(const BYTE* data, std::size_t size);
};

// Moves an end of a line onto the first edge (left, right, top, bottom)
// it crosses inside the area. 1 moved; -1 the line misses the area.
int ClipLinePoint(int code, LONG x0, LONG y0, LONG x1, LONG y1, LONG* outX, LONG* outY, LONG left, LONG top,
                  LONG right, LONG bottom);

// The PNG library's read callback over an in-memory cursor.
struct png_struct_def;
void ReadPngFromMemory(png_struct_def* png, unsigned char* destination, std::size_t count);
