// The picture of one image or zoom slot: the loaded base image and what is
// made from it (effect surfaces, a parts animation from a CSV list, a
// blinking eye overlay), its zoom rate and a tiling scroll. A game task by
// construction that is never started.
#pragma once

#include <memory>

#include "engine/DirectDrawSurface.h"
#include "game/AnimePlayer.h"
#include "game/GameTask.h"
#include "platform/types.h"

// How an effect surface is made from the base image. The slot keeps one,
// the object a copy per effect surface; save files store it as it stands.
struct SEffectRecord {
    BYTE tintLevel;  // toward the tint colour by level / 255
    BYTE tintRed;
    BYTE tintGreen;
    BYTE tintBlue;
    DWORD reverse;  // kept and keeps the effect surface in use; draws nothing of its own
    DWORD grey;
    DWORD negaPosi;
    char overlay[260];  // an image drawn over the base through its alpha
    LONG overlayX;
    LONG overlayY;

    bool IsEmpty() const
    {
        return !tintLevel && !tintRed && !tintGreen && !tintBlue && !reverse && !grey && !negaPosi && !overlay[0];
    }
};
static_assert(sizeof(SEffectRecord) == 284);

// What save files keep of an object.
struct SObjectSource {
    char file[260];    // the image or the parts list
    char second[260];  // cleared with the parts
    LONG rate;         // percent
};

struct SObjectPart {
    BYTE reserved[284];
    LONG duration;  // frames
    DWORD preloaded;  // 1: drawn from the preloaded animation list
    char image[260];
    LONG animeIndex;  // in the preloaded list, -1 when absent
};

struct SObjectScroll {
    DWORD active;
    double x;  // within 0..width and 0..height of the base image
    double y;
    double stepX;  // per drawn frame
    double stepY;
};
static_assert(sizeof(SObjectScroll) == 40);

struct SEyeRecord {
    DWORD active;
    char name[260];  // the animation file
    LONG x;
    LONG y;
};
static_assert(sizeof(SEyeRecord) == 272);

class CObjectSurface : public CGameTask {
public:
    static constexpr LONG kMaxDrawRate = 10000;  // percent; a larger zoom draws nothing

    CObjectSurface();
    ~CObjectSurface() override;

    // Parts, effects, base and eye freed; no source; rate 100; scroll off.
    void Clear();
    // Clear, then the image; its name becomes the source only when loaded. 1 loaded.
    DWORD LoadBase(const char* file);
    // An empty base of that size with an opaque alpha plane. 1 made.
    DWORD CreateBase(LONG w, LONG h);
    // The parts list (data tables): every line is a part, the header
    // included, so the entry after the last line stays empty; from the
    // second line field 1 is the duration in frames and field 2 the image.
    // 0 when the list cannot be read or has no line.
    DWORD LoadParts(const char* csv);
    // The same from the list's text; name becomes the source.
    DWORD ParseParts(const char* text, DWORD size, const char* name);
    void FreeParts();
    // Records and surfaces for n effects, kept when there are n already. 1.
    DWORD AllocEffects(int n);
    void FreeEffects();
    // Effect surface i from the base image and the record. 1 made.
    DWORD ComposePart(int i, const SEffectRecord& record);

    void SetRate(LONG rate) { m_source.rate = rate; }
    LONG GetRate() const { return m_source.rate; }
    void SetLoop(DWORD flag) { m_loop = flag; }
    DWORD GetLoop() const { return m_loop; }
    // Steps that are not finite count as 0.
    void SetScroll(DWORD on, double stepX, double stepY);
    DWORD IsScrolling() const { return m_scroll.active; }
    const SObjectScroll& GetScroll() const { return m_scroll; }
    // The scene must be composed live while a scroll or a parts animation runs.
    DWORD IsBusy() const { return m_scroll.active || m_partsLoaded ? 1 : 0; }

    // The eye animation at offset (x, y); it takes the first effect
    // record's colour flags. 1 loaded.
    DWORD LoadEye(const char* name, LONG x, LONG y);
    void StopEye();
    // The eye's current frame at (x + eye x, y + eye y), then one step. 1 drawn.
    DWORD DrawEye(CDirectDrawSurface* target, LONG x, LONG y);
    // Back to the first frame: the blink.
    void RestartEye();
    const SEyeRecord& GetEye() const { return m_eye; }

    // The source drawn at (x, y) with a rate (percent) and an opacity
    // (0-255); nothing when a surface is missing or the rate is 0 or less.
    // 1 drawn.
    DWORD Draw(CDirectDrawSurface* target, LONG x, LONG y, CDirectDrawSurface* source, LONG rate, LONG opacity);
    DWORD DrawBase(CDirectDrawSurface* target, LONG x, LONG y, LONG opacity);
    DWORD DrawEffect(CDirectDrawSurface* target, int i, LONG x, LONG y, LONG opacity);
    // One frame of the parts animation: the counters step, then the part is drawn.
    DWORD DrawParts(CDirectDrawSurface* target, LONG x, LONG y, LONG opacity);

    SObjectSource& GetSourceInfo() { return m_source; }
    const SObjectSource& GetSourceInfo() const { return m_source; }
    CDirectDrawSurface* GetBaseSurface() { return &m_base; }
    CDirectDrawSurface* GetPartSurface(int i);
    CDirectDrawSurface* GetEffectSurface(int i);
    int GetPartCount() const { return m_partsLoaded ? m_partCount : 0; }
    const SObjectPart* GetPart(int i) const;
    int GetEffectCount() const { return m_effectCount; }

    // The counters of every parts animation: one frame counter and one part
    // index for all objects.
    static LONG s_partFrame;
    static LONG s_partIndex;

    // 1 when the surface holds an image.
    static bool HasImage(const CDirectDrawSurface* s);

private:
    DWORD DrawScrolled(CDirectDrawSurface* target, LONG x, LONG y, CDirectDrawSurface& source, LONG opacity);
    DWORD DrawOnce(CDirectDrawSurface* target, LONG x, LONG y, CDirectDrawSurface& source, LONG opacity);

    DWORD m_loop = 1;
    SObjectSource m_source{};
    DWORD m_effectsLoaded = 0;
    int m_effectCount = 0;
    std::unique_ptr<SEffectRecord[]> m_effects;
    DWORD m_partsLoaded = 0;
    int m_partCount = 0;
    std::unique_ptr<SObjectPart[]> m_parts;
    CAnimeState m_eyeState{};
    LONG m_eyeX = 0;
    LONG m_eyeY = 0;
    SObjectScroll m_scroll{};
    SEyeRecord m_eye{};
    CDirectDrawSurface m_base;
    std::unique_ptr<CDirectDrawSurface[]> m_effectSurfaces;
    std::unique_ptr<CDirectDrawSurface[]> m_partSurfaces;
    CDirectDrawSurface m_eyeSurface;
    int m_effectSurfaceCount = 0;
    int m_partSurfaceCount = 0;
};

// The colour flags of an effect record on a surface: nega-posi, grey, tint.
void ApplyEffectFlags(CDirectDrawSurface* surface, const SEffectRecord& record);
// 1 when the text ends in suffix, ASCII letters in any case.
DWORD EndsWithNoCase(const char* text, const char* suffix);
