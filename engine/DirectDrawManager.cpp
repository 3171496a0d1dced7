/*
 * Creates the DirectDraw object, the primary surface and the other surfaces, and keeps a registry
 * of surfaces so that they can be rebuilt after a loss or a display change. Init comes first, then
 * CreatePrimary, which reads the display's pixel format into m_format; later surfaces are made in
 * that format. Reload and RestoreLost walk a copy of the registry and do nothing while m_format is
 * kPixelFormatDib.
 */
#include "engine/DirectDrawManager.h"

#include <algorithm>

#include "engine/LogFile.h"

namespace {

// Plain flag, readable after the registry object itself is destroyed at
// program end, when late surfaces still unregister.
bool g_surfaceListAlive = false;

// Gives null once the registry is destroyed, which the callers treat as an empty list. The flag is
// read after GetSurfaceList, so it is already set if that call constructs the registry.
std::vector<CDirectDrawSurface*>* Entries()
{
    CSurfaceList* list = GetSurfaceList();
    return g_surfaceListAlive && list ? &list->m_surfaces : nullptr;
}

const char* CreateErrorName(HRESULT r)
{
    switch (r) {
    case DDERR_INVALIDPARAMS: return "DDERR_INVALIDPARAMS";
    case DDERR_OUTOFMEMORY: return "DDERR_OUTOFMEMORY";
    case DDERR_GENERIC: return "DDERR_GENERIC";
    case DDERR_INVALIDDIRECTDRAWGUID: return "DDERR_INVALIDDIRECTDRAWGUID";
    case DDERR_DIRECTDRAWALREADYCREATED: return "DDERR_DIRECTDRAWALREADYCREATED";
    case DDERR_NODIRECTDRAWHW: return "DDERR_NODIRECTDRAWHW";
    // For other codes Init logs the number alone.
    default: return nullptr;
    }
}

}  // namespace

CSurfaceList::CSurfaceList() { g_surfaceListAlive = true; }
CSurfaceList::~CSurfaceList() { g_surfaceListAlive = false; }

void RegisterSurface(CDirectDrawSurface* surface)
{
    auto* e = Entries();
    if (!e || !surface) return;
    // Remaking a surface registers it again, so duplicates are dropped here to keep one entry per
    // surface.
    if (std::find(e->begin(), e->end(), surface) == e->end()) e->push_back(surface);
}

void UnregisterSurface(CDirectDrawSurface* surface)
{
    auto* e = Entries();
    if (!e) return;
    e->erase(std::remove(e->begin(), e->end(), surface), e->end());
}

void ClearSurfaceList()
{
    if (auto* e = Entries()) e->clear();
}

DWORD GetSurfaceCount()
{
    auto* e = Entries();
    return e ? static_cast<DWORD>(e->size()) : 0;
}

bool IsSurfaceRegistered(const CDirectDrawSurface* surface)
{
    auto* e = Entries();
    return e && std::find(e->begin(), e->end(), surface) != e->end();
}

// Returns a copy so that a caller can register and unregister surfaces during its walk without
// invalidating its iterators.
std::vector<CDirectDrawSurface*> GetRegisteredSurfaces()
{
    auto* e = Entries();
    return e ? *e : std::vector<CDirectDrawSurface*>{};
}

CDirectDrawManager::CDirectDrawManager() { m_name = "CDirectDrawManager"; }

CDirectDrawManager::~CDirectDrawManager()
{
    if (m_clipper) m_clipper->Release();
    m_clipper = nullptr;
    ReleaseDirectDraw();
}

void CDirectDrawManager::ReleaseDirectDraw()
{
    if (m_directDraw) m_directDraw->Release();
    m_directDraw = nullptr;
}

HRESULT CDirectDrawManager::Init(HWND window, DWORD, DWORD noDirectDraw)
{
    CLogFile::Log(GetEngineLog(), "CDirectDrawManager::Init()");
    ReleaseDirectDraw();
    // Registered surfaces belong to the DirectDraw object just released, so a later Reload or
    // RestoreLost must not find them.
    ClearSurfaceList();
    // The code belongs to the object just released.
    m_format = kPixelFormatDib;
    // Only the value 1 turns DirectDraw off. Init then returns 1 rather than DD_OK, although
    // nothing has failed, and m_directDraw stays null.
    m_noDirectDraw = noDirectDraw == 1 ? 1 : 0;
    if (m_noDirectDraw) return 1;
    HRESULT r = DirectDrawCreate(nullptr, &m_directDraw, nullptr);
    CLogFile::Log(GetEngineLog(), "DirectDrawCreate = %d", static_cast<int>(r));
    if (r != DD_OK) {
        m_directDraw = nullptr;
        if (const char* name = CreateErrorName(r)) CLogFile::Log(GetEngineLog(), "%s", name);
        return r;
    }
    r = m_directDraw->SetCooperativeLevel(window, DDSCL_NORMAL);
    CLogFile::Log(GetEngineLog(), "SetCooperativeLevel = %d", static_cast<int>(r));
    // The DirectDraw object is kept on this failure; the next Init or the destructor releases it.
    if (r != DD_OK) return r;
    m_window = window;
    return DD_OK;
}

DWORD CDirectDrawManager::CreatePrimary(CDirectDrawSurface* primary)
{
    // A primary that still has its DirectDraw surface is refused, so it must be released before it
    // is made again, as Reload does.
    if (!primary || primary->GetDDSurface() || !m_directDraw) return 1;
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    IDirectDrawSurface* surface = nullptr;
    HRESULT r = m_directDraw->CreateSurface(&desc, &surface, nullptr);
    if (r != DD_OK) return static_cast<DWORD>(r);
    // From here on the surface is in the primary's hands, and the error returns below leave it
    // there.
    primary->SetDDSurface(surface);
    r = m_directDraw->CreateClipper(0, &m_clipper, nullptr);
    CLogFile::Log(GetEngineLog(), "CreateClipper = %d", static_cast<int>(r));
    if (r != DD_OK) {
        m_clipper = nullptr;
        return static_cast<DWORD>(r);
    }
    r = m_clipper->SetHWnd(0, m_window);
    CLogFile::Log(GetEngineLog(), "SetHWnd = %d", static_cast<int>(r));
    if (r != DD_OK) {
        m_clipper->Release();
        m_clipper = nullptr;
        return static_cast<DWORD>(r);
    }
    r = surface->SetClipper(m_clipper);
    // The surface holds its own reference to an attached clipper, so this one can be dropped
    // whether or not SetClipper succeeded.
    m_clipper->Release();
    m_clipper = nullptr;
    if (r != DD_OK) return 1;
    DDPIXELFORMAT pf{};
    pf.dwSize = sizeof pf;
    surface->GetPixelFormat(&pf);
    // The primary has the format of the display, so this is where m_format gets its real value.
    // CreateSurface, LoadImageSurface and Remake pass it on.
    m_format = PixelFormatCode(pf);
    primary->SetPixelFormat(m_format);
    RegisterSurface(primary);
    primary->SetPrimary(1);
    primary->SetCaps(CDirectDrawSurface::kVideoMemory);
    return 0;
}

DWORD CDirectDrawManager::CreateSurface(CDirectDrawSurface* surface, LONG width, LONG height, DWORD caps)
{
    const DWORD r = surface->CreateSurface(m_directDraw, width, height, caps, m_format);
    // Only a surface that was really made is registered, so the rebuild walks do not meet failed
    // ones.
    if (r == 0) RegisterSurface(surface);
    return r;
}

DWORD CDirectDrawManager::LoadImageSurface(CDirectDrawSurface* surface, const std::string& name, DWORD caps,
                                           CArcFile* archive)
{
    if (surface->LoadImageFile(m_directDraw, name, caps, m_format, archive) != 0) return 1;
    RegisterSurface(surface);
    surface->ClearDirtyRect();
    return 0;
}

SurfacePixelFormat CDirectDrawManager::PixelFormatCode(const DDPIXELFORMAT& f) const
{
    if (m_noDirectDraw) return kPixelFormatDib;
    // The masks decide, since the bit count alone is ambiguous: at 16 bits a green mask of 0x07E0
    // has six bits and means 565, while 0x03E0 has five and means 555. A layout that matches none
    // ends as kPixelFormatDib, which also switches off Reload and RestoreLost.
    const DWORD bits = f.dwRGBBitCount, r = f.dwRBitMask, g = f.dwGBitMask, b = f.dwBBitMask;
    if (r == 0x00FF0000 && g == 0x0000FF00 && b == 0x000000FF) {
        if (bits == 32) return kPixelFormat8888;
        if (bits == 24) return kPixelFormat888;
    }
    if (bits == 16 && r == 0xF800 && g == 0x07E0 && b == 0x001F) return kPixelFormat565;
    if (bits == 16 && r == 0x7C00 && g == 0x03E0 && b == 0x001F) return kPixelFormat555;
    return kPixelFormatDib;
}

void CDirectDrawManager::Remake(CDirectDrawSurface* s, bool reload)
{
    LONG w = s->GetWidth(), h = s->GetHeight();
    // Without a DirectDraw surface the size comes from the DIB base instead.
    if (!s->GetDDSurface()) {
        w = s->CDIB::GetWidth();
        h = s->CDIB::GetHeight();
    }
    // Name, caps and size are taken before any release, because freeing the image clears its file
    // name and dimensions. A surface with a name is read from its file again; one without is
    // created empty at the old size.
    const std::string name = s->GetFileName();
    const DWORD caps = s->GetCaps();
    if (reload) {
        // Made anew: the old DirectDraw surface would refuse a second creation.
        s->ReleaseDDSurface();
        if (!name.empty())
            LoadImageSurface(s, name, caps, m_archive);
        else if (s->CreateSurface(m_directDraw, w, h, caps, m_format) == 0)
            RegisterSurface(s);
        return;
    }
    s->Release();
    if (!name.empty())
        s->LoadFile(name, m_archive);
    else if (s->CreateSurface(m_directDraw, w, h, caps, m_format) == 0)
        RegisterSurface(s);
}

void CDirectDrawManager::Reload()
{
    if (m_format == kPixelFormatDib) return;
    CLogFile::Log(GetEngineLog(), "CDirectDrawManager::Reload");
    for (CDirectDrawSurface* s : GetRegisteredSurfaces()) {
        // An earlier step of the walk may have unregistered this surface, so the pointer from the
        // copy is checked against the live registry before it is used.
        if (!IsSurfaceRegistered(s)) continue;
        if (s->IsPrimary()) {
            s->ReleaseDDSurface();
            // Also renews m_format, so surfaces that come after the primary in the walk are remade
            // in the new display format.
            CreatePrimary(s);
        } else {
            Remake(s, true);
        }
    }
}

void CDirectDrawManager::RestoreLost()
{
    if (m_format == kPixelFormatDib) return;
    CLogFile::Log(GetEngineLog(), "check surface lost");
    for (CDirectDrawSurface* s : GetRegisteredSurfaces()) {
        // A 0 from Restore means nothing needs rebuilding. The registry check stands first so that
        // Restore is not called on a surface that has gone.
        if (!IsSurfaceRegistered(s) || s->Restore() == 0) continue;
        if (s->IsPrimary()) {
            // Clears the way for CreatePrimary, which refuses a primary that still has a
            // DirectDraw surface.
            s->Release();
            CreatePrimary(s);
        } else {
            Remake(s, false);
        }
    }
}
