/*
 * Holds one picture with its derived forms and draws them onto a target surface. LoadBase or
 * CreateBase supplies the base; AllocEffects must come before ComposePart, which copies the base
 * into an effect surface and changes only the copy. LoadParts hands a list's text to ParseParts,
 * and DrawParts steps through the entries. DrawBase, DrawEffect and DrawParts all end in Draw,
 * which picks the blit by rate, opacity and alpha. The parts counters are static and shared by all
 * objects, while the scroll offset belongs to one object and moves as that object is drawn.
 */
#include "game/ObjectSurface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/DataLists.h"
#include "game/GameApp.h"
#include "game/ScriptParser.h"
#include "game/TextTable.h"

namespace {

// A parts list longer than the preloaded animation list can hold is cut
// there: every part costs a surface.
constexpr int kMaxParts = 1000;

void CopyName(char* out, DWORD size, const char* name) { CopyBounded(out, size, name ? name : ""); }

double Finite(double v) { return std::isfinite(v) ? v : 0.0; }

// Into 0..extent; a position that cannot wrap stays at 0.
double Wrap(double v, LONG extent)
{
    if (extent <= 0 || !std::isfinite(v)) return 0.0;
    // fmod keeps the sign, so a negative rest needs one extent added: with extent 100, 250 gives
    // 50 and -30 gives 70.
    v = std::fmod(v, static_cast<double>(extent));
    if (v < 0) v += extent;
    // A tiny negative rest plus the extent can round up to the extent itself, which counts as 0.
    return v >= extent ? 0.0 : v;
}

}  // namespace

LONG CObjectSurface::s_partFrame = 0;
LONG CObjectSurface::s_partIndex = 0;

// Compares the tail of the text with the suffix and folds only A to Z; other bytes must be equal.
// With no dot in the suffix, "bmp" matches any name that ends in those letters.
DWORD EndsWithNoCase(const char* text, const char* suffix)
{
    if (!text || !suffix) return 0;
    const std::size_t n = std::strlen(text), m = std::strlen(suffix);
    if (m > n) return 0;
    for (std::size_t i = 0; i < m; ++i) {
        char a = text[n - m + i], b = suffix[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        if (a != b) return 0;
    }
    return 1;
}

void ApplyEffectFlags(CDirectDrawSurface* surface, const SEffectRecord& record)
{
    if (!surface || !CObjectSurface::HasImage(surface)) return;
    if (record.negaPosi) surface->NegaPosi();
    if (record.grey) GreyscaleSurface(surface);
    // The bytes are added as int, so the sum cannot wrap: 128 + 128 is 256, not 0. A colour with
    // level 0 reaches Fade too.
    if (record.tintLevel + record.tintRed + record.tintGreen + record.tintBlue >= 1)
        surface->Fade(record.tintLevel, record.tintRed, record.tintGreen, record.tintBlue);
}

CObjectSurface::CObjectSurface()
{
    CNamedObject::m_name = "CObjectSurface";
    SetName("CObjectSurface");
    m_source.rate = 100;
}

CObjectSurface::~CObjectSurface() { Clear(); }

bool CObjectSurface::HasImage(const CDirectDrawSurface* s) { return s && s->HasImage(); }

// The loop flag and the shared parts counters are left as they are. FreeParts empties only the
// second source name, so the first is emptied here.
void CObjectSurface::Clear()
{
    FreeParts();
    FreeEffects();
    m_base.Release();
    StopEye();
    m_source.file[0] = '\0';
    m_source.rate = 100;
    m_scroll = SObjectScroll{};
}

// Clear runs before the argument is tested, so a failed load leaves the object empty, not with its
// old picture. Clear also empties m_source.file, so that buffer must not be passed in as file.
DWORD CObjectSurface::LoadBase(const char* file)
{
    Clear();
    CGameApp* app = GetGameApp();
    if (!file || !file[0] || !app) return 0;
    app->LoadSurfaceImage(file, &m_base, nullptr);
    if (!HasImage(&m_base)) return 0;
    CopyName(m_source.file, sizeof m_source.file, file);
    return 1;
}

// Replaces the base alone; parts, effects, eye and source name stay. Create reports success with
// 0.
DWORD CObjectSurface::CreateBase(LONG w, LONG h)
{
    m_base.Release();
    if (w <= 0 || h <= 0 || m_base.Create(w, h, CDirectDrawSurface::kSystemMemory) != 0) return 0;
    m_base.GetAlphaMap().Fill(255);
    return 1;
}

void CObjectSurface::FreeParts()
{
    m_parts.reset();
    m_partSurfaces.reset();
    m_partCount = 0;
    m_partSurfaceCount = 0;
    m_partsLoaded = 0;
    m_source.second[0] = '\0';
}

DWORD CObjectSurface::LoadParts(const char* csv)
{
    FreeParts();
    char* data = nullptr;
    DWORD size = 0;
    if (!csv || !ReadDataList(csv, &data, &size)) {
        FreeBuffer(&data);
        return 0;
    }
    // ParseParts copies what it keeps, so the text can be freed straight after it.
    const DWORD result = ParseParts(data, size, csv);
    FreeBuffer(&data);
    return result;
}

// Goes over the text twice: once to count lines for the two arrays, once to fill them. A header
// and three lines give four entries; entries 0 to 2 are filled and entry 3 stays zeroed, with
// duration 0 and no image, so it shows as one empty step at the end of a run.
DWORD CObjectSurface::ParseParts(const char* text, DWORD size, const char* name)
{
    FreeParts();
    if (!text || size == 0) return 0;
    char line[kTokenSize];
    int lines = 0;
    for (DWORD pos = 0; pos < size && lines < kMaxParts; ++lines) pos += ReadLine(text + pos, size, pos, line, sizeof line);
    if (lines == 0) return 0;

    m_parts = std::make_unique<SObjectPart[]>(static_cast<std::size_t>(lines));
    m_partSurfaces = std::make_unique<CDirectDrawSurface[]>(static_cast<std::size_t>(lines));
    m_partCount = m_partSurfaceCount = lines;
    CGameApp* app = GetGameApp();
    CAnimeList* anime = app ? app->GetAnimeList() : nullptr;

    DWORD pos = ReadLine(text, size, 0, line, sizeof line);  // the header
    for (int i = 0; pos < size && i < lines; ++i) {
        pos += ReadLine(text + pos, size, pos, line, sizeof line);
        SObjectPart& part = m_parts[static_cast<std::size_t>(i)];
        int duration = 0;
        GetCsvFieldInt(line, sizeof line, &duration, ",", 1);
        part.duration = duration;
        char image[kFieldSize] = {};
        GetCsvField(line, sizeof line, image, sizeof image, ",", 2);
        CopyName(part.image, sizeof part.image, image);
        part.animeIndex = anime ? anime->FindByName(part.image) : -1;
        // The ending decides where the picture lives: bmp and png files get a surface of their own
        // here, any other name is taken as an entry of the preloaded list. DrawParts follows the
        // preloaded flag set here.
        if (EndsWithNoCase(part.image, "bmp") || EndsWithNoCase(part.image, "png")) {
            if (app) app->LoadSurfaceImage(part.image, &m_partSurfaces[static_cast<std::size_t>(i)], nullptr);
            part.preloaded = 0;
        } else {
            part.preloaded = 1;
        }
    }
    m_partsLoaded = 1;
    CopyName(m_source.file, sizeof m_source.file, name);
    return 1;
}

const SObjectPart* CObjectSurface::GetPart(int i) const
{
    return m_partsLoaded && i >= 0 && i < m_partCount ? &m_parts[static_cast<std::size_t>(i)] : nullptr;
}

CDirectDrawSurface* CObjectSurface::GetPartSurface(int i)
{
    return m_partSurfaces && i >= 0 && i < m_partSurfaceCount ? &m_partSurfaces[static_cast<std::size_t>(i)] : nullptr;
}

CDirectDrawSurface* CObjectSurface::GetEffectSurface(int i)
{
    return m_effectSurfaces && i >= 0 && i < m_effectSurfaceCount ? &m_effectSurfaces[static_cast<std::size_t>(i)]
                                                                    : nullptr;
}

// An equal count keeps the records and surfaces, which ComposePart can then reuse. A count of 0 or
// less frees them and returns 0.
DWORD CObjectSurface::AllocEffects(int n)
{
    if (n == m_effectCount && m_effects) return 1;
    FreeEffects();
    if (n <= 0) return 0;
    m_effects = std::make_unique<SEffectRecord[]>(static_cast<std::size_t>(n));
    m_effectSurfaces = std::make_unique<CDirectDrawSurface[]>(static_cast<std::size_t>(n));
    m_effectCount = m_effectSurfaceCount = n;
    m_effectsLoaded = 1;
    return 1;
}

void CObjectSurface::FreeEffects()
{
    m_effects.reset();
    m_effectSurfaces.reset();
    m_effectCount = m_effectSurfaceCount = 0;
    m_effectsLoaded = 0;
}

DWORD CObjectSurface::ComposePart(int i, const SEffectRecord& record)
{
    if (i < 0 || i >= m_effectCount) return 0;
    // Stored before the base is checked, so the record is kept even when no picture can be made
    // from it; LoadEye reads record 0.
    m_effects[static_cast<std::size_t>(i)] = record;
    if (!HasImage(&m_base)) return 0;
    CDirectDrawSurface& e = m_effectSurfaces[static_cast<std::size_t>(i)];
    const LONG w = m_base.GetWidth(), h = m_base.GetHeight();
    // The surface is made anew only when its size differs from the base; otherwise the copy below
    // overwrites the old picture.
    if (!HasImage(&e) || e.GetWidth() != w || e.GetHeight() != h) {
        e.Release();
        if (e.Create(w, h, CDirectDrawSurface::kSystemMemory) != 0) return 0;
    }
    e.BitBlt(0, 0, w, h, m_base, 0, 0, 0);
    CAlphaMap& plane = e.GetAlphaMap();
    if (!plane.GetPlane()) plane.Create(w, h);
    // Without an alpha plane in the base the copy becomes fully opaque, so a reused surface keeps
    // nothing of its former plane.
    if (m_base.GetAlphaMap().GetPlane())
        plane.BitBlt(0, 0, w, h, m_base.GetAlphaMap(), 0, 0, 0);
    else
        plane.Fill(255);
    e.SetHasAlpha(1);
    CGameApp* app = GetGameApp();
    if (record.overlay[0] && app) {
        CDirectDrawSurface overlay;
        char name[sizeof record.overlay];
        // The field may be filled to its last byte with no terminator, so the length is capped at
        // the field size.
        CopyBounded(name, sizeof name, record.overlay, strnlen(record.overlay, sizeof record.overlay));
        app->LoadSurfaceImage(name, &overlay, nullptr);
        if (HasImage(&overlay))
            e.BitBlt(record.overlayX, record.overlayY, overlay.GetWidth(), overlay.GetHeight(), overlay, 0, 0, 2);
    }
    // Comes last so that the overlay takes the colour changes together with the base.
    ApplyEffectFlags(&e, record);
    return 1;
}

// The offset reached so far is kept, so new steps carry on from the present position.
void CObjectSurface::SetScroll(DWORD on, double stepX, double stepY)
{
    m_scroll.active = on ? 1 : 0;
    m_scroll.stepX = Finite(stepX);
    m_scroll.stepY = Finite(stepY);
}

// StopEye clears m_eye first, so the name held there must not be passed in. The active flag set by
// the player tells whether the load worked; until then m_eye stays empty.
DWORD CObjectSurface::LoadEye(const char* name, LONG x, LONG y)
{
    StopEye();
    if (!name || !name[0]) return 0;
    m_eyeX = x;
    m_eyeY = y;
    CAnimePlayer player;
    player.Load(&m_eyeState, &m_eyeSurface, name);
    if (!m_eyeState.active) return 0;
    // Changes the loaded eye picture once. Effect record 0 must be set before this call, as a
    // later ComposePart does not touch the eye.
    if (m_effectCount > 0) ApplyEffectFlags(&m_eyeSurface, m_effects[0]);
    m_eye.active = 1;
    CopyName(m_eye.name, sizeof m_eye.name, name);
    m_eye.x = x;
    m_eye.y = y;
    return 1;
}

// The player is a throwaway object: the animation lives in m_eyeState and m_eyeSurface, which are
// handed to it on each call.
void CObjectSurface::StopEye()
{
    CAnimePlayer player;
    player.Clear(&m_eyeState, &m_eyeSurface);
    m_eye = SEyeRecord{};
}

DWORD CObjectSurface::DrawEye(CDirectDrawSurface* target, LONG x, LONG y)
{
    if (!m_eye.active || !target) return 0;
    CAnimePlayer player;
    return player.Draw(&m_eyeState, target, x + m_eyeX, y + m_eyeY, 1) ? 1 : 0;
}

void CObjectSurface::RestartEye()
{
    CAnimePlayer player;
    player.Reset(&m_eyeState);
}

DWORD CObjectSurface::DrawOnce(CDirectDrawSurface* target, LONG x, LONG y, CDirectDrawSurface& source, LONG opacity)
{
    const LONG w = source.GetWidth(), h = source.GetHeight();
    const BYTE* plane = source.HasAlpha() ? source.GetAlphaMap().GetPlane() : nullptr;
    if (opacity >= 255) {
        target->BitBlt(x, y, w, h, source, 0, 0, plane ? 2 : 0);
    } else if (!plane || plane[0] == 255) {
        // Taken as opaque: a plain mix by the opacity.
        RECT written;
        target->BlendBlt(&written, *target, x, y, w, h, source, 0, 0, static_cast<BYTE>(opacity));
    } else {
        // 1024 is the zoom for actual size, the value that Draw's formula gives for a rate of 100.
        target->ZoomAlphaBltOpacity(x, y, source, 0, 0, w, h, 1024, opacity);
    }
    return 1;
}

DWORD CObjectSurface::DrawScrolled(CDirectDrawSurface* target, LONG x, LONG y, CDirectDrawSurface& source,
                                   LONG opacity)
{
    const LONG w = source.GetWidth(), h = source.GetHeight();
    // The offset moves on each call, not by the clock. With width 800, an offset of 790 and a step
    // of 15 it becomes 5, and the second copy then starts at x - 795.
    m_scroll.x = Wrap(m_scroll.x + m_scroll.stepX, w);
    m_scroll.y = Wrap(m_scroll.y + m_scroll.stepY, h);
    const LONG px = static_cast<LONG>(m_scroll.x), py = static_cast<LONG>(m_scroll.y);
    DrawOnce(target, x + px, y + py, source, opacity);
    if (opacity < 255) return 1;
    // The copies one width and one height back fill what the shift uncovered.
    if (px > 0) DrawOnce(target, x + px - w, y + py, source, opacity);
    if (py > 0) DrawOnce(target, x + px, y + py - h, source, opacity);
    if (px > 0 && py > 0) DrawOnce(target, x + px - w, y + py - h, source, opacity);
    return 1;
}

DWORD CObjectSurface::Draw(CDirectDrawSurface* target, LONG x, LONG y, CDirectDrawSurface* source, LONG rate,
                           LONG opacity)
{
    // DrawOnce and DrawScrolled rely on these checks and make none themselves. The upper rate
    // limit also keeps rate * 1024 within a LONG.
    if (!target || !HasImage(target) || !HasImage(source) || rate <= 0 || rate > kMaxDrawRate) return 0;
    opacity = std::clamp<LONG>(opacity, 0, 255);
    // The scroll takes part only at rate 100; at other rates its offset neither applies nor moves.
    if (rate == 100) return m_scroll.active ? DrawScrolled(target, x, y, *source, opacity)
                                            : DrawOnce(target, x, y, *source, opacity);
    const LONG w = source->GetWidth(), h = source->GetHeight();
    // The zoom is in 1024ths: a rate of 150 gives 1536, and the stretch below makes a width of 200
    // into 300.
    const LONG zoom = rate * 1024 / 100;
    if (opacity < 255) {
        target->ZoomAlphaBltOpacity(x, y, *source, 0, 0, w, h, zoom, opacity);
        return 1;
    }
    if (!source->HasAlpha() || !source->GetAlphaMap().GetPlane()) {
        target->StretchBlt(x, y, w * rate / 100, h * rate / 100, *source, 0, 0, w, h);
        return 1;
    }
    target->ZoomAlphaBlt(x, y, *source, zoom);
    target->AddDirtyRect(0, 0, 1024, 768);
    return 1;
}

DWORD CObjectSurface::DrawBase(CDirectDrawSurface* target, LONG x, LONG y, LONG opacity)
{
    return Draw(target, x, y, &m_base, m_source.rate, opacity);
}

DWORD CObjectSurface::DrawEffect(CDirectDrawSurface* target, int i, LONG x, LONG y, LONG opacity)
{
    return Draw(target, x, y, GetEffectSurface(i), m_source.rate, opacity);
}

// Steps before it draws. With both counters at 0 and a duration of 3, the first part is drawn on
// two calls and the third call already shows the next part; a part entered by a step is drawn on
// three calls.
DWORD CObjectSurface::DrawParts(CDirectDrawSurface* target, LONG x, LONG y, LONG opacity)
{
    if (!m_partsLoaded || m_partCount <= 0) return 0;
    ++s_partFrame;
    if (s_partIndex >= 0 && s_partIndex < m_partCount &&
        s_partFrame >= m_parts[static_cast<std::size_t>(s_partIndex)].duration) {
        ++s_partIndex;
        s_partFrame = 0;
    }
    // The index is shared: another object's list may have taken it past this one's.
    if (s_partIndex < 0 || s_partIndex >= m_partCount) {
        s_partIndex = 0;
        // Without the loop flag the end of the list frees the parts, so IsBusy no longer reports
        // them and later calls return 0.
        if (m_loop != 1) {
            s_partFrame = 0;
            FreeParts();
            return 0;
        }
    }
    const SObjectPart& part = m_parts[static_cast<std::size_t>(s_partIndex)];
    CDirectDrawSurface* source = nullptr;
    if (part.preloaded) {
        CGameApp* app = GetGameApp();
        CAnimeList* anime = app ? app->GetAnimeList() : nullptr;
        source = anime ? anime->GetSurface(part.animeIndex) : nullptr;
    } else {
        source = &m_partSurfaces[static_cast<std::size_t>(s_partIndex)];
    }
    return Draw(target, x, y, source, m_source.rate, opacity);
}
