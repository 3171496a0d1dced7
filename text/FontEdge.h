// The outlined-text painter: one character (or a short string) rendered by
// GDI at twice its size, box-filtered down to a coverage map, grown into an
// edge mask, painted in the edge colour with the mask as alpha, and the
// text colour blended over it by the coverage. The coverage and edge maps
// of a text are kept, so painting it again costs no font work.
#pragma once

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/font.h"
#include "platform/gdi.h"
#include "platform/types.h"

class CDirectDrawSurface;

class CFontEdge {
public:
    static constexpr int kWorkWidth = 800;
    static constexpr int kWorkHeight = 600;
    static constexpr std::size_t kFaceNameSize = 260;
    // The largest size whose double-size rendering fits the work DIB with
    // the filter's border.
    static constexpr int kMaxSize = (kWorkHeight - 2) / 2;

    CFontEdge();
    CFontEdge(const CFontEdge&) = delete;
    CFontEdge& operator=(const CFontEdge&) = delete;
    ~CFontEdge();

    // Makes the painter reachable through GetFontEdge and creates the work
    // DIB and the planes; the instance comes back whether that worked or not.
    CFontEdge* Init();
    void SetFace(const char* name);
    void SetTextColor(DWORD red, DWORD green, DWORD blue);
    void SetEdgeColor(DWORD red, DWORD green, DWORD blue);
    // The text's top-left cell at (x, y), size pixels high. 1; 0 when nothing
    // could be drawn (no work DIB, a size outside 1 to kMaxSize, no surface).
    DWORD DrawText(CDirectDrawSurface* surface, const char* text, int x, int y, int size);
    DWORD Release();
    DWORD FreeResources();

    const char* GetFace() const { return m_face; }
    std::size_t GetCachedTextCount() const { return m_cache.size(); }
    void ClearTextCache() { m_cache.clear(); }

private:
    // Coverage K (s x s, what the text blend reads) and edge mask E
    // ((s + 2) x (s + 2)) of a text at size s.
    struct Maps {
        std::vector<BYTE> coverage;
        std::vector<BYTE> edge;
    };
    using Key = std::tuple<std::string, int, std::string>;

    const Maps* FindMaps(const char* text, int size);
    void RenderGlyph(const char* text, int n);
    void Downsample(int s);
    void GrowEdge(int s);
    void PaintEdge(CDirectDrawSurface* surface, const Maps& maps, int format, int x, int y, int s);
    void PaintText(CDirectDrawSurface* surface, const Maps& maps, int format, int x, int y, int s);
    BYTE& Work(int x, int y) { return m_workBits[static_cast<std::size_t>(y) * kWorkWidth * 3 + static_cast<std::size_t>(x) * 3]; }
    void SetWork(int x, int y, BYTE v);
    void ClearWork(int rows);

    DWORD m_text[3] = {0, 0, 0};
    DWORD m_edge[3] = {0, 0, 0};
    char m_face[kFaceNameSize] = {};
    HBITMAP m_work = nullptr;
    BYTE* m_workBits = nullptr;
    HDC m_workDC = nullptr;
    std::vector<BYTE> m_planeA;
    std::vector<BYTE> m_planeB;
    int m_workUsedRows = kWorkHeight;  // rows that may hold ink

    std::map<Key, Maps> m_cache;
};

// The painter made reachable by CFontEdge::Init; null before.
CFontEdge* GetFontEdge();
