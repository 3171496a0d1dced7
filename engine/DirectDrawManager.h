// The program's one DirectDraw object, the primary surface with its
// clipper, the pixel-format code of every surface, and the registry of live
// surfaces that are restored or re-created after DirectDraw loses them.
#pragma once

#include <string>
#include <vector>

#include "engine/DirectDrawSurface.h"
#include "engine/NamedObject.h"
#include "platform/ddraw.h"

class CArcFile;

class CDirectDrawManager : public CNamedObject {
public:
    CDirectDrawManager();
    ~CDirectDrawManager() override;

    // A listener of the main window that reacts to nothing.
    LRESULT HandleMessage(HWND, UINT, WPARAM, LPARAM) override { return 0; }

    // 0 when DirectDraw is ready; 1 when it is not wanted; else the error.
    HRESULT Init(HWND window, DWORD fullScreen, DWORD noDirectDraw);
    // 0 made; 1 the primary exists already, there is no DirectDraw object or
    // the clipper could not be set; else the DirectDraw error.
    DWORD CreatePrimary(CDirectDrawSurface* primary);
    // 0 made and registered; else the surface's result.
    DWORD CreateSurface(CDirectDrawSurface* surface, LONG width, LONG height, DWORD caps);
    // 0 loaded and registered; 1 failed.
    DWORD LoadImageSurface(CDirectDrawSurface* surface, const std::string& name, DWORD caps, CArcFile* archive);

    IDirectDraw* GetDirectDraw() const { return m_directDraw; }
    SurfacePixelFormat GetPixelFormat() const { return m_format; }
    void SetPixelFormat(SurfacePixelFormat format) { m_format = format; }
    void SetArchive(CArcFile* archive) { m_archive = archive; }
    CArcFile* GetArchive() const { return m_archive; }
    HWND GetWindow() const { return m_window; }
    DWORD IsNoDirectDraw() const { return m_noDirectDraw; }

    // 8888, 888, 565 or 555 for the layouts the surfaces know, else 0.
    SurfacePixelFormat PixelFormatCode(const DDPIXELFORMAT& format) const;

    // After a display change: every registered surface made again (image
    // surfaces read again from their files; the others empty).
    void Reload();
    // After a switch between window and full screen: lost surfaces restored,
    // or made again when they cannot be.
    void RestoreLost();

private:
    void ReleaseDirectDraw();
    // Makes a registered surface anew at its noted size, from its file when it has one.
    void Remake(CDirectDrawSurface* surface, bool reload);

    DWORD m_noDirectDraw = 0;
    CArcFile* m_archive = nullptr;
    HWND m_window = nullptr;
    SurfacePixelFormat m_format = kPixelFormatDib;
    IDirectDraw* m_directDraw = nullptr;
    IDirectDrawClipper* m_clipper = nullptr;
};

// The registry of live surfaces, in registration order, each at most once.
class CSurfaceList {
public:
    CSurfaceList();
    ~CSurfaceList();
    std::vector<CDirectDrawSurface*> m_surfaces;
};

void RegisterSurface(CDirectDrawSurface* surface);
void UnregisterSurface(CDirectDrawSurface* surface);
void ClearSurfaceList();
DWORD GetSurfaceCount();
bool IsSurfaceRegistered(const CDirectDrawSurface* surface);
// A copy, for walks that release and make surfaces as they go.
std::vector<CDirectDrawSurface*> GetRegisteredSurfaces();

CDirectDrawManager* GetDirectDrawManager();
CSurfaceList* GetSurfaceList();
